// The speaker's audio device: an SDL audio device at the synthesiser's rate, mono, with a buffer of
// at most 512 frames. The game's thread makes the samples from machine time (the host core's
// speaker) and hands them over with push(); the device's callback plays them from the sound ring
// (host/sound_ring.h), about 120 ms behind, which rides out a stall of the game's thread, holds
// its delay by reading a little faster or slower, and fades where it runs dry. Muted or without
// a device the samples are dropped. The ring's positions are the only state the two threads
// share.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <string>

#include "host/sound_ring.h"

namespace zept::host::sdl {

class AudioDevice {
 public:
  static constexpr int SAMPLE_RATE_HZ = SoundRing::SAMPLE_RATE_HZ;
  static constexpr int BUFFER_FRAMES = 512;

  // mute: no device at all (--mute); volumePercent: 0 to 100 to begin with.
  AudioDevice(bool mute, int volumePercent);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Starts playing what push() hands over. Returns a line for standard error when the sound
  // is silent (muted, or no device could be opened), else an empty string.
  std::string start();
  // On the game's thread: samples to play next.
  void push(const int16_t* samples, size_t count) {
    if (device_ != 0) ring_.push(samples, count);
  }

  // The volume, 0 to 100 per cent, and muting while the device plays (both glide there).
  void setVolume(int percent) { ring_.setVolume(percent); }
  int volume() const { return ring_.volume(); }
  void setMuted(bool muted) { ring_.setMuted(muted); }
  bool muted() const { return ring_.muted(); }

  // Stops at once: the callback does not run any more once this returns. Idempotent.
  void stop();

  // An audio device is playing.
  bool audible() const { return device_ != 0; }

  const SoundRing& ring() const { return ring_; }

 private:
  // Opens the device; the reason for standard error when it cannot.
  std::string openDevice();
  static void callback(void* self, Uint8* stream, int length);

  bool mute_;
  SDL_AudioDeviceID device_ = 0;
  bool audioSubsystem_ = false;
  SoundRing ring_;
};

}  // namespace zept::host::sdl
