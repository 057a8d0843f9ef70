// Held keys repeated at a pace of the program's own, from machine time, so that a held key
// moves the paddle at the same pace on every machine. A KeyRepeater stands between a front
// end's key events and the console: a fresh press starts the repeats of its key (the last key
// pressed is the one that repeats, as on a PC keyboard; Shift, Ctrl, Alt and the lock keys
// neither repeat nor stop a repeat), its release ends them, and the front end's own repeats
// (a press of a key that is held) are dropped. Without a pace the events pass unchanged and
// the desktop's repeat stands.
//
// The repeats are handed over at the host core's pumps: the time of the next one is a
// deadline, so that each comes at its very machine time and a recording holds it like any
// other key event.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "console/key_event.h"

namespace zept::host {

inline constexpr int DEFAULT_REPEAT_DELAY_MS = 200;
inline constexpr int DEFAULT_REPEAT_RATE = 20;  // presses per second
inline constexpr int MAX_REPEAT_DELAY_MS = 10'000;
inline constexpr int MAX_REPEAT_RATE = 100;

struct RepeatPace {
  int delayMs = DEFAULT_REPEAT_DELAY_MS;  // from the press to the first repeat
  int rate = DEFAULT_REPEAT_RATE;         // repeats per second after it
  friend bool operator==(const RepeatPace&, const RepeatPace&) = default;
};

class KeyRepeater {
 public:
  explicit KeyRepeater(std::optional<RepeatPace> pace);

  // An event from the front end at machine time nowNs; what the console receives goes to keys.
  void keyEvent(const console::KeyEvent& event, uint64_t nowNs, console::KeySink& keys);
  // The repeats due by nowNs.
  void deliverDue(uint64_t nowNs, console::KeySink& keys);
  // Machine time of the next repeat; NO_DEADLINE (front_end.h) when none is due.
  uint64_t nextNs() const;

 private:
  std::optional<RepeatPace> pace_;
  uint64_t delayNs_ = 0, periodNs_ = 0;
  std::bitset<512> held_;                       // by placeId (pc_keys.h)
  std::optional<console::KeyEvent> repeating_;  // the press that repeats, as it was made
  uint64_t nextNs_ = 0;
};

}  // namespace zept::host
