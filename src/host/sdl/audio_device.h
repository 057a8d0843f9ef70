// The speaker of the SDL host. An SDL audio device at 48000 Hz, mono, with a buffer of at most
// 512 frames: its callback pulls samples from the synthesiser, which ticks the console's sound
// player whenever a tick boundary is reached, so sound keeps the device's clock. When sound is
// muted or no device can be opened, a small thread plays the same part from the wall clock
// (silently), so the sound queue still drains in real time. What the speaker plays can be
// recorded as it goes (--wav); the samples are handed over to the game's thread, which writes
// them out when flushRecording() is called.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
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
  std::string start(SoundTicker& ticker);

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
  std::string openDevice();
  static void callback(void* self, Uint8* stream, int length);
  void produce(int16_t* out, size_t count);
  void runWallClock();

  Synth synth_;
  bool mute_;
  SoundTicker* ticker_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool audioSubsystem_ = false;

  std::thread wallClock_;
  std::atomic<bool> stopWallClock_{false};

  Recorder recorder_;
  std::mutex recordingMutex_;
  std::vector<int16_t> recording_;  // produced, not yet handed to the recorder
  std::vector<int16_t> handing_;

  std::atomic<uint64_t> produced_{0};
};

}  // namespace zept::host::sdl
