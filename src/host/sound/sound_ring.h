// The speaker's samples on their way from the game's thread to an audio device's callback: a
// single-producer, single-consumer ring, played about TARGET_DELAY_FRAMES behind.
//
// - The delay covers a stall of the game's thread of 100 ms (a window being dragged, a slow
//   present, a loaded machine) without running dry.
// - It stays bounded: the consumer reads the ring a little faster or slower (by at most
//   MAX_RATE_DEVIATION, an eighth of a semitone, far below what is heard) to steer the delay
//   back to the target, so that the device's clock drifting against the wall clock and the
//   samples a stall left short are corrected, not accumulated. A ring that holds more than
//   MAX_DELAY_FRAMES skips ahead to the target.
// - There are no hard cuts: a ring that runs dry fades out over FADE_FRAMES (4 ms) with the
//   last samples it holds, and fades in again once the target delay is there; a skip fades
//   out, jumps and fades in.
// - The volume (0 to 100 per cent) and muting glide to their new level over FADE_FRAMES.
// The ring's positions, the volume and the counts are the only state the two threads share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/sound/synth.h"

namespace zept::host {

class SoundRing {
 public:
  static constexpr int SAMPLE_RATE_HZ = SYNTH_SAMPLE_RATE_HZ;
  static constexpr size_t TARGET_DELAY_FRAMES = SAMPLE_RATE_HZ * 120 / 1000;  // 120 ms
  static constexpr size_t MAX_DELAY_FRAMES = SAMPLE_RATE_HZ * 280 / 1000;     // 280 ms
  static constexpr size_t RING_FRAMES = 16384;                                // power of two
  static constexpr size_t FADE_FRAMES = SAMPLE_RATE_HZ * 4 / 1000;            // 4 ms
  static constexpr double MAX_RATE_DEVIATION = 0.007;

  SoundRing();

  // On the game's thread: samples to play next. A full ring (the device stalled) takes what
  // fits; the rest is dropped.
  void push(const int16_t* samples, size_t count);

  // On the device's thread: the next count samples to play.
  void pull(int16_t* out, size_t count);

  // Either thread: the volume, 0 to 100 (per cent); muted plays silence, keeping the volume.
  void setVolume(int percent);
  int volume() const { return volume_.load(std::memory_order_relaxed); }
  void setMuted(bool muted);
  bool muted() const { return muted_.load(std::memory_order_relaxed); }

  // Counts for benchmarks and tests: times the ring ran dry (each faded out and in again),
  // skips ahead, and the delay in frames as the consumer last saw it.
  uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  uint64_t skips() const { return skips_.load(std::memory_order_relaxed); }
  size_t delayFrames() const { return delay_.load(std::memory_order_relaxed); }

 private:
  double sampleAt(uint64_t index) const;
  float targetGain() const;

  std::vector<int16_t> ring_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};  // whole frames the consumer is past
  std::atomic<int> volume_{100};
  std::atomic<bool> muted_{false};
  std::atomic<uint64_t> underruns_{0}, skips_{0};
  std::atomic<size_t> delay_{0};

  // The consumer's own state.
  double readPos_ = 0;        // in ring frames since the start; fractional while resampling
  double smoothedDelay_ = 0;  // frames, averaged over about a second of callbacks
  bool priming_ = true;       // waiting for the target delay (at start, after running dry)
  size_t fadeIn_ = 0;         // frames of the fade in still to go
  float gain_ = 1.0f;         // the volume as it glides
};

}  // namespace zept::host
