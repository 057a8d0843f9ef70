// The video of a run (--video), made from machine time in the host core, as the WAV file is:
// the same video from a headless run, a replay or the window. Pictures are the core's steady
// frames (steady_frames.h) taken at every 1/60 s of machine time, each the picture a person
// would have been shown then, as a finished picture (finished_picture.h) rendered at its native
// size, and scaled sharply (scaling.h) into a
// 4:3 letterbox of the video's size; the sound is every sample the speaker made. The video is
// as long as the run, to the frame. It is written beside its place and put there when it is
// whole (output_files.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display_memory.h"
#include "host/core/output_files.h"
#include "host/picture/finished_picture.h"
#include "host/picture/scaling.h"
#include "host/picture/steady_frames.h"
#include "host/picture/video_encoder.h"

namespace zept::host {

class VideoTrack {
 public:
  static constexpr int FRAMES_PER_SECOND = 60;
  static constexpr Size DEFAULT_SIZE{960, 720};

  VideoTrack(std::unique_ptr<VideoEncoder> encoder, Size size);

  // Creates the file (beside its place); false with the reason.
  bool open(const std::string& path, std::string& error);

  // From the core, as machine time passes, before each retrace and whole frame reaches the
  // steady frames: the frames due before machineNs go out with the picture as it stood, the
  // steady frames' choice in the STEADY mode taken into picture.
  void framesBefore(uint64_t machineNs, const SteadyFrames& steady, FinishedPicture& picture);
  void addSamples(const int16_t* samples, size_t count);

  // Machine time up to which the pictures are written.
  uint64_t writtenNs() const { return frameTimeNs(nextFrame_); }

  // The run ended at machine time endNs: the last frames, then the file's end, and the file
  // in its place. False with the reason when the video could not be written whole (the file
  // that was there then stays). A track destroyed without it leaves the file that was there.
  bool finish(uint64_t endNs, const SteadyFrames& steady, FinishedPicture& picture,
              std::string& error);

 private:
  static uint64_t frameTimeNs(uint64_t frame);
  void addFrame(uint64_t machineNs, const SteadyFrames& steady, FinishedPicture& picture);

  OutputFile output_;  // removed after the encoder has closed it
  std::string path_;
  std::unique_ptr<VideoEncoder> encoder_;
  Size size_;
  uint64_t nextFrame_ = 0;
  uint64_t shownStamp_ = 0;       // of the picture in frame_
  std::vector<uint32_t> scaled_;  // scaled into the letterbox
  std::vector<uint32_t> frame_;   // the whole frame, bars and all
  bool failed_ = false;
};

}  // namespace zept::host
