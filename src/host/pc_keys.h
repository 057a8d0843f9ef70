// What every front end's key mapping shares: the PC key at a place of the keyboard (its set-1
// make code and whether E0 announces it), the characters of the classic PC code page that a
// layout's typed text becomes, and the control characters Ctrl gives on the main block. The
// same code page as Unicode serves a front end that shows the text display as characters.
#pragma once

#include <cstdint>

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

// The console's character (the classic PC code page) for a Unicode code point; 0 when the
// code page has none. 32..126 map to themselves.
uint8_t characterFromUnicode(uint32_t codePoint);

// The code point that shows a character of the code page (all 256: the symbols of the
// control range, the box drawing, ...); 0 shows as a space.
uint32_t unicodeOfCharacter(uint8_t character);

// Ctrl with the key of the main block that types `key` unshifted (a lower-case letter, '[',
// '\\', ']', '6', '-'): the control character a PC keyboard gives; 0 for the others.
uint8_t controlCharacter(uint32_t key);

}  // namespace zept::host
