#include "host/sound/sound_ring.h"

#include <algorithm>
#include <cmath>

namespace zept::host {
namespace {

// Within this much of the target (a share of it: 12 ms) the ring is read at the rate it was
// written, so that every sample is played as it was made; beyond, the rate deviates in
// proportion, up to its largest deviation at FULL_CORRECTION_ERROR.
constexpr double DEAD_BAND = 0.1;
constexpr double FULL_CORRECTION_ERROR = 0.45;
// How fast the averaged delay follows the measured one: about a second.
constexpr double DELAY_AVERAGE_SECONDS = 1.0;

}  // namespace

SoundRing::SoundRing() : ring_(RING_FRAMES, 0) {}

void SoundRing::push(const int16_t* samples, size_t count) {
  const uint64_t written = written_.load(std::memory_order_relaxed);
  const uint64_t read = read_.load(std::memory_order_acquire);
  // Room for the samples, less two frames that the consumer may still interpolate from.
  const size_t room = RING_FRAMES - 2 - static_cast<size_t>(written - read);
  count = std::min(count, room);
  for (size_t i = 0; i < count; ++i) ring_[(written + i) & (RING_FRAMES - 1)] = samples[i];
  written_.store(written + count, std::memory_order_release);
}

void SoundRing::setVolume(int percent) {
  volume_.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

void SoundRing::setMuted(bool muted) {
  muted_.store(muted, std::memory_order_relaxed);
}

float SoundRing::targetGain() const {
  if (muted()) return 0.0f;
  // Loudness follows the square of the amplitude's share, near enough for a volume control.
  const float share = static_cast<float>(volume()) / 100.0f;
  return share * share;
}

double SoundRing::sampleAt(uint64_t index) const {
  return ring_[index & (RING_FRAMES - 1)];
}

void SoundRing::pull(int16_t* out, size_t count) {
  const uint64_t written = written_.load(std::memory_order_acquire);
  double available = static_cast<double>(written) - readPos_;
  delay_.store(static_cast<size_t>(std::max(0.0, available)), std::memory_order_relaxed);
  const float wantedGain = targetGain();
  const float gainStep = 1.0f / static_cast<float>(FADE_FRAMES);
  auto glide = [&] {
    if (gain_ < wantedGain) gain_ = std::min(wantedGain, gain_ + gainStep);
    if (gain_ > wantedGain) gain_ = std::max(wantedGain, gain_ - gainStep);
  };

  size_t done = 0;
  if (priming_) {
    if (available < static_cast<double>(TARGET_DELAY_FRAMES)) {
      for (; done < count; ++done) {
        out[done] = 0;
        glide();
      }
      return;
    }
    priming_ = false;
    fadeIn_ = FADE_FRAMES;
    smoothedDelay_ = available;
  }

  // Too far behind: fade out, jump to the target delay, fade in.
  size_t fadeOutAt = count, fadeOutLength = 0;
  bool skip = false;
  if (available > static_cast<double>(MAX_DELAY_FRAMES)) {
    skip = true;
    fadeOutAt = 0;
    fadeOutLength = std::min(FADE_FRAMES, count);
    skips_.fetch_add(1, std::memory_order_relaxed);
  }

  // The rate that steers the delay back to the target.
  const double target = static_cast<double>(TARGET_DELAY_FRAMES);
  smoothedDelay_ +=
      (available - smoothedDelay_) *
      std::min(1.0, static_cast<double>(count) / (DELAY_AVERAGE_SECONDS * SAMPLE_RATE_HZ));
  const double error = (smoothedDelay_ - target) / target;
  const double excess = error > DEAD_BAND    ? error - DEAD_BAND
                        : error < -DEAD_BAND ? error + DEAD_BAND
                                             : 0;
  const double rate = 1.0 + std::clamp(excess / (FULL_CORRECTION_ERROR - DEAD_BAND), -1.0, 1.0) *
                                MAX_RATE_DEVIATION;
  if (excess == 0) readPos_ = std::round(readPos_);  // back on whole samples

  // Running dry: what is there is played, its last FADE_FRAMES fading out. So that there is
  // always something to fade, the ring counts as dry while less than a fade would be left
  // after this call.
  bool runsDry = false;
  if (!skip) {
    const double playable = std::floor((available - 1.0) / rate);
    if (playable < static_cast<double>(count + FADE_FRAMES)) {
      runsDry = true;
      const size_t end = playable > 0 ? std::min(count, static_cast<size_t>(playable)) : 0;
      fadeOutLength = std::min(FADE_FRAMES, end);
      fadeOutAt = end - fadeOutLength;
      underruns_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  const size_t played = runsDry ? fadeOutAt + fadeOutLength : count;
  for (; done < played; ++done) {
    if (skip && done == fadeOutLength) {
      readPos_ = static_cast<double>(written) - target;
      fadeIn_ = FADE_FRAMES;
    }
    const uint64_t at = static_cast<uint64_t>(readPos_);
    const double fraction = readPos_ - static_cast<double>(at);
    const double value = sampleAt(at) + (sampleAt(at + 1) - sampleAt(at)) * fraction;
    double envelope = 1.0;
    if (done >= fadeOutAt && done < fadeOutAt + fadeOutLength) {
      envelope = static_cast<double>(fadeOutAt + fadeOutLength - done) /
                 static_cast<double>(fadeOutLength + 1);
    } else if (fadeIn_ > 0) {
      envelope =
          static_cast<double>(FADE_FRAMES - fadeIn_ + 1) / static_cast<double>(FADE_FRAMES + 1);
      --fadeIn_;
    }
    glide();
    out[done] =
        static_cast<int16_t>(std::lrint(std::clamp(value * envelope * gain_, -32768.0, 32767.0)));
    readPos_ += rate;
  }
  if (runsDry) {
    priming_ = true;
    for (; done < count; ++done) {
      out[done] = 0;
      glide();
    }
  }
  read_.store(static_cast<uint64_t>(readPos_), std::memory_order_release);
}

}  // namespace zept::host
