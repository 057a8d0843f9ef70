/*
 * Turns machine time into a constant-rate series of pictures and passes them with the sound to the
 * encoder. Frames fall due by number, nextFrame_, and the due ones go out before newer memory
 * reaches the steady frames. The composed frame_ is sent again as it is until the picture's stamp
 * changes. After an encoder failure the counting goes on, but no more pictures or sound are passed
 * on, and finish() asks the encoder for the reason.
 */
#include "host/picture/video_track.h"

#include <algorithm>

#include "console/timebase.h"
#include "host/sound/synth.h"

namespace zept::host {
namespace {

constexpr uint32_t BLACK = 0xFF000000u;  // 0xAARRGGBB

}  // namespace

VideoTrack::VideoTrack(std::unique_ptr<VideoEncoder> encoder, Size size)
    : encoder_(std::move(encoder)),
      size_(size),
      frame_(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), BLACK) {}

bool VideoTrack::open(const std::string& path, std::string& error) {
  path_ = path;
  if (std::string reason; !output_.create(path, reason)) {
    error = "cannot write the video " + path + ": " + reason;
    return false;
  }
  return encoder_->open(path, output_.writePath(), size_, FRAMES_PER_SECOND, SYNTH_SAMPLE_RATE_HZ,
                        error);
}

uint64_t VideoTrack::frameTimeNs(uint64_t frame) {
  constexpr uint64_t HZ = FRAMES_PER_SECOND;
  // Whole seconds are split off to keep the product small: frame 61 gives 1 s plus 1,000,000,000 /
  // 60, that is 1,016,666,666 ns. Working from the number, not by adding periods, keeps rounding
  // from piling up.
  return frame / HZ * console::NS_PER_SECOND + frame % HZ * console::NS_PER_SECOND / HZ;
}

void VideoTrack::addSamples(const int16_t* samples, size_t count) {
  if (!failed_ && !encoder_->addSamples(samples, count)) failed_ = true;
}

void VideoTrack::framesBefore(uint64_t machineNs, const SteadyFrames& steady,
                              FinishedPicture& picture) {
  while (frameTimeNs(nextFrame_) < machineNs) {
    addFrame(frameTimeNs(nextFrame_), steady, picture);
    ++nextFrame_;
  }
}

void VideoTrack::addFrame(uint64_t machineNs, const SteadyFrames& steady,
                          FinishedPicture& picture) {
  if (failed_) return;
  picture.take(steady.picture(machineNs, PictureMode::STEADY));
  if (picture.memory() && picture.stamp() != shownStamp_) {
    shownStamp_ = picture.stamp();
    // The constructor made the bars black and they lie outside box, so copying the box's rows is
    // enough.
    const Rect box = letterbox(size_);
    scalePicture(picture.rgba().data(), picture.size(), Size{box.width, box.height},
                 ScaleFilter::SHARP, scaled_);
    for (int y = 0; y < box.height; ++y) {
      const auto from = scaled_.begin() + static_cast<ptrdiff_t>(y) * box.width;
      std::copy(from, from + box.width,
                frame_.begin() + static_cast<ptrdiff_t>(box.y + y) * size_.width + box.x);
    }
  }
  if (!encoder_->addFrame(frame_.data())) failed_ = true;
}

bool VideoTrack::finish(uint64_t endNs, const SteadyFrames& steady, FinishedPicture& picture,
                        std::string& error) {
  // As many frames as the run lasted, to the nearest frame.
  const uint64_t frames =
      (endNs / console::NS_PER_SECOND * FRAMES_PER_SECOND) +
      (endNs % console::NS_PER_SECOND * FRAMES_PER_SECOND + console::NS_PER_SECOND / 2) /
          console::NS_PER_SECOND;
  // An end at 1.010 s gives 60 + (600,000,000 + 500,000,000) / 1,000,000,000 = 61 frames.
  while (nextFrame_ < frames) {
    addFrame(frameTimeNs(nextFrame_), steady, picture);
    ++nextFrame_;
  }
  // The encoder must close its file before commit() puts it in place.
  if (!encoder_->finish(error)) {
    output_.discard();  // the file that was there stays
    return false;
  }
  if (std::string reason; !output_.commit(reason)) {
    error = "cannot write the video " + path_ + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace zept::host
