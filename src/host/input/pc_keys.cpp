#include "host/input/pc_keys.h"

#include <array>
#include <cstddef>

#include "console/scan_codes.h"
#include "console/us_layout.h"

namespace zept::host {
namespace {

// The classic PC code page, code by code, as Unicode code points.
constexpr std::array<uint16_t, 256> CODE_PAGE = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr uint8_t PILCROW = 0x14, SECTION_SIGN = 0x15;

}  // namespace

uint32_t unicodeOfCharacter(uint8_t character) {
  return CODE_PAGE[character];
}

uint8_t characterFromUnicode(uint32_t codePoint) {
  if (codePoint >= 32 && codePoint <= 126) return static_cast<uint8_t>(codePoint);
  // Of the symbols in the control range only these two are typed, by some layouts.
  if (codePoint == CODE_PAGE[PILCROW]) return PILCROW;
  if (codePoint == CODE_PAGE[SECTION_SIGN]) return SECTION_SIGN;
  for (std::size_t i = 0x80; i < CODE_PAGE.size(); ++i) {
    if (CODE_PAGE[i] == codePoint) return static_cast<uint8_t>(i);
  }
  return 0;
}

namespace {

namespace scan = console::scan;
using console::KeyEvent;

bool isModifier(PcKey place) {
  switch (place.scanCode) {
    case scan::LEFT_SHIFT:
    case scan::RIGHT_SHIFT:
    case scan::CTRL:
    case scan::ALT:
      return true;
    default:
      return false;
  }
}

// What Shift gives on the US key that types c alone; c itself where no key of the main block
// types it.
uint32_t usShifted(uint32_t c) {
  for (const console::UsCharacters& key : console::US_CHARACTERS) {
    if (key.normal != 0 && static_cast<uint8_t>(key.normal) == c) {
      return static_cast<uint8_t>(key.shifted);
    }
  }
  return c;
}

}  // namespace

bool PcKeyboard::ctrlHeld() const {
  return held(plainKey(scan::CTRL)) || held(extendedKey(scan::CTRL));
}

bool PcKeyboard::altHeld() const {
  return held(plainKey(scan::ALT)) || held(extendedKey(scan::ALT));
}

uint8_t PcKeyboard::shiftBits() const {
  uint8_t bits = locks_ & (console::NUM_LOCK | console::CAPS_LOCK | console::SCROLL_LOCK);
  if (held(plainKey(scan::LEFT_SHIFT))) bits |= console::SHIFT_LEFT;
  if (held(plainKey(scan::RIGHT_SHIFT))) bits |= console::SHIFT_RIGHT;
  if (ctrlHeld()) bits |= console::CTRL;
  // A right Alt that works as AltGr is the layout's third-level shift, not an Alt: the
  // console would otherwise read AltGr+Q as Alt+Q rather than the character it types.
  if (held(plainKey(scan::ALT)) || (held(extendedKey(scan::ALT)) && !rightAltIsAltGr_)) {
    bits |= console::ALT;
  }
  return bits;
}

uint8_t PcKeyboard::characterFor(const Input& input, uint8_t shift) const {
  const PcKey place = input.place;
  const bool shifted = (shift & console::SHIFT) != 0;
  switch (place.scanCode) {
    case scan::ENTER:  // and keypad Enter
    case scan::ESC:
    case scan::BACKSPACE:
    case scan::TAB:
      return 0;  // control characters: the console's to give
    default:
      break;
  }
  if (const char digit = place.e0 ? 0 : console::keypadDigit(place.scanCode)) {
    // NumLock makes the keypad type digits; Shift inverts it for the time it is held.
    const bool typesDigits = ((shift & console::NUM_LOCK) != 0) != shifted;
    if (!typesDigits) return 0;
    if (place.scanCode == scan::DEL && input.typed != 0) {
      return characterFromUnicode(input.typed);  // a layout's decimal comma
    }
    return static_cast<uint8_t>(digit);
  }
  if (const char op = console::keypadOperator(place.scanCode, place.e0)) return op;
  if (place.e0) return 0;  // the cursor and editing block, the right Ctrl and Alt, PrtSc
  // A control character typed with Ctrl is no character of the layout's.
  if (input.typed >= 32 && input.typed != 127) return characterFromUnicode(input.typed);

  // The layout reported nothing typed (Ctrl held, say, or a synthetic event): its key's
  // character stands in, letters following Shift and CapsLock, the other keys Shift as on a
  // US keyboard. A third level (AltGr) that typed nothing has nothing.
  const uint32_t key = input.layoutKey;
  const bool altGr = rightAltIsAltGr_ && held(extendedKey(scan::ALT));
  if (altGr || key < 32 || key == 127) return 0;
  const bool upper = shifted != ((shift & console::CAPS_LOCK) != 0);
  if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(upper ? key - 32 : key);
  if (key < 127) return static_cast<uint8_t>(shifted ? usShifted(key) : key);
  // A letter of Latin-1 beyond ASCII (a national layout's own key).
  if (key >= 0xE0 && key <= 0xFE && key != 0xF7 && upper) return characterFromUnicode(key - 32);
  return characterFromUnicode(key);
}

std::optional<KeyEvent> PcKeyboard::translate(const Input& input) {
  const uint16_t id = placeId(input.place);
  if (!input.pressed) {
    if (!held_[id]) return std::nullopt;  // a release never seen pressed (or let go already)
    held_[id] = false;
    const PcKey as = pressedAs_[id];
    return KeyEvent{as.scanCode, as.e0, true, shiftBits(), 0};
  }
  const bool pause = input.place == PAUSE_KEY;
  PcKey as = pause ? plainKey(scan::NUM_LOCK) : input.place;
  if (held_[id]) {
    as = pressedAs_[id];  // auto-repeat sends the code of the first press
  } else {
    if (pause && ctrlHeld()) as = extendedKey(scan::SCROLL_LOCK);  // Break
    if (input.place == extendedKey(scan::KEYPAD_ASTERISK) && altHeld()) {
      as = plainKey(scan::SYS_REQ);
    }
  }
  held_[id] = true;
  pressedAs_[id] = as;

  uint8_t shift = shiftBits();
  // The Pause key arrives as Ctrl with NumLock, which is what pauses a PC.
  if (pause && !as.e0) shift |= console::CTRL;
  const uint8_t character = pause ? 0 : characterFor(input, shift);
  return KeyEvent{as.scanCode, as.e0, false, shift, character};
}

std::vector<KeyEvent> PcKeyboard::releaseAll() {
  std::vector<KeyEvent> releases;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint16_t id = 0; id < PLACES; ++id) {
      if (!held_[id] || isModifier(placeOfId(id)) != (pass == 1)) continue;
      held_[id] = false;
      const PcKey as = pressedAs_[id];
      releases.push_back(KeyEvent{as.scanCode, as.e0, true, shiftBits(), 0});
    }
  }
  return releases;
}

}  // namespace zept::host
