// How the SDL host's key events become PC key events. The host always presents a 101/102-key
// keyboard: every SDL scancode of such a keyboard has its set-1 make code, the separate cursor
// and editing block (and keypad Enter and /, the right Ctrl and Alt, PrtSc) announced by E0,
// the numeric keypad without it. The translator hands each key by its place to the one PC
// keyboard (host/input/pc_keys.h), with what the layout types there, and recognises the host's own
// hot keys, which never reach the console: Alt+Enter (the main Enter), and Ctrl+Alt with the
// key the layout puts S or M on, or with the cursor block's up and down.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/key_event.h"
#include "host/input/pc_keys.h"

namespace zept::host::sdl {

// The PC key at the place of an SDL scancode, without regard to modifiers; nothing for keys
// a 101/102-key keyboard does not have.
std::optional<PcKey> pcKeyFor(SDL_Scancode scancode);

// Decodes the first code point of a UTF-8 text; 0 for an empty or malformed text.
uint32_t firstCodePoint(const char* utf8);

// One key event as SDL reports it, with what the layout says about it.
struct KeyInput {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool pressed = true;                   // false: released
  SDL_Keycode layoutKey = SDLK_UNKNOWN;  // the layout's key at this place, unshifted
  uint16_t sdlMod = 0;                   // SDL's modifier state after the event (locks are read)
  uint32_t text = 0;                     // code point the layout typed with this press, 0 if none
};

struct Translation {
  std::optional<console::KeyEvent> event;  // what the console receives, if anything
  bool toggleFullscreen = false;           // Alt+Enter was pressed
  bool saveScreenshot = false;             // Ctrl+Alt+S was pressed
  int volumeStep = 0;                      // Ctrl+Alt+Up: +1, Ctrl+Alt+Down: -1 (with repeats)
  bool toggleMute = false;                 // Ctrl+Alt+M was pressed
};

class KeyTranslator {
 public:
  // The layout's right Alt is AltGr (it selects the keys' third level) rather than an Alt.
  void setRightAltIsAltGr(bool altGr) { keyboard_.setRightAltIsAltGr(altGr); }

  Translation translate(const KeyInput& input);

  // Releases of all keys still held, as the console should see them when the window loses
  // the keyboard; the translator then holds nothing.
  std::vector<console::KeyEvent> releaseAll(uint16_t sdlMod);

 private:
  PcKeyboard keyboard_;
  std::bitset<0x200> swallowed_;  // by placeId: pressed as the hot key, its release is ours
};

}  // namespace zept::host::sdl
