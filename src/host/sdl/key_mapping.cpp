/*
 * Translates SDL key events into PC key events and picks out the host's own hot keys. translate()
 * finds the key's place in PLACES, brings the lock states up to date, and then either reports a
 * hot key or passes the key to keyboard_, which makes the console's event. The keyboard_ object
 * knows what the console believes is held, while swallowed_ marks the places whose press was kept
 * from it. A release must follow the same way as its press, and both records serve that.
 */
#include "host/sdl/key_mapping.h"

#include <utility>

#include "console/scan_codes.h"

namespace zept::host::sdl {
namespace {

namespace scan = console::scan;

// Every place of a 101/102-key keyboard by its SDL scancode.
constexpr std::pair<SDL_Scancode, PcKey> PLACES[] = {
    {SDL_SCANCODE_ESCAPE, plainKey(scan::ESC)},
    {SDL_SCANCODE_1, plainKey(scan::DIGIT_1)},
    {SDL_SCANCODE_2, plainKey(scan::DIGIT_2)},
    {SDL_SCANCODE_3, plainKey(scan::DIGIT_3)},
    {SDL_SCANCODE_4, plainKey(scan::DIGIT_4)},
    {SDL_SCANCODE_5, plainKey(scan::DIGIT_5)},
    {SDL_SCANCODE_6, plainKey(scan::DIGIT_6)},
    {SDL_SCANCODE_7, plainKey(scan::DIGIT_7)},
    {SDL_SCANCODE_8, plainKey(scan::DIGIT_8)},
    {SDL_SCANCODE_9, plainKey(scan::DIGIT_9)},
    {SDL_SCANCODE_0, plainKey(scan::DIGIT_0)},
    {SDL_SCANCODE_MINUS, plainKey(scan::MINUS)},
    {SDL_SCANCODE_EQUALS, plainKey(scan::EQUALS)},
    {SDL_SCANCODE_BACKSPACE, plainKey(scan::BACKSPACE)},
    {SDL_SCANCODE_TAB, plainKey(scan::TAB)},
    {SDL_SCANCODE_Q, plainKey(scan::Q)},
    {SDL_SCANCODE_W, plainKey(scan::W)},
    {SDL_SCANCODE_E, plainKey(scan::E)},
    {SDL_SCANCODE_R, plainKey(scan::R)},
    {SDL_SCANCODE_T, plainKey(scan::T)},
    {SDL_SCANCODE_Y, plainKey(scan::Y)},
    {SDL_SCANCODE_U, plainKey(scan::U)},
    {SDL_SCANCODE_I, plainKey(scan::I)},
    {SDL_SCANCODE_O, plainKey(scan::O)},
    {SDL_SCANCODE_P, plainKey(scan::P)},
    {SDL_SCANCODE_LEFTBRACKET, plainKey(scan::LEFT_BRACKET)},
    {SDL_SCANCODE_RIGHTBRACKET, plainKey(scan::RIGHT_BRACKET)},
    {SDL_SCANCODE_RETURN, plainKey(scan::ENTER)},
    {SDL_SCANCODE_LCTRL, plainKey(scan::CTRL)},
    {SDL_SCANCODE_A, plainKey(scan::A)},
    {SDL_SCANCODE_S, plainKey(scan::S)},
    {SDL_SCANCODE_D, plainKey(scan::D)},
    {SDL_SCANCODE_F, plainKey(scan::F)},
    {SDL_SCANCODE_G, plainKey(scan::G)},
    {SDL_SCANCODE_H, plainKey(scan::H)},
    {SDL_SCANCODE_J, plainKey(scan::J)},
    {SDL_SCANCODE_K, plainKey(scan::K)},
    {SDL_SCANCODE_L, plainKey(scan::L)},
    {SDL_SCANCODE_SEMICOLON, plainKey(scan::SEMICOLON)},
    {SDL_SCANCODE_APOSTROPHE, plainKey(scan::APOSTROPHE)},
    {SDL_SCANCODE_GRAVE, plainKey(scan::BACK_QUOTE)},
    {SDL_SCANCODE_LSHIFT, plainKey(scan::LEFT_SHIFT)},
    {SDL_SCANCODE_BACKSLASH, plainKey(scan::BACKSLASH)},
    {SDL_SCANCODE_NONUSHASH, plainKey(scan::BACKSLASH)},  // the same place on a 102-key keyboard
    {SDL_SCANCODE_Z, plainKey(scan::Z)},
    {SDL_SCANCODE_X, plainKey(scan::X)},
    {SDL_SCANCODE_C, plainKey(scan::C)},
    {SDL_SCANCODE_V, plainKey(scan::V)},
    {SDL_SCANCODE_B, plainKey(scan::B)},
    {SDL_SCANCODE_N, plainKey(scan::N)},
    {SDL_SCANCODE_M, plainKey(scan::M)},
    {SDL_SCANCODE_COMMA, plainKey(scan::COMMA)},
    {SDL_SCANCODE_PERIOD, plainKey(scan::PERIOD)},
    {SDL_SCANCODE_SLASH, plainKey(scan::SLASH)},
    {SDL_SCANCODE_RSHIFT, plainKey(scan::RIGHT_SHIFT)},
    {SDL_SCANCODE_KP_MULTIPLY, plainKey(scan::KEYPAD_ASTERISK)},
    {SDL_SCANCODE_LALT, plainKey(scan::ALT)},
    {SDL_SCANCODE_SPACE, plainKey(scan::SPACE)},
    {SDL_SCANCODE_CAPSLOCK, plainKey(scan::CAPS_LOCK)},
    {SDL_SCANCODE_F1, plainKey(scan::F1)},
    {SDL_SCANCODE_F2, plainKey(scan::F2)},
    {SDL_SCANCODE_F3, plainKey(scan::F3)},
    {SDL_SCANCODE_F4, plainKey(scan::F4)},
    {SDL_SCANCODE_F5, plainKey(scan::F5)},
    {SDL_SCANCODE_F6, plainKey(scan::F6)},
    {SDL_SCANCODE_F7, plainKey(scan::F7)},
    {SDL_SCANCODE_F8, plainKey(scan::F8)},
    {SDL_SCANCODE_F9, plainKey(scan::F9)},
    {SDL_SCANCODE_F10, plainKey(scan::F10)},
    {SDL_SCANCODE_NUMLOCKCLEAR, plainKey(scan::NUM_LOCK)},
    {SDL_SCANCODE_SCROLLLOCK, plainKey(scan::SCROLL_LOCK)},
    {SDL_SCANCODE_KP_7, plainKey(scan::HOME)},
    {SDL_SCANCODE_KP_8, plainKey(scan::UP)},
    {SDL_SCANCODE_KP_9, plainKey(scan::PAGE_UP)},
    {SDL_SCANCODE_KP_MINUS, plainKey(scan::KEYPAD_MINUS)},
    {SDL_SCANCODE_KP_4, plainKey(scan::LEFT)},
    {SDL_SCANCODE_KP_5, plainKey(scan::KEYPAD_CENTRE)},
    {SDL_SCANCODE_KP_6, plainKey(scan::RIGHT)},
    {SDL_SCANCODE_KP_PLUS, plainKey(scan::KEYPAD_PLUS)},
    {SDL_SCANCODE_KP_1, plainKey(scan::END)},
    {SDL_SCANCODE_KP_2, plainKey(scan::DOWN)},
    {SDL_SCANCODE_KP_3, plainKey(scan::PAGE_DOWN)},
    {SDL_SCANCODE_KP_0, plainKey(scan::INS)},
    {SDL_SCANCODE_KP_PERIOD, plainKey(scan::DEL)},
    {SDL_SCANCODE_SYSREQ, plainKey(scan::SYS_REQ)},
    {SDL_SCANCODE_NONUSBACKSLASH, plainKey(scan::KEY_102ND)},
    {SDL_SCANCODE_F11, plainKey(scan::F11)},
    {SDL_SCANCODE_F12, plainKey(scan::F12)},
    {SDL_SCANCODE_PAUSE, PAUSE_KEY},
    {SDL_SCANCODE_KP_ENTER, extendedKey(scan::ENTER)},
    {SDL_SCANCODE_RCTRL, extendedKey(scan::CTRL)},
    {SDL_SCANCODE_KP_DIVIDE, extendedKey(scan::SLASH)},
    {SDL_SCANCODE_PRINTSCREEN, extendedKey(scan::KEYPAD_ASTERISK)},
    {SDL_SCANCODE_RALT, extendedKey(scan::ALT)},
    {SDL_SCANCODE_HOME, extendedKey(scan::HOME)},
    {SDL_SCANCODE_UP, extendedKey(scan::UP)},
    {SDL_SCANCODE_PAGEUP, extendedKey(scan::PAGE_UP)},
    {SDL_SCANCODE_LEFT, extendedKey(scan::LEFT)},
    {SDL_SCANCODE_RIGHT, extendedKey(scan::RIGHT)},
    {SDL_SCANCODE_END, extendedKey(scan::END)},
    {SDL_SCANCODE_DOWN, extendedKey(scan::DOWN)},
    {SDL_SCANCODE_PAGEDOWN, extendedKey(scan::PAGE_DOWN)},
    {SDL_SCANCODE_INSERT, extendedKey(scan::INS)},
    {SDL_SCANCODE_DELETE, extendedKey(scan::DEL)},
};

// The lock states SDL reports, as shift bits.
uint8_t locksOf(uint16_t sdlMod) {
  // Only the locks are taken from SDL's modifier state; whether Ctrl and Alt are down is asked of
  // keyboard_, which follows the keys themselves.
  uint8_t locks = 0;
  if (sdlMod & KMOD_NUM) locks |= console::NUM_LOCK;
  if (sdlMod & KMOD_CAPS) locks |= console::CAPS_LOCK;
  if (sdlMod & KMOD_SCROLL) locks |= console::SCROLL_LOCK;
  return locks;
}

}  // namespace

// Searches the table from the start and returns the first match. SDL's BACKSLASH and NONUSHASH
// scancodes give the same PC key, so translate() keeps one state for both. A key missing from the
// table, such as a volume key, gives nullopt.
std::optional<PcKey> pcKeyFor(SDL_Scancode scancode) {
  for (const auto& [sdl, place] : PLACES) {
    if (sdl == scancode) return place;
  }
  return std::nullopt;
}

// The lead byte gives the length and the top bits, and each following byte adds six more. For the
// bytes C3 A9 the value starts as 3 and becomes 3 << 6 | 0x29, which is 0xE9. An empty text
// returns its terminating zero as the code point.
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
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot begin a character.
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;  // also stops at the terminating zero
    value = value << 6 | (byte(i) & 0x3F);
  }
  return value;
}

