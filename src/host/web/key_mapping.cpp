#include "host/web/key_mapping.h"

namespace zept::host::web {
namespace {

using console::KeyEvent;

struct Place {
  std::string_view code;
  PcKey key;
};

// Every place of a 101/102-key keyboard by its KeyboardEvent.code.
constexpr Place kPlaces[] = {
    {"Escape", plainKey(0x01)},
    {"Digit1", plainKey(0x02)},
    {"Digit2", plainKey(0x03)},
    {"Digit3", plainKey(0x04)},
    {"Digit4", plainKey(0x05)},
    {"Digit5", plainKey(0x06)},
    {"Digit6", plainKey(0x07)},
    {"Digit7", plainKey(0x08)},
    {"Digit8", plainKey(0x09)},
    {"Digit9", plainKey(0x0A)},
    {"Digit0", plainKey(0x0B)},
    {"Minus", plainKey(0x0C)},
    {"Equal", plainKey(0x0D)},
    {"Backspace", plainKey(0x0E)},
    {"Tab", plainKey(0x0F)},
    {"KeyQ", plainKey(0x10)},
    {"KeyW", plainKey(0x11)},
    {"KeyE", plainKey(0x12)},
    {"KeyR", plainKey(0x13)},
    {"KeyT", plainKey(0x14)},
    {"KeyY", plainKey(0x15)},
    {"KeyU", plainKey(0x16)},
    {"KeyI", plainKey(0x17)},
    {"KeyO", plainKey(0x18)},
    {"KeyP", plainKey(0x19)},
    {"BracketLeft", plainKey(0x1A)},
    {"BracketRight", plainKey(0x1B)},
    {"Enter", plainKey(0x1C)},
    {"ControlLeft", plainKey(0x1D)},
    {"KeyA", plainKey(0x1E)},
    {"KeyS", plainKey(0x1F)},
    {"KeyD", plainKey(0x20)},
    {"KeyF", plainKey(0x21)},
    {"KeyG", plainKey(0x22)},
    {"KeyH", plainKey(0x23)},
    {"KeyJ", plainKey(0x24)},
    {"KeyK", plainKey(0x25)},
    {"KeyL", plainKey(0x26)},
    {"Semicolon", plainKey(0x27)},
    {"Quote", plainKey(0x28)},
    {"Backquote", plainKey(0x29)},
    {"ShiftLeft", plainKey(0x2A)},
    {"Backslash", plainKey(0x2B)},
    {"KeyZ", plainKey(0x2C)},
    {"KeyX", plainKey(0x2D)},
    {"KeyC", plainKey(0x2E)},
    {"KeyV", plainKey(0x2F)},
    {"KeyB", plainKey(0x30)},
    {"KeyN", plainKey(0x31)},
    {"KeyM", plainKey(0x32)},
    {"Comma", plainKey(0x33)},
    {"Period", plainKey(0x34)},
    {"Slash", plainKey(0x35)},
    {"ShiftRight", plainKey(0x36)},
    {"NumpadMultiply", plainKey(0x37)},
    {"AltLeft", plainKey(0x38)},
    {"Space", plainKey(0x39)},
    {"CapsLock", plainKey(0x3A)},
    {"F1", plainKey(0x3B)},
    {"F2", plainKey(0x3C)},
    {"F3", plainKey(0x3D)},
    {"F4", plainKey(0x3E)},
    {"F5", plainKey(0x3F)},
    {"F6", plainKey(0x40)},
    {"F7", plainKey(0x41)},
    {"F8", plainKey(0x42)},
    {"F9", plainKey(0x43)},
    {"F10", plainKey(0x44)},
    {"NumLock", plainKey(0x45)},
    {"ScrollLock", plainKey(0x46)},
    {"Numpad7", plainKey(0x47)},
    {"Numpad8", plainKey(0x48)},
    {"Numpad9", plainKey(0x49)},
    {"NumpadSubtract", plainKey(0x4A)},
    {"Numpad4", plainKey(0x4B)},
    {"Numpad5", plainKey(0x4C)},
    {"Numpad6", plainKey(0x4D)},
    {"NumpadAdd", plainKey(0x4E)},
    {"Numpad1", plainKey(0x4F)},
    {"Numpad2", plainKey(0x50)},
    {"Numpad3", plainKey(0x51)},
    {"Numpad0", plainKey(0x52)},
    {"NumpadDecimal", plainKey(0x53)},
    {"IntlBackslash", plainKey(0x56)},  // the 102-key keyboard's extra key
    {"F11", plainKey(0x57)},
    {"F12", plainKey(0x58)},
    // Pause sends no E0; Ctrl+Pause (Break) is E0 46, worked out in translate().
    {"Pause", plainKey(0x45)},
    {"NumpadEnter", extendedKey(0x1C)},
    {"ControlRight", extendedKey(0x1D)},
    {"NumpadDivide", extendedKey(0x35)},
    {"PrintScreen", extendedKey(0x37)},
    {"AltRight", extendedKey(0x38)},
    {"Home", extendedKey(0x47)},
    {"ArrowUp", extendedKey(0x48)},
    {"PageUp", extendedKey(0x49)},
    {"ArrowLeft", extendedKey(0x4B)},
    {"ArrowRight", extendedKey(0x4D)},
    {"End", extendedKey(0x4F)},
    {"ArrowDown", extendedKey(0x50)},
    {"PageDown", extendedKey(0x51)},
    {"Insert", extendedKey(0x52)},
    {"Delete", extendedKey(0x53)},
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
    if (input.code == "Pause" && ctrlHeld) as = extendedKey(0x46);    // Break
    if (input.code == "PrintScreen" && altHeld) as = plainKey(0x54);  // SysRq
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
