#include "host/input/key_repeat.h"

#include "console/scan_codes.h"
#include "console/timebase.h"
#include "host/core/front_end.h"
#include "host/input/pc_keys.h"

namespace zept::host {
namespace {

namespace scan = console::scan;

size_t keyId(const console::KeyEvent& event) {
  return placeId({event.scanCode, event.e0});
}

// Shift, Ctrl, Alt (either side) and the lock keys: they do not repeat.
bool modifierOrLock(const console::KeyEvent& event) {
  switch (event.scanCode) {
    case scan::LEFT_SHIFT:
    case scan::RIGHT_SHIFT:
    case scan::CAPS_LOCK:
      return !event.e0;
    case scan::CTRL:
    case scan::ALT:
    case scan::NUM_LOCK:
    case scan::SCROLL_LOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

KeyRepeater::KeyRepeater(std::optional<RepeatPace> pace) : pace_(pace) {
  if (pace_) {
    delayNs_ = static_cast<uint64_t>(pace_->delayMs) * 1'000'000;
    periodNs_ = console::NS_PER_SECOND / static_cast<uint64_t>(pace_->rate);
  }
}

void KeyRepeater::keyEvent(const console::KeyEvent& event, uint64_t nowNs, console::KeySink& keys) {
  if (!pace_) {
    keys.keyEvent(event);
    return;
  }
  const size_t id = keyId(event);
  if (event.release) {
    held_[id] = false;
    if (repeating_ && keyId(*repeating_) == id) repeating_.reset();
  } else {
    if (held_[id]) return;  // the front end's own repeat
    held_[id] = true;
    if (!modifierOrLock(event)) {
      repeating_ = event;
      nextNs_ = nowNs + delayNs_;
    }
  }
  keys.keyEvent(event);
}

void KeyRepeater::deliverDue(uint64_t nowNs, console::KeySink& keys) {
  if (!repeating_ || nowNs < nextNs_) return;
  keys.keyEvent(*repeating_);
  // One repeat however late the pump: the next stays on the press's beat.
  nextNs_ += periodNs_ * ((nowNs - nextNs_) / periodNs_ + 1);
}

uint64_t KeyRepeater::nextNs() const {
  return repeating_ ? nextNs_ : NO_DEADLINE;
}

}  // namespace zept::host
