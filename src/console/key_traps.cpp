#include "console/key_traps.h"

namespace zept::console {

int trapForKey(const KeyEvent& event) {
  if (event.release) return 0;
  switch (event.scanCode) {
    case 0x57:
      return 30;  // F11
    case 0x58:
      return 31;  // F12
    default:
      break;
  }
  if (event.e0) return 0;
  if (event.scanCode >= 0x3B && event.scanCode <= 0x44) return event.scanCode - 0x3B + 1;
  switch (event.scanCode) {
    case 0x48:
      return 11;  // cursor up (keypad 8)
    case 0x4B:
      return 12;  // cursor left (keypad 4)
    case 0x4D:
      return 13;  // cursor right (keypad 6)
    case 0x50:
      return 14;  // cursor down (keypad 2)
    default:
      return 0;
  }
}

bool DispatchQueue::push(int n) {
  if (count_ == DISPATCH_QUEUE_CAPACITY) return false;
  entries_[(head_ + count_) % DISPATCH_QUEUE_CAPACITY] = static_cast<uint8_t>(n);
  ++count_;
  return true;
}

int DispatchQueue::pop() {
  int n = entries_[head_];
  head_ = (head_ + 1) % DISPATCH_QUEUE_CAPACITY;
  --count_;
  return n;
}

bool KeyTraps::catchPress(const KeyEvent& event) {
  int n = trapForKey(event);
  if (n == 0 || !trap(n).enabled) return false;
  trap(n).caught = true;
  anyCaught_ = true;
  return true;
}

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
