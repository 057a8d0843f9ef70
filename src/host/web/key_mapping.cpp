#include "host/web/key_mapping.h"

#include "console/scan_codes.h"

namespace zept::host::web {
namespace {

using console::KeyEvent;
namespace scan = console::scan;

struct Place {
  std::string_view code;
  PcKey key;
};

// Every place of a 101/102-key keyboard by its KeyboardEvent.code.
constexpr Place kPlaces[] = {
    {"Escape", plainKey(scan::ESC)},
    {"Digit1", plainKey(scan::DIGIT_1)},
    {"Digit2", plainKey(scan::DIGIT_2)},
    {"Digit3", plainKey(scan::DIGIT_3)},
    {"Digit4", plainKey(scan::DIGIT_4)},
    {"Digit5", plainKey(scan::DIGIT_5)},
    {"Digit6", plainKey(scan::DIGIT_6)},
    {"Digit7", plainKey(scan::DIGIT_7)},
    {"Digit8", plainKey(scan::DIGIT_8)},
    {"Digit9", plainKey(scan::DIGIT_9)},
    {"Digit0", plainKey(scan::DIGIT_0)},
    {"Minus", plainKey(scan::MINUS)},
    {"Equal", plainKey(scan::EQUALS)},
    {"Backspace", plainKey(scan::BACKSPACE)},
    {"Tab", plainKey(scan::TAB)},
    {"KeyQ", plainKey(scan::Q)},
    {"KeyW", plainKey(scan::W)},
    {"KeyE", plainKey(scan::E)},
    {"KeyR", plainKey(scan::R)},
    {"KeyT", plainKey(scan::T)},
    {"KeyY", plainKey(scan::Y)},
    {"KeyU", plainKey(scan::U)},
    {"KeyI", plainKey(scan::I)},
    {"KeyO", plainKey(scan::O)},
    {"KeyP", plainKey(scan::P)},
    {"BracketLeft", plainKey(scan::LEFT_BRACKET)},
    {"BracketRight", plainKey(scan::RIGHT_BRACKET)},
    {"Enter", plainKey(scan::ENTER)},
    {"ControlLeft", plainKey(scan::CTRL)},
    {"KeyA", plainKey(scan::A)},
    {"KeyS", plainKey(scan::S)},
    {"KeyD", plainKey(scan::D)},
    {"KeyF", plainKey(scan::F)},
    {"KeyG", plainKey(scan::G)},
    {"KeyH", plainKey(scan::H)},
    {"KeyJ", plainKey(scan::J)},
    {"KeyK", plainKey(scan::K)},
    {"KeyL", plainKey(scan::L)},
    {"Semicolon", plainKey(scan::SEMICOLON)},
    {"Quote", plainKey(scan::APOSTROPHE)},
    {"Backquote", plainKey(scan::BACK_QUOTE)},
    {"ShiftLeft", plainKey(scan::LEFT_SHIFT)},
    {"Backslash", plainKey(scan::BACKSLASH)},
    {"KeyZ", plainKey(scan::Z)},
    {"KeyX", plainKey(scan::X)},
    {"KeyC", plainKey(scan::C)},
    {"KeyV", plainKey(scan::V)},
    {"KeyB", plainKey(scan::B)},
    {"KeyN", plainKey(scan::N)},
    {"KeyM", plainKey(scan::M)},
    {"Comma", plainKey(scan::COMMA)},
    {"Period", plainKey(scan::PERIOD)},
    {"Slash", plainKey(scan::SLASH)},
    {"ShiftRight", plainKey(scan::RIGHT_SHIFT)},
    {"NumpadMultiply", plainKey(scan::KEYPAD_ASTERISK)},
    {"AltLeft", plainKey(scan::ALT)},
    {"Space", plainKey(scan::SPACE)},
    {"CapsLock", plainKey(scan::CAPS_LOCK)},
    {"F1", plainKey(scan::F1)},
    {"F2", plainKey(scan::F2)},
    {"F3", plainKey(scan::F3)},
    {"F4", plainKey(scan::F4)},
    {"F5", plainKey(scan::F5)},
    {"F6", plainKey(scan::F6)},
    {"F7", plainKey(scan::F7)},
    {"F8", plainKey(scan::F8)},
    {"F9", plainKey(scan::F9)},
    {"F10", plainKey(scan::F10)},
    {"NumLock", plainKey(scan::NUM_LOCK)},
    {"ScrollLock", plainKey(scan::SCROLL_LOCK)},
    {"Numpad7", plainKey(scan::HOME)},
    {"Numpad8", plainKey(scan::UP)},
    {"Numpad9", plainKey(scan::PAGE_UP)},
    {"NumpadSubtract", plainKey(scan::KEYPAD_MINUS)},
    {"Numpad4", plainKey(scan::LEFT)},
    {"Numpad5", plainKey(scan::KEYPAD_CENTRE)},
    {"Numpad6", plainKey(scan::RIGHT)},
    {"NumpadAdd", plainKey(scan::KEYPAD_PLUS)},
    {"Numpad1", plainKey(scan::END)},
    {"Numpad2", plainKey(scan::DOWN)},
    {"Numpad3", plainKey(scan::PAGE_DOWN)},
    {"Numpad0", plainKey(scan::INS)},
    {"NumpadDecimal", plainKey(scan::DEL)},
    {"IntlBackslash", plainKey(scan::KEY_102ND)},  // the 102-key keyboard's extra key
    {"F11", plainKey(scan::F11)},
    {"F12", plainKey(scan::F12)},
    // Pause sends no E0; Ctrl+Pause (Break) is E0 46, worked out in translate().
    {"Pause", plainKey(scan::NUM_LOCK)},
    {"NumpadEnter", extendedKey(scan::ENTER)},
    {"ControlRight", extendedKey(scan::CTRL)},
    {"NumpadDivide", extendedKey(scan::SLASH)},
    {"PrintScreen", extendedKey(scan::KEYPAD_ASTERISK)},
    {"AltRight", extendedKey(scan::ALT)},
    {"Home", extendedKey(scan::HOME)},
    {"ArrowUp", extendedKey(scan::UP)},
    {"PageUp", extendedKey(scan::PAGE_UP)},
    {"ArrowLeft", extendedKey(scan::LEFT)},
    {"ArrowRight", extendedKey(scan::RIGHT)},
    {"End", extendedKey(scan::END)},
    {"ArrowDown", extendedKey(scan::DOWN)},
    {"PageDown", extendedKey(scan::PAGE_DOWN)},
    {"Insert", extendedKey(scan::INS)},
    {"Delete", extendedKey(scan::DEL)},
};

std::optional<size_t> placeOf(std::string_view code) {
  for (size_t i = 0; i < std::size(kPlaces); ++i) {
    if (kPlaces[i].code == code) return i;
  }
  return std::nullopt;
}

bool isModifier(std::string_view code) {
  return code == "ShiftLeft" || code == "ShiftRight" || code == "ControlLeft" ||
         code == "ControlRight" || code == "AltLeft" || code == "AltRight";
}

// The keypad's digit keys and its point: what they type with NumLock, else nothing.
std::optional<uint8_t> keypadDigit(std::string_view code) {
  if (code == "NumpadDecimal") return '.';
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
    return static_cast<uint8_t>(code[6]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> pcKeyForCode(std::string_view code) {
  if (auto place = placeOf(code)) return kPlaces[*place].key;
  return std::nullopt;
}

static_assert(std::size(kPlaces) <= 128, "the translator's tables have room for every place");

bool KeyTranslator::heldAt(std::string_view code) const {
  auto place = placeOf(code);
  return place && held_[*place];
}

uint8_t KeyTranslator::shiftBits() const {
  uint8_t bits = 0;
  if (heldAt("ShiftLeft")) bits |= console::SHIFT_LEFT;
  if (heldAt("ShiftRight")) bits |= console::SHIFT_RIGHT;
  if (heldAt("ControlLeft") || heldAt("ControlRight")) bits |= console::CTRL;
  // A right Alt that works as AltGr is the layout's third-level shift, not an Alt: the
  // console would otherwise read AltGr+Q as Alt+Q rather than the character it types.
  if (heldAt("AltLeft") || (heldAt("AltRight") && !rightAltIsAltGr_)) bits |= console::ALT;
  if (numLock_) bits |= console::NUM_LOCK;
  if (capsLock_) bits |= console::CAPS_LOCK;
  if (scrollLock_) bits |= console::SCROLL_LOCK;
  return bits;
}

uint8_t KeyTranslator::characterFor(size_t place, const KeyInput& input, uint8_t shift) const {
  const std::string_view code = kPlaces[place].code;
  const bool shifted = (shift & console::SHIFT) != 0;
  const bool ctrl = (shift & console::CTRL) != 0;
  const bool alt = (shift & console::ALT) != 0;

  if (code == "Enter" || code == "NumpadEnter") return ctrl ? 10 : alt ? 0 : 13;
  if (code == "Escape") return alt ? 0 : 27;
  if (code == "Backspace") return ctrl ? 127 : alt ? 0 : 8;
  if (code == "Tab") return shifted || ctrl || alt ? 0 : 9;
  if (code == "Space") return ' ';
  if (code == "NumpadDivide") return ctrl || alt ? 0 : '/';
  if (code == "NumpadMultiply") return ctrl || alt ? 0 : '*';
  if (code == "NumpadSubtract") return ctrl || alt ? 0 : '-';
  if (code == "NumpadAdd") return ctrl || alt ? 0 : '+';
  if (auto digit = keypadDigit(code)) {
    // NumLock makes the keypad type digits; Shift inverts it for the time it is held.
    const bool typesDigits = ((shift & console::NUM_LOCK) != 0) != shifted;
    if (ctrl || alt || !typesDigits) return 0;
    if (code == "NumpadDecimal" && input.typed != 0 && input.typed != '.') {
      return characterFromUnicode(input.typed);  // a layout's decimal comma
    }
    return *digit;
  }

  const uint32_t typed = input.typed;
  if (typed < 32 || typed == 127) return 0;  // function, cursor, editing, modifier, dead keys
  if (ctrl) {
    // The layout's letter, or for a layout without Latin letters the letter at the place.
    const uint32_t lower = typed >= 'A' && typed <= 'Z' ? typed + 32 : typed;
    if (uint8_t control = controlCharacter(lower); control != 0 || lower < 128) return control;
    if (code.size() == 4 && code.starts_with("Key")) return controlCharacter(code[3] + 32u);
    return 0;
  }
  if (alt) return 0;
  return characterFromUnicode(typed);
}

std::optional<KeyEvent> KeyTranslator::translate(const KeyInput& input) {
  const std::optional<size_t> found = placeOf(input.code);
  if (!found) return std::nullopt;
  const size_t place = *found;
  numLock_ = input.numLock;
  capsLock_ = input.capsLock;
  scrollLock_ = input.scrollLock;

  if (!input.pressed) {
    if (!held_[place]) return std::nullopt;  // a release we never saw pressed
    held_[place] = false;
    const PcKey as = pressedAs_[place];
    return KeyEvent{as.scanCode, as.e0, true, shiftBits(), 0};
  }

  const bool wasHeld = held_[place];
  PcKey as = kPlaces[place].key;
  if (wasHeld) {
    as = pressedAs_[place];  // auto-repeat sends the code of the first press
  } else {
    const bool ctrlHeld = heldAt("ControlLeft") || heldAt("ControlRight");
    const bool altHeld = heldAt("AltLeft") || heldAt("AltRight");
    if (input.code == "Pause" && ctrlHeld) as = extendedKey(console::scan::SCROLL_LOCK);  // Break
    if (input.code == "PrintScreen" && altHeld) as = plainKey(console::scan::SYS_REQ);    // SysRq
    if (input.code == "AltRight") rightAltIsAltGr_ = input.altGraph;
  }
  held_[place] = true;
  pressedAs_[place] = as;

  uint8_t shift = shiftBits();
  // The Pause key arrives as Ctrl with NumLock, which is what pauses a PC.
  const bool pause = input.code == "Pause";
  if (pause && !as.e0) shift |= console::CTRL;
  const uint8_t character = pause ? 0 : characterFor(place, input, shift);
  return KeyEvent{as.scanCode, as.e0, false, shift, character};
}

std::vector<KeyEvent> KeyTranslator::releaseAll() {
  std::vector<KeyEvent> releases;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t place = 0; place < std::size(kPlaces); ++place) {
      if (!held_[place] || isModifier(kPlaces[place].code) != (pass == 1)) continue;
      held_[place] = false;
      const PcKey as = pressedAs_[place];
      releases.push_back(KeyEvent{as.scanCode, as.e0, true, shiftBits(), 0});
    }
  }
  return releases;
}

}  // namespace zept::host::web