Translation KeyTranslator::translate(const KeyInput& input) {
  Translation result;
  const std::optional<PcKey> place = pcKeyFor(input.scancode);
  if (!place) return result;
  const uint16_t id = placeId(*place);
  // Comes before the press and release paths part, so that keyboard_ has the current locks
  // whichever event it makes.
  keyboard_.setLocks(locksOf(input.sdlMod));

  if (!input.pressed) {
    // The console never saw this press, so it must not see the release either. The mark goes by
    // place and not by modifiers: after Alt+Enter, letting go of Alt first still keeps Enter's
    // release from the console.
    if (swallowed_[id]) {
      swallowed_[id] = false;
      return result;
    }
    result.event = keyboard_.translate({*place, false});
    return result;
  }

  const bool altHeld = keyboard_.altHeld();
  const bool ctrlHeld = keyboard_.ctrlHeld();
  // A swallowed press never reaches keyboard_, so this is true only for a key whose press went to
  // the console. Such a key does not turn into a hot key when Alt or Ctrl joins it later; its
  // repeats and its release go on to the console.
  const bool wasHeld = keyboard_.held(*place);
  // The volume keys go on stepping while held.
  const bool arrow = *place == extendedKey(scan::UP) || *place == extendedKey(scan::DOWN);
  // Stands before the general test of swallowed_ because a repeat must step the volume again. If
  // Ctrl or Alt is let go while the arrow stays down, this fails and the next test drops the
  // repeats, so no stray arrow reaches the console. The keypad's arrows are plain keys and do not
  // match.
  if (arrow && altHeld && ctrlHeld && (swallowed_[id] || !wasHeld)) {
    swallowed_[id] = true;
    result.volumeStep = *place == extendedKey(scan::UP) ? 1 : -1;
    return result;
  }
  if (swallowed_[id]) return result;  // auto-repeat of the hot key
  // Keypad Enter is an extended key and passes on to the console. Ctrl is not looked at, so
  // Ctrl+Alt+Enter toggles as well.
  if (*place == plainKey(scan::ENTER) && altHeld && !wasHeld) {
    swallowed_[id] = true;
    result.toggleFullscreen = true;
    return result;
  }
  // The letter is matched by layout but swallowed by place, so the release is recognised whatever
  // layout key it reports.
  if (input.layoutKey == SDLK_s && altHeld && ctrlHeld && !wasHeld) {
    swallowed_[id] = true;
    result.saveScreenshot = true;
    return result;
  }
  // On a French AZERTY layout, for example, this is the key right of L, which PLACES knows as the
  // semicolon.
  if (input.layoutKey == SDLK_m && altHeld && ctrlHeld && !wasHeld) {
    swallowed_[id] = true;
    result.toggleMute = true;
    return result;
  }
  // SDL's keys that type no character have codes beyond Unicode's.
  const uint32_t layoutKey =
      (input.layoutKey & SDLK_SCANCODE_MASK) != 0 ? 0 : static_cast<uint32_t>(input.layoutKey);
  // Auto-repeats of ordinary keys come through here too, as further presses. The layout key is 0
  // for F1, whose SDL code has the mask bit set, and 0x61 for the key that types a.
  result.event = keyboard_.translate({*place, true, input.text, layoutKey});
  return result;
}

std::vector<console::KeyEvent> KeyTranslator::releaseAll(uint16_t sdlMod) {
  // Swallowed keys need no release, as the console never had their press. The locks are set before
  // the releases are made, for the same reason as in translate().
  swallowed_.reset();
  keyboard_.setLocks(locksOf(sdlMod));
  return keyboard_.releaseAll();
}

}  // namespace zept::host::sdl
