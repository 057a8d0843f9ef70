// The sound service: music strings and tones become segments of the sound queue, which the
// player empties one sound tick at a time through the tone generator while the game goes on.
// In foreground mode a call holds its caller while the queue is busy; every pass of every wait
// lets machine time run on to the next sound tick (or the host's earlier deadline) and collects
// caught keys.
//
// Threads: soundTick() is driven by the host's tick source and may run on another thread; it
// touches only the queue, which is safe to share. Everything else runs on the game's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/machine_port.h"
#include "console/music_notation.h"
#include "console/sound_queue.h"

namespace zept::console {

class Console;

class Sound : public SoundTicker {
 public:
  // The console's bell: 880 Hz (the A above middle A) for 58 sound ticks, about 0.1 s.
  static constexpr uint16_t BELL_HZ = 880;
  static constexpr uint16_t BELL_TICKS = 58;

  explicit Sound(Console& console);

  void playMusic(std::string_view music, const Where& where);
  void playTone(int16_t frequencyHz, float durationClockTicks, const Where& where);
  // The console's bell, for the line input: waits until the queue has played out, then queues
  // the bell's beep and returns while it sounds. The music settings are left as they are.
  void bell();
  // Shut-down step: the player stops at once and the queue is dropped.
  void shutDown();

  // The variables that "X" and "=" in music strings refer to (see music_notation.h); an
  // invalid name raises "Illegal function call".
  void setMusicVariable(std::string_view name, std::string value, const Where& where);
  void setMusicVariable(std::string_view name, double value, const Where& where);

  // The player: one sound tick.
  int soundTick() override;

  const MusicState& musicState() const { return state_; }
  SoundQueueStatus queueStatus() const { return queue_.status(); }

 private:
  class QueueSink;

  // Append one segment, starting the player and waiting while the queue is full; the waits
  // collect caught keys unless told not to.
  void append(const SoundSegment& segment, bool collectWhileWaiting = true);
  // Wait while two or more notes are waiting or the playing segment has two or more ticks left.
  void waitWhileBusy();

  Console& console_;
  MusicState state_;
  MusicVariables variables_;
  SoundQueue queue_;
};

}  // namespace zept::console
