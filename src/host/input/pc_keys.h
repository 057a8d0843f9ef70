// The one PC keyboard of the front ends: the PC key at a place of the keyboard (its set-1 make
// code and whether E0 announces it), the characters of the classic PC code page that a layout's
// typed text becomes, and PcKeyboard, which turns a front end's key events by place into the
// console's PC key events. The same code page as Unicode serves a front end that shows the text
// display as characters.
//
// A PC key event's character is what the user's layout types with the key, with Shift,
// CapsLock and AltGr applied and Ctrl and Alt ignored: Ctrl with the key labelled A carries 'a'
// on any layout. Keys that type no printable character carry 0: Enter, Esc, Backspace and Tab
// (their control characters are the console's to give), the function, cursor, editing, lock
// and modifier keys, a letter the code page lacks. The console alone turns the combinations
// with Ctrl, Alt and Shift into the codes readKey returns.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/key_event.h"

namespace zept::host {

struct PcKey {
  uint8_t scanCode = 0;
  bool e0 = false;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};
constexpr PcKey plainKey(uint8_t code) {
  return PcKey{code, false};
}
constexpr PcKey extendedKey(uint8_t code) {
  return PcKey{code, true};
}
// A place as one number, for tables by place: the scan code, plus 0x100 with E0 (below 0x200).
constexpr uint16_t placeId(PcKey key) {
  return static_cast<uint16_t>(key.scanCode | (key.e0 ? 0x100 : 0));
}
constexpr PcKey placeOfId(uint16_t id) {
  return PcKey{static_cast<uint8_t>(id & 0xFF), (id & 0x100) != 0};
}
// The Pause key sends E1 1D 45 E1 9D C5 rather than a code of its own: its place by the E1.
inline constexpr PcKey PAUSE_KEY{0xE1, true};

// The console's character (the classic PC code page) for a Unicode code point; 0 when the
// code page has none. 32..126 map to themselves.
uint8_t characterFromUnicode(uint32_t codePoint);

// The code point that shows a character of the code page (all 256: the symbols of the
// control range, the box drawing, ...); 0 shows as a space.
uint32_t unicodeOfCharacter(uint8_t character);

// A 101/102-key keyboard's held keys, shift state and characters, for a front end that names
// every key by its place. It builds the shift state after each event, passes auto-repeat on as
// further presses with the code of the first, gives Pause as Ctrl with NumLock (Break, E0 46,
// with Ctrl held) and PrtSc with Alt as SysRq (54h), and lets go of every held key on request.
class PcKeyboard {
 public:
  // One key event as a front end knows it.
  struct Input {
    PcKey place;          // PAUSE_KEY for Pause
    bool pressed = true;  // false: released; a press of a held key is an auto-repeat
    // The code point the layout typed with the press, 0 when it reported none.
    uint32_t typed = 0;
    // The layout's character on the key without Shift, 0 when not known: it stands in for the
    // typed one when the layout reported none (as with Ctrl held).
    uint32_t layoutKey = 0;
  };

  // The lock states as the front end's system reports them (NUM_LOCK, CAPS_LOCK, SCROLL_LOCK).
  void setLocks(uint8_t locks) { locks_ = locks; }
  // The right Alt is AltGr, the layout's third-level shift, rather than an Alt.
  void setRightAltIsAltGr(bool altGr) { rightAltIsAltGr_ = altGr; }

  // The event the console receives; nothing for a release of a key not held.
  std::optional<console::KeyEvent> translate(const Input& input);
  // Releases of all keys still held, ordinary keys first and the modifiers last, so that each
  // release carries the state that holds while it happens; then nothing is held.
  std::vector<console::KeyEvent> releaseAll();

  bool held(PcKey place) const { return held_[placeId(place)]; }
  bool ctrlHeld() const;
  bool altHeld() const;  // either Alt, AltGr too

 private:
  static constexpr size_t PLACES = 0x200;  // placeId's range
  uint8_t shiftBits() const;
  uint8_t characterFor(const Input& input, uint8_t shift) const;

  std::bitset<PLACES> held_;
  std::array<PcKey, PLACES> pressedAs_{};  // the code a held key was pressed as
  uint8_t locks_ = 0;
  bool rightAltIsAltGr_ = false;
};

}  // namespace zept::host
