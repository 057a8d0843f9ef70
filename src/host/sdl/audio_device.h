// The speaker of the SDL host. An SDL audio device at 48000 Hz, mono, with a buffer of at most
// 512 frames. It runs one of two ways:
// - pull (start): its callback pulls samples from the synthesiser, which ticks the console's
//   sound player whenever a tick boundary is reached, so sound keeps the device's clock. When
//   sound is muted or no device can be opened, a small thread plays the same part from the
//   wall clock (silently), so the sound queue still drains in real time. What the speaker
//   plays can be recorded as it goes (--wav); the samples are handed over to the game's
//   thread, which writes them out when flushRecording() is called.
// - push (startPush): the game's thread makes the samples from machine time (recordings and
//   replays, where the player must tick on that thread) and hands them over with push(); the
//   callback plays them from a single-producer, single-consumer ring about PUSH_LATENCY_FRAMES
//   (40 ms) behind, which covers the pacer's lag and the device's buffers. Should the ring run
//   dry the callback plays silence until 40 ms are there again; should it hold more than
//   PUSH_MAX_FRAMES (the device's clock running slow against the wall clock) it skips ahead to
//   40 ms. Muted or without a device the samples are dropped.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/machine_port.h"
#include "host/options.h"
#include "host/synth.h"

namespace zept::host::sdl {

class AudioDevice {
 public:
  static constexpr int SAMPLE_RATE_HZ = 48000;
  static constexpr int BUFFER_FRAMES = 512;

  // What receives the recorded samples, on the thread that calls flushRecording().
  using Recorder = std::function<void(const int16_t* samples, size_t count)>;

  AudioDevice(SpeakerResponse response, bool mute);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

  // Starts playing the ticker's sound. Returns a line for standard error when the sound is
  // silent (muted, or no device could be opened), else an empty string.
  std::string start(console::SoundTicker& ticker);

  // Starts playing what push() hands over. Returns a line for standard error when the sound
  // is silent, as start() does.
  std::string startPush();
  // Push mode, on the game's thread: samples to play next.
  void push(const int16_t* samples, size_t count);

  static constexpr size_t PUSH_LATENCY_FRAMES = SAMPLE_RATE_HZ / 25;  // 40 ms
  static constexpr size_t PUSH_MAX_FRAMES = SAMPLE_RATE_HZ / 8;       // 125 ms
  static constexpr size_t PUSH_RING_FRAMES = 16384;                   // power of two

  // Stops at once: the ticker is not called any more once this returns. Idempotent.
  void stop();

  // Hands the samples recorded since the last call to the recorder.
  void flushRecording();

  // An audio device is playing (not the silent wall-clock stand-in).
  bool audible() const { return device_ != 0; }

  // Samples produced so far.
  uint64_t samplesProduced() const { return produced_.load(std::memory_order_relaxed); }

 private:
  // Opens the device; the reason for standard error when it cannot.
  std::string openDevice(SDL_AudioCallback callback);
  static void callback(void* self, Uint8* stream, int length);
  static void pushCallback(void* self, Uint8* stream, int length);
  void playPushed(int16_t* out, size_t count);
  void produce(int16_t* out, size_t count);
  void runWallClock();

  Synth synth_;
  bool mute_;
  console::SoundTicker* ticker_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool audioSubsystem_ = false;

  std::thread wallClock_;
  std::atomic<bool> stopWallClock_{false};

  Recorder recorder_;
  std::mutex recordingMutex_;
  std::vector<int16_t> recording_;  // produced, not yet handed to the recorder
  std::vector<int16_t> handing_;

  std::atomic<uint64_t> produced_{0};

  // Push mode: the ring, its positions (written by the game's thread / the callback only),
  // and whether the callback waits for the ring to fill up to the latency again.
  std::vector<int16_t> ring_;
  std::atomic<uint64_t> ringWritten_{0};
  std::atomic<uint64_t> ringRead_{0};
  bool priming_ = true;
};

}  // namespace zept::host::sdl
