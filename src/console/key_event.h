// A PC key event, as a host hands it to the console's keyboard.
#pragma once

#include <cstdint>

namespace zept::console {

// Shift-state bits of a key event: the state after this event took effect.
enum ShiftBits : uint8_t {
  SHIFT_LEFT = 1 << 0,
  SHIFT_RIGHT = 1 << 1,
  CTRL = 1 << 2,
  ALT = 1 << 3,
  NUM_LOCK = 1 << 4,
  CAPS_LOCK = 1 << 5,
  SCROLL_LOCK = 1 << 6,
  SHIFT = SHIFT_LEFT | SHIFT_RIGHT,
};

struct KeyEvent {
  uint8_t scanCode = 0;  // scan code set 1 make code (1..127); a release is flagged, not +80h
  bool e0 = false;       // announced by the E0h prefix (the separate cursor/editing block, ...)
  bool release = false;  // key released (break code)
  uint8_t shift = 0;     // ShiftBits
  // What the user's layout types with the key, Shift, CapsLock and AltGr applied and Ctrl and
  // Alt ignored; 0 when it types no printable character (Enter, Esc, Backspace, Tab, ...).
  uint8_t character = 0;
};

// What receives key events: the console's key interceptor.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void keyEvent(const KeyEvent& event) = 0;
};

}  // namespace zept::console
