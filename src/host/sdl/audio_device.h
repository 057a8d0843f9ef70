// The speaker's audio device: an SDL audio device at the synthesiser's rate, mono, with a buffer of
// at most 512 frames. The game's thread makes the samples from machine time (the host core's
// speaker) and hands them over with push(); the device's callback plays them from a
// single-producer, single-consumer ring about PUSH_LATENCY_FRAMES (40 ms) behind, which covers the
// pacer's lag and the device's buffers. Should the ring run dry the callback plays silence until 40
// ms are there again; should it hold more than PUSH_MAX_FRAMES (the device's clock running slow
// against the wall clock) it skips ahead to 40 ms. Muted or without a device the samples are
// dropped. The ring's positions are the only state the two threads share.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/synth.h"

namespace zept::host::sdl {

class AudioDevice {
 public:
  static constexpr int BUFFER_FRAMES = 512;

  explicit AudioDevice(bool mute);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Starts playing what push() hands over. Returns a line for standard error when the sound
  // is silent (muted, or no device could be opened), else an empty string.
  std::string start();
  // On the game's thread: samples to play next.
  void push(const int16_t* samples, size_t count);

  static constexpr size_t PUSH_LATENCY_FRAMES = SYNTH_SAMPLE_RATE_HZ / 25;  // 40 ms
  static constexpr size_t PUSH_MAX_FRAMES = SYNTH_SAMPLE_RATE_HZ / 8;       // 125 ms
  static constexpr size_t PUSH_RING_FRAMES = 16384;                         // power of two

  // Stops at once: the callback does not run any more once this returns. Idempotent.
  void stop();

  // An audio device is playing.
  bool audible() const { return device_ != 0; }

  // Samples produced so far.
  uint64_t samplesProduced() const { return produced_.load(std::memory_order_relaxed); }

 private:
  // Opens the device; the reason for standard error when it cannot.
  std::string openDevice();
  static void callback(void* self, Uint8* stream, int length);
  void playPushed(int16_t* out, size_t count);

  bool mute_;
  SDL_AudioDeviceID device_ = 0;
  bool audioSubsystem_ = false;

  std::atomic<uint64_t> produced_{0};

  // The ring, its positions (written by the game's thread / the callback only), and whether
  // the callback waits for the ring to fill up to the latency again.
  std::vector<int16_t> ring_;
  std::atomic<uint64_t> ringWritten_{0};
  std::atomic<uint64_t> ringRead_{0};
  bool priming_ = true;
};

}  // namespace zept::host::sdl
