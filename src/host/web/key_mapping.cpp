/*
 * Looks up the place a browser key event names in a constant table and passes the PC key found
 * there to a keyboard model, which makes the PC key event. The table and its search hold no state;
 * what is held and which locks are on lives in the translator's keyboard_, shared by translate and
 * releaseAll. An event therefore has to go through the same translator as the ones before it, in
 * the order they happened. A code that is not in the table ends the path before keyboard_ is
 * touched.
 */
#include "host/web/key_mapping.h"

#include "console/scan_codes.h"

namespace zept::host::web {
namespace {

using console::KeyEvent;
namespace scan = console::scan;

// One row of the table. The code views a string literal, which lives as long as the program, so
// the row owns nothing. Two rows may share a scan code if one is plain and the other extended:
// "Numpad7" and "Home" both use scan::HOME and differ only in that.
struct Place {
  std::string_view code;
  PcKey key;
};

// Every place of a 101/102-key keyboard by its KeyboardEvent.code.
constexpr Place PLACES[] = {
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
    {"Pause", PAUSE_KEY},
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

}  // namespace

// A linear search that needs no order in the table; the first match would win, so a second row
// with the same code would never be reached. The comparison is exact, case included: "KeyA" is
// found, while "keya", "a" and an empty string are not. The key is returned by value and keeps no
// reference to the caller's text.
std::optional<PcKey> pcKeyForCode(std::string_view code) {
  for (const Place& place : PLACES) {
    if (place.code == code) return place.key;
  }
  return std::nullopt;
}

std::optional<KeyEvent> KeyTranslator::translate(const KeyInput& input) {
  const std::optional<PcKey> place = pcKeyForCode(input.code);
  // Leaving here keeps keyboard_ as it was, locks included: a code such as "MetaLeft" yields no
  // event, and its lock states wait for the next known key.
  if (!place) return std::nullopt;
  // Set on releases as well as presses, and before the key is translated, so that keyboard_ has
  // this event's lock states by then. With NumLock and ScrollLock on and CapsLock off the value is
  // NUM_LOCK | SCROLL_LOCK; the cast is there because | on small integers gives an int.
  keyboard_.setLocks(static_cast<uint8_t>((input.numLock ? console::NUM_LOCK : 0) |
                                          (input.capsLock ? console::CAPS_LOCK : 0) |
                                          (input.scrollLock ? console::SCROLL_LOCK : 0)));
  // Only the first press of the right Alt decides whether it is AltGr; an auto-repeat or the
  // release leaves that choice alone, so it cannot change while the key is down. The test has to
  // come before translate below, which is told of the press.
  if (input.pressed && *place == extendedKey(scan::ALT) && !keyboard_.held(*place)) {
    keyboard_.setRightAltIsAltGr(input.altGraph);
  }
  return keyboard_.translate({*place, input.pressed, input.typed});
}

// Works on the same keyboard_ that translate feeds, so what is released is what earlier events
// left held.
std::vector<KeyEvent> KeyTranslator::releaseAll() {
  return keyboard_.releaseAll();
}

}  // namespace zept::host::web
