// What a video file is made with: an encoder and muxer for pictures at a constant rate and
// the speaker's sound. The host core's video track (video_track.h) decides what goes in and
// when, from machine time; an encoder only encodes and writes. The one encoder, through
// FFmpeg's libraries, is the module in host/video/ (video_module.h), which the browser build
// leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/picture/scaling.h"

namespace zept::host {

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;

  // Creates the file path names at writeTo (where it is written before it is put in place):
  // the container and codecs by path's extension (.mp4: H.264 and AAC; .webm: VP9 and Opus),
  // pictures of the given size at framesPerSecond, 16-bit mono sound at sampleRateHz. False
  // with the reason, which names path.
  virtual bool open(const std::string& path, const std::string& writeTo, Size size,
                    int framesPerSecond, int sampleRateHz, std::string& error) = 0;
  // The next picture: size.width * size.height pixels of 0xAARRGGBB, row by row. False once
  // encoding or writing has failed (finish() says why); nothing more is written then.
  virtual bool addFrame(const uint32_t* argb) = 0;
  // The sound that goes with the pictures, as it comes.
  virtual bool addSamples(const int16_t* samples, size_t count) = 0;
  // Encodes what is held back, writes the file's end and closes it. False with the reason
  // when anything failed on the way.
  virtual bool finish(std::string& error) = 0;
};

// Makes an encoder for a video file; nullptr with the reason in error where there is none.
using VideoEncoderMaker = std::unique_ptr<VideoEncoder> (*)(std::string& error);

}  // namespace zept::host
