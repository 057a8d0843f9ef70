// The speaker's audio device: an SDL audio device at the synthesiser's rate, mono, with a buffer of
// at most 512 frames. The game's thread makes the samples from machine time (the host core's
// speaker) and hands them over with push(); the device's callback plays them from the sound ring
// (host/sound/sound_ring.h), about 120 ms behind, which rides out a stall of the game's thread,
// holds its delay by reading a little faster or slower, and fades where it runs dry. With --mute or
// without a device the samples are dropped; muted while it plays (setMuted), the ring plays them
// at no volume. The ring's positions are the only state the two threads share. The header names
// nothing of SDL, so that the terminal, which plays through it too, includes none of SDL's
// headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/sound/sound_ring.h"

namespace zept::host {

class AudioDevice {
 public:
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

 private:
  // Opens the device; the reason for standard error when it cannot.
  std::string openDevice();
  // SDL's audio callback (its Uint8 is uint8_t).
  static void callback(void* self, uint8_t* stream, int length);

  bool mute_;
  uint32_t device_ = 0;  // SDL's audio device id; 0: none
  bool audioSubsystem_ = false;
  SoundRing ring_;
};

}  // namespace zept::host
