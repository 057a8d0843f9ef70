// Key traps: the 31 trap records, which key press each one catches, and the dispatch queue of
// traps whose handler is due. Errors, costs and the running of handlers are the keyboard's.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/key_event.h"

namespace zept::console {

inline constexpr int KEY_TRAP_COUNT = 31;
inline constexpr int DISPATCH_QUEUE_CAPACITY = 41;

struct KeyTrap {
  bool enabled = false;    // the key interceptor catches the trap's key
  bool suspended = false;  // the handler was started and has not returned
  bool pending = false;    // a caught press waits to be handled
  bool caught = false;     // the key interceptor caught a press since the last collection
  Routine handler = nullptr;
};

// 1..10 F1..F10, 11 cursor up, 12 cursor left, 13 cursor right, 14 cursor down, 15..25 the
// user key table (empty: these never fire), 30 F11, 31 F12 (a 101/102-key keyboard).
constexpr bool isValidTrapNumber(int n) {
  return (n >= 1 && n <= 25) || n == 30 || n == 31;
}

// The trap whose key this event is, 0 when none: presses only; F1..F10 and the keypad's cursor
// keys in any shift state but never with the E0 prefix; F11 and F12 by scan code alone.
int trapForKey(const KeyEvent& event);

// First in, first out, room for 41 trap numbers. While it holds any, the QUEUED bit of the
// machine's attention (console.h) is set, so that the next poll point runs the first.
class DispatchQueue {
 public:
  explicit DispatchQueue(uint8_t& attention) : attention_(attention) {}
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  // Appends n; a full queue takes nothing (the trap just stays pending). False then.
  bool push(int n);
  int pop();

 private:
  std::array<uint8_t, DISPATCH_QUEUE_CAPACITY> entries_{};
  int head_ = 0;
  int count_ = 0;
  uint8_t& attention_;
};

class KeyTraps {
 public:
  // attention: the machine's poll gate flag, which the dispatch queue keeps raised.
  explicit KeyTraps(uint8_t& attention) : queue_(attention) {}

  // 1 <= n <= 31.
  KeyTrap& trap(int n) { return traps_[n - 1]; }
  const KeyTrap& trap(int n) const { return traps_[n - 1]; }
  DispatchQueue& queue() { return queue_; }
  const DispatchQueue& queue() const { return queue_; }

  // The key interceptor's test: a press of an enabled trap's key sets its caught flag.
  // True when the press was caught (and is consumed).
  bool catchPress(const KeyEvent& event);

  // enableKeyTrap for one valid trap: enabled; a suspended trap is live again, and a press it
  // held is queued.
  void enable(int n);
  // setKeyTrapHandler for one valid trap: bound; queued when it is live and pending (even if
  // it is queued already).
  void bind(int n, Routine handler);
  // Collection: every caught press, in increasing trap number, becomes pending, and is queued
  // when its trap is live and bound. A press on a trap already pending merges into it.
  void collect();
  // The next due trap: taken from the queue, no longer pending, suspended. 0 when none.
  int takeDue();
  // The handler of trap n returned: a still enabled trap is live again, and a press that
  // became pending meanwhile is queued.
  void handlerReturned(int n);

 private:
  void queueIfBound(int n);

  std::array<KeyTrap, KEY_TRAP_COUNT> traps_{};
  DispatchQueue queue_;
  bool anyCaught_ = false;
};

}  // namespace zept::console
