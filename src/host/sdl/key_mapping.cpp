#include "host/sdl/key_mapping.h"

#include "console/scan_codes.h"

namespace zept::host::sdl {
namespace {

namespace scan = console::scan;

using console::KeyEvent;

// What Shift gives on the keys of the main block when the layout does not say (a US layout).
uint8_t usShifted(SDL_Keycode key) {
  switch (key) {
    case '1':
      return '!';
    case '2':
      return '@';
    case '3':
      return '#';
    case '4':
      return '$';
    case '5':
      return '%';
    case '6':
      return '^';
    case '7':
      return '&';
    case '8':
      return '*';
    case '9':
      return '(';
    case '0':
      return ')';
    case '-':
      return '_';
    case '=':
      return '+';
    case '[':
      return '{';
    case ']':
      return '}';
    case '\\':
      return '|';
    case ';':
      return ':';
    case '\'':
      return '"';
    case '`':
      return '~';
    case ',':
      return '<';
    case '.':
      return '>';
    case '/':
      return '?';
    default:
      return static_cast<uint8_t>(key);
  }
}

// The keypad's digit keys and its point: the digit when they type, else nothing.
std::optional<uint8_t> keypadDigit(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_1:
      return '1';
    case SDL_SCANCODE_KP_2:
      return '2';
    case SDL_SCANCODE_KP_3:
      return '3';
    case SDL_SCANCODE_KP_4:
      return '4';
    case SDL_SCANCODE_KP_5:
      return '5';
    case SDL_SCANCODE_KP_6:
      return '6';
    case SDL_SCANCODE_KP_7:
      return '7';
    case SDL_SCANCODE_KP_8:
      return '8';
    case SDL_SCANCODE_KP_9:
      return '9';
    case SDL_SCANCODE_KP_0:
      return '0';
    case SDL_SCANCODE_KP_PERIOD:
      return '.';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<PcKey> pcKeyFor(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return plainKey(scan::ESC);
    case SDL_SCANCODE_1:
      return plainKey(scan::DIGIT_1);
    case SDL_SCANCODE_2:
      return plainKey(scan::DIGIT_2);
    case SDL_SCANCODE_3:
      return plainKey(scan::DIGIT_3);
    case SDL_SCANCODE_4:
      return plainKey(scan::DIGIT_4);
    case SDL_SCANCODE_5:
      return plainKey(scan::DIGIT_5);
    case SDL_SCANCODE_6:
      return plainKey(scan::DIGIT_6);
    case SDL_SCANCODE_7:
      return plainKey(scan::DIGIT_7);
    case SDL_SCANCODE_8:
      return plainKey(scan::DIGIT_8);
    case SDL_SCANCODE_9:
      return plainKey(scan::DIGIT_9);
    case SDL_SCANCODE_0:
      return plainKey(scan::DIGIT_0);
    case SDL_SCANCODE_MINUS:
      return plainKey(scan::MINUS);
    case SDL_SCANCODE_EQUALS:
      return plainKey(scan::EQUALS);
    case SDL_SCANCODE_BACKSPACE:
      return plainKey(scan::BACKSPACE);
    case SDL_SCANCODE_TAB:
      return plainKey(scan::TAB);
    case SDL_SCANCODE_Q:
      return plainKey(scan::Q);
    case SDL_SCANCODE_W:
      return plainKey(scan::W);
    case SDL_SCANCODE_E:
      return plainKey(scan::E);
    case SDL_SCANCODE_R:
      return plainKey(scan::R);
    case SDL_SCANCODE_T:
      return plainKey(scan::T);
    case SDL_SCANCODE_Y:
      return plainKey(scan::Y);
    case SDL_SCANCODE_U:
      return plainKey(scan::U);
    case SDL_SCANCODE_I:
      return plainKey(scan::I);
    case SDL_SCANCODE_O:
      return plainKey(scan::O);
    case SDL_SCANCODE_P:
      return plainKey(scan::P);
    case SDL_SCANCODE_LEFTBRACKET:
      return plainKey(scan::LEFT_BRACKET);
    case SDL_SCANCODE_RIGHTBRACKET:
      return plainKey(scan::RIGHT_BRACKET);
    case SDL_SCANCODE_RETURN:
      return plainKey(scan::ENTER);
    case SDL_SCANCODE_LCTRL:
      return plainKey(scan::CTRL);
    case SDL_SCANCODE_A:
      return plainKey(scan::A);
    case SDL_SCANCODE_S:
      return plainKey(scan::S);
    case SDL_SCANCODE_D:
      return plainKey(scan::D);
    case SDL_SCANCODE_F:
      return plainKey(scan::F);
    case SDL_SCANCODE_G:
      return plainKey(scan::G);
    case SDL_SCANCODE_H:
      return plainKey(scan::H);
    case SDL_SCANCODE_J:
      return plainKey(scan::J);
    case SDL_SCANCODE_K:
      return plainKey(scan::K);
    case SDL_SCANCODE_L:
      return plainKey(scan::L);
    case SDL_SCANCODE_SEMICOLON:
      return plainKey(scan::SEMICOLON);
    case SDL_SCANCODE_APOSTROPHE:
      return plainKey(scan::APOSTROPHE);
    case SDL_SCANCODE_GRAVE:
      return plainKey(scan::BACK_QUOTE);
    case SDL_SCANCODE_LSHIFT:
      return plainKey(scan::LEFT_SHIFT);
    case SDL_SCANCODE_BACKSLASH:
      return plainKey(scan::BACKSLASH);
    case SDL_SCANCODE_NONUSHASH:
      return plainKey(scan::BACKSLASH);  // the same place on a 102-key keyboard
    case SDL_SCANCODE_Z:
      return plainKey(scan::Z);
    case SDL_SCANCODE_X:
      return plainKey(scan::X);
    case SDL_SCANCODE_C:
      return plainKey(scan::C);
    case SDL_SCANCODE_V:
      return plainKey(scan::V);
    case SDL_SCANCODE_B:
      return plainKey(scan::B);
    case SDL_SCANCODE_N:
      return plainKey(scan::N);
    case SDL_SCANCODE_M:
      return plainKey(scan::M);
    case SDL_SCANCODE_COMMA:
      return plainKey(scan::COMMA);
    case SDL_SCANCODE_PERIOD:
      return plainKey(scan::PERIOD);
    case SDL_SCANCODE_SLASH:
      return plainKey(scan::SLASH);
    case SDL_SCANCODE_RSHIFT:
      return plainKey(scan::RIGHT_SHIFT);
    case SDL_SCANCODE_KP_MULTIPLY:
      return plainKey(scan::KEYPAD_ASTERISK);
    case SDL_SCANCODE_LALT:
      return plainKey(scan::ALT);
    case SDL_SCANCODE_SPACE:
      return plainKey(scan::SPACE);
    case SDL_SCANCODE_CAPSLOCK:
      return plainKey(scan::CAPS_LOCK);
    case SDL_SCANCODE_F1:
      return plainKey(scan::F1);
    case SDL_SCANCODE_F2:
      return plainKey(scan::F2);
    case SDL_SCANCODE_F3:
      return plainKey(scan::F3);
    case SDL_SCANCODE_F4:
      return plainKey(scan::F4);
    case SDL_SCANCODE_F5:
      return plainKey(scan::F5);
    case SDL_SCANCODE_F6:
      return plainKey(scan::F6);
    case SDL_SCANCODE_F7:
      return plainKey(scan::F7);
    case SDL_SCANCODE_F8:
      return plainKey(scan::F8);
    case SDL_SCANCODE_F9:
      return plainKey(scan::F9);
    case SDL_SCANCODE_F10:
      return plainKey(scan::F10);
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return plainKey(scan::NUM_LOCK);
    case SDL_SCANCODE_SCROLLLOCK:
      return plainKey(scan::SCROLL_LOCK);
    case SDL_SCANCODE_KP_7:
      return plainKey(scan::HOME);
    case SDL_SCANCODE_KP_8:
      return plainKey(scan::UP);
    case SDL_SCANCODE_KP_9:
      return plainKey(scan::PAGE_UP);
    case SDL_SCANCODE_KP_MINUS:
      return plainKey(scan::KEYPAD_MINUS);
    case SDL_SCANCODE_KP_4:
      return plainKey(scan::LEFT);
    case SDL_SCANCODE_KP_5:
      return plainKey(scan::KEYPAD_CENTRE);
    case SDL_SCANCODE_KP_6:
      return plainKey(scan::RIGHT);
    case SDL_SCANCODE_KP_PLUS:
      return plainKey(scan::KEYPAD_PLUS);
    case SDL_SCANCODE_KP_1:
      return plainKey(scan::END);
    case SDL_SCANCODE_KP_2:
      return plainKey(scan::DOWN);
    case SDL_SCANCODE_KP_3:
      return plainKey(scan::PAGE_DOWN);
    case SDL_SCANCODE_KP_0:
      return plainKey(scan::INS);
    case SDL_SCANCODE_KP_PERIOD:
      return plainKey(scan::DEL);
    case SDL_SCANCODE_SYSREQ:
      return plainKey(scan::SYS_REQ);
    case SDL_SCANCODE_NONUSBACKSLASH:
      return plainKey(scan::KEY_102ND);
    case SDL_SCANCODE_F11:
      return plainKey(scan::F11);
    case SDL_SCANCODE_F12:
      return plainKey(scan::F12);
    // Pause sends no E0; Ctrl+Pause (Break) is E0 46, worked out in translate().
    case SDL_SCANCODE_PAUSE:
      return plainKey(scan::NUM_LOCK);
    case SDL_SCANCODE_KP_ENTER:
      return extendedKey(scan::ENTER);
    case SDL_SCANCODE_RCTRL:
      return extendedKey(scan::CTRL);
    case SDL_SCANCODE_KP_DIVIDE:
      return extendedKey(scan::SLASH);
    case SDL_SCANCODE_PRINTSCREEN:
      return extendedKey(scan::KEYPAD_ASTERISK);
    case SDL_SCANCODE_RALT:
      return extendedKey(scan::ALT);
    case SDL_SCANCODE_HOME:
      return extendedKey(scan::HOME);
    case SDL_SCANCODE_UP:
      return extendedKey(scan::UP);
    case SDL_SCANCODE_PAGEUP:
      return extendedKey(scan::PAGE_UP);
    case SDL_SCANCODE_LEFT:
      return extendedKey(scan::LEFT);
    case SDL_SCANCODE_RIGHT:
      return extendedKey(scan::RIGHT);
    case SDL_SCANCODE_END:
      return extendedKey(scan::END);
    case SDL_SCANCODE_DOWN:
      return extendedKey(scan::DOWN);
    case SDL_SCANCODE_PAGEDOWN:
      return extendedKey(scan::PAGE_DOWN);
    case SDL_SCANCODE_INSERT:
      return extendedKey(scan::INS);
    case SDL_SCANCODE_DELETE:
      return extendedKey(scan::DEL);
    default:
      return std::nullopt;
  }
}

uint32_t firstCodePoint(const char* utf8) {
  if (utf8 == nullptr) return 0;
  auto byte = [utf8](int i) { return static_cast<uint8_t>(utf8[i]); };
  uint8_t lead = byte(0);
  int length;
  uint32_t value;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;  // also stops at the terminating zero
    value = value << 6 | (byte(i) & 0x3F);
  }
  return value;
}

uint8_t KeyTranslator::shiftBits(uint16_t sdlMod) const {
  uint8_t bits = 0;
  if (held_[SDL_SCANCODE_LSHIFT]) bits |= console::SHIFT_LEFT;
  if (held_[SDL_SCANCODE_RSHIFT]) bits |= console::SHIFT_RIGHT;
  if (held_[SDL_SCANCODE_LCTRL] || held_[SDL_SCANCODE_RCTRL]) bits |= console::CTRL;
  // A right Alt that works as AltGr is the layout's third-level shift, not an Alt: the
  // console would otherwise read AltGr+Q as Alt+Q rather than the character it types.
  if (held_[SDL_SCANCODE_LALT] || (held_[SDL_SCANCODE_RALT] && !rightAltIsAltGr_)) {
    bits |= console::ALT;
  }
  if (sdlMod & KMOD_NUM) bits |= console::NUM_LOCK;
  if (sdlMod & KMOD_CAPS) bits |= console::CAPS_LOCK;
  if (sdlMod & KMOD_SCROLL) bits |= console::SCROLL_LOCK;
  return bits;
}

uint8_t KeyTranslator::characterFor(const KeyInput& input, uint8_t shift) const {
  const bool shifted = (shift & console::SHIFT) != 0;
  const bool ctrl = (shift & console::CTRL) != 0;
  const bool altGr = rightAltIsAltGr_ && held_[SDL_SCANCODE_RALT];
  const bool alt = held_[SDL_SCANCODE_LALT] || (held_[SDL_SCANCODE_RALT] && !rightAltIsAltGr_);

  switch (input.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return ctrl ? 10 : alt ? 0 : 13;
    case SDL_SCANCODE_ESCAPE:
      return alt ? 0 : 27;
    case SDL_SCANCODE_BACKSPACE:
      return ctrl ? 127 : alt ? 0 : 8;
    case SDL_SCANCODE_TAB:
      return shifted || ctrl || alt ? 0 : 9;
    case SDL_SCANCODE_SPACE:
      return ' ';
    case SDL_SCANCODE_KP_DIVIDE:
      return ctrl || alt ? 0 : '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return ctrl || alt ? 0 : '*';
    case SDL_SCANCODE_KP_MINUS:
      return ctrl || alt ? 0 : '-';
    case SDL_SCANCODE_KP_PLUS:
      return ctrl || alt ? 0 : '+';
    default:
      break;
  }
  if (auto digit = keypadDigit(input.scancode)) {
    // NumLock makes the keypad type digits; Shift inverts it for the time it is held.
    const bool typesDigits = ((shift & console::NUM_LOCK) != 0) != shifted;
    if (ctrl || alt || !typesDigits) return 0;
    if (input.scancode == SDL_SCANCODE_KP_PERIOD && input.text != 0) {
      return characterFromUnicode(input.text);  // a layout's decimal comma
    }
    return *digit;
  }

  const SDL_Keycode key = input.layoutKey;
  const bool typing = (key >= 32 && key < SDLK_SCANCODE_MASK) || input.text != 0;
  if (!typing) return 0;  // function, cursor, editing and modifier keys
  if (ctrl) return controlCharacter(key);
  if (alt) return 0;
  if (input.text != 0) return characterFromUnicode(input.text);
  if (altGr) return 0;

  // The layout typed nothing (say, a synthetic event): letters follow Shift and CapsLock, the
  // other keys Shift.
  const bool upper = shifted != ((shift & console::CAPS_LOCK) != 0);
  if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(upper ? key - 32 : key);
  if (key < 127) return shifted ? usShifted(key) : static_cast<uint8_t>(key);
  // A letter of Latin-1 beyond ASCII (a national layout's own key).
  if (key >= 0xE0 && key <= 0xFE && key != 0xF7 && upper) {
    return characterFromUnicode(static_cast<uint32_t>(key - 32));
  }
  return characterFromUnicode(static_cast<uint32_t>(key));
}

Translation KeyTranslator::translate(const KeyInput& input) {
  Translation result;
  const SDL_Scancode sc = input.scancode;
  if (sc <= SDL_SCANCODE_UNKNOWN || sc >= SDL_NUM_SCANCODES) return result;
  std::optional<PcKey> pc = pcKeyFor(sc);
  if (!pc) return result;

  if (!input.pressed) {
    if (swallowed_[sc]) {
      swallowed_[sc] = false;
      return result;
    }
    if (!held_[sc]) return result;  // a release we never saw pressed (or already released)
    held_[sc] = false;
    const PcKey as = pressedAs_[sc];
    result.event = KeyEvent{as.scanCode, as.e0, true, shiftBits(input.sdlMod), 0};
    return result;
  }

  const bool altHeld = held_[SDL_SCANCODE_LALT] || held_[SDL_SCANCODE_RALT];
  const bool ctrlHeld = held_[SDL_SCANCODE_LCTRL] || held_[SDL_SCANCODE_RCTRL];
  // The volume keys go on stepping while held.
  if ((sc == SDL_SCANCODE_UP || sc == SDL_SCANCODE_DOWN) && altHeld && ctrlHeld &&
      (swallowed_[sc] || !held_[sc])) {
    swallowed_[sc] = true;
    result.volumeStep = sc == SDL_SCANCODE_UP ? 1 : -1;
    return result;
  }
  if (swallowed_[sc]) return result;  // auto-repeat of the hot key
  const bool wasHeld = held_[sc];
  if (sc == SDL_SCANCODE_RETURN && altHeld && !wasHeld) {
    swallowed_[sc] = true;
    result.toggleFullscreen = true;
    return result;
  }
  if (input.layoutKey == SDLK_s && altHeld && ctrlHeld && !wasHeld) {
    swallowed_[sc] = true;
    result.saveScreenshot = true;
    return result;
  }
  if (input.layoutKey == SDLK_m && altHeld && ctrlHeld && !wasHeld) {
    swallowed_[sc] = true;
    result.toggleMute = true;
    return result;
  }

  PcKey as = *pc;
  if (wasHeld) {
    as = pressedAs_[sc];  // auto-repeat sends the code of the first press
  } else {
    if (sc == SDL_SCANCODE_PAUSE && ctrlHeld) as = extendedKey(scan::SCROLL_LOCK);  // Break
    if (sc == SDL_SCANCODE_PRINTSCREEN && altHeld) as = plainKey(scan::SYS_REQ);    // SysRq
  }
  held_[sc] = true;
  pressedAs_[sc] = as;

  uint8_t shift = shiftBits(input.sdlMod);
  // The Pause key arrives as Ctrl with NumLock, which is what pauses a PC.
  if (sc == SDL_SCANCODE_PAUSE && !as.e0) shift |= console::CTRL;
  const uint8_t character = sc == SDL_SCANCODE_PAUSE ? 0 : characterFor(input, shift);
  result.event = KeyEvent{as.scanCode, as.e0, false, shift, character};
  return result;
}

std::vector<KeyEvent> KeyTranslator::releaseAll(uint16_t sdlMod) {
  std::vector<KeyEvent> releases;
  swallowed_.reset();
  // Ordinary keys first, the modifiers last, so each release carries the state that holds
  // while it happens.
  auto isModifier = [](int sc) {
    return sc == SDL_SCANCODE_LSHIFT || sc == SDL_SCANCODE_RSHIFT || sc == SDL_SCANCODE_LCTRL ||
           sc == SDL_SCANCODE_RCTRL || sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      if (!held_[sc] || isModifier(sc) != (pass == 1)) continue;
      held_[sc] = false;
      const PcKey as = pressedAs_[sc];
      releases.push_back(KeyEvent{as.scanCode, as.e0, true, shiftBits(sdlMod), 0});
    }
  }
  return releases;
}

}  // namespace zept::host::sdl
