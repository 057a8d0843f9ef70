/*
 * Takes a key press to its handler in stages: catchPress only sets a flag, collect turns flags
 * into pending traps and queues those live and bound, and takeDue hands out one number and
 * suspends its trap. handlerReturned or enable then makes the trap live again and queues a press
 * held meanwhile.
 */
#include "console/key_traps.h"

#include "console/scan_codes.h"

namespace zept::console {

int trapForKey(const KeyEvent& event) {
  if (event.release) return 0;
  switch (event.scanCode) {
    case scan::F11:
      return 30;
    case scan::F12:
      return 31;
    default:
      break;
  }
  // The separate cursor keys share the keypad's scan codes, so only the prefix tells them apart.
  if (event.e0) return 0;
  if (event.scanCode >= scan::F1 && event.scanCode <= scan::F10) {
    return event.scanCode - scan::F1 + 1;
  }
  switch (event.scanCode) {
    case scan::UP:  // keypad 8
      return 11;
    case scan::LEFT:  // keypad 4
      return 12;
    case scan::RIGHT:  // keypad 6
      return 13;
    case scan::DOWN:  // keypad 2
      return 14;
    default:
      return 0;
  }
}

bool DispatchQueue::push(int n) {
  if (count_ == DISPATCH_QUEUE_CAPACITY) return false;
  // With head_ 40 and count_ 2, the entry goes to slot (40 + 2) % 41 = 1.
  entries_[(head_ + count_) % DISPATCH_QUEUE_CAPACITY] = static_cast<uint8_t>(n);
  ++count_;
  attention_ |= detail::PollGate::QUEUED;
  return true;
}

// The queue must not be empty; takeDue tests that first.
int DispatchQueue::pop() {
  int n = entries_[head_];
  head_ = (head_ + 1) % DISPATCH_QUEUE_CAPACITY;
  --count_;
  if (count_ == 0) attention_ &= static_cast<uint8_t>(~detail::PollGate::QUEUED);
  return n;
}

bool KeyTraps::catchPress(const KeyEvent& event) {
  int n = trapForKey(event);
  if (n == 0 || !trap(n).enabled) return false;
  trap(n).caught = true;
  anyCaught_ = true;
  return true;
}

// Without a handler the trap simply stays pending, and bind queues it later.
void KeyTraps::queueIfBound(int n) {
  if (trap(n).handler != nullptr) queue_.push(n);
}

void KeyTraps::enable(int n) {
  KeyTrap& t = trap(n);
  t.enabled = true;
  if (t.suspended) {
    t.suspended = false;
    if (t.pending) queueIfBound(n);
  }
}

void KeyTraps::bind(int n, Routine handler) {
  KeyTrap& t = trap(n);
  t.handler = handler;
  if (t.enabled && !t.suspended && t.pending) queueIfBound(n);
}

void KeyTraps::collect() {
  if (!anyCaught_) return;
  anyCaught_ = false;
  for (int n = 1; n <= KEY_TRAP_COUNT; ++n) {
    KeyTrap& t = trap(n);
    if (!t.caught) continue;
    t.caught = false;
    if (t.pending) continue;
    t.pending = true;
    if (!t.suspended) queueIfBound(n);
  }
}

int KeyTraps::takeDue() {
  if (queue_.empty()) return 0;
  int n = queue_.pop();
  trap(n).pending = false;
  // Suspending here, before the handler starts, keeps a further press pending instead of queued,
  // so a handler is not re-entered by its own key.
  trap(n).suspended = true;
  return n;
}

void KeyTraps::handlerReturned(int n) {
  KeyTrap& t = trap(n);
  if (!t.enabled) return;
  t.suspended = false;
  if (t.pending) queueIfBound(n);
}

}  // namespace zept::console
