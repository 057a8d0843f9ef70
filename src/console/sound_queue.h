// The sound queue: the segments waiting to be played, the one now playing, and the player that
// takes them one sound tick at a time. It is the only state the game's thread shares with the
// tick source (which may be an audio thread): every operation is one atomic step under a small
// lock held for a few counter updates, so neither side ever waits on the other for longer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zept::console {

// One entry of the queue: a frequency, or silence, held for a whole number of sound ticks.
struct SoundSegment {
  bool note = false;           // set on a note's sounding part, a rest, a pause or a tone
  uint16_t frequencyHz = 0;    // 37..32767, or 0 for silence
  uint16_t durationTicks = 1;  // 1..65535

  bool operator==(const SoundSegment&) const = default;
};

// The counts a waiting caller reads, taken together.
struct SoundQueueStatus {
  size_t queued = 0;            // segments waiting, not counting the one now playing
  int waitingNotes = 0;         // of those, the ones with the note flag
  uint32_t remainingTicks = 0;  // ticks left of the segment now playing (0 when none plays)
  bool running = false;         // the player is on
  int frequencyHz = 0;          // what the tone generator sounds now (0: silent or off)
};

class SoundQueue {
 public:
  static constexpr size_t CAPACITY = 38;

  // Append one segment, with its effect on the waiting-notes count; false when full.
  bool tryAppend(const SoundSegment& segment);
  // Switch the player on (it then runs until a tick finds the queue empty).
  void start();
  // The player's work at one sound tick. Returns the tone generator's frequency until the next
  // tick: 0 when silent or off.
  int tick();
  // Stop at once: the queue is emptied, the player stops, the speaker goes off.
  void stop();

  SoundQueueStatus status() const;
  // Two or more waiting notes, or two or more ticks left of the playing segment.
  bool busy() const;
  bool full() const;
  // Nothing queued and nothing playing.
  bool idle() const;

 private:
  mutable std::mutex mutex_;
  std::array<SoundSegment, CAPACITY> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
  int waitingNotes_ = 0;
  uint32_t remainingTicks_ = 0;
  bool running_ = false;
  int frequencyHz_ = 0;
};

}  // namespace zept::console
