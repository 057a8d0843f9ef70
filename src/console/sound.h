// The sound service: music strings, tones, the sound queue and its player.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "host/host.h"

namespace zept::console {

class Console;

class Sound : public host::SoundTicker {
 public:
  explicit Sound(Console& console);

  void playMusic(std::string_view music, const Where& where);
  void playTone(int16_t frequencyHz, float durationClockTicks, const Where& where);
  // The console's bell, for the line input.
  void bell();
  // Shut-down step: the player stops at once and the queue is dropped.
  void shutDown();

  // The player: one sound tick.
  int soundTick() override;

 private:
  Console& console_;
};

}  // namespace zept::console
