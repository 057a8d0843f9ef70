// How the page's key events become PC key events. A browser names every key by its place
// (KeyboardEvent.code, the same whatever the layout), so the page presents the same
// 101/102-key keyboard as the window: each place has its set-1 make code, the separate cursor
// and editing block (and keypad Enter and /, the right Ctrl and Alt, PrtSc) announced by E0,
// the numeric keypad without it. The translator hands each key by its place to the one PC
// keyboard (host/input/pc_keys.h), with what the layout types there (KeyboardEvent.key).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "host/input/pc_keys.h"

namespace zept::host::web {

// The PC key at the place a KeyboardEvent.code names; nothing for keys a 101/102-key keyboard
// does not have (the Windows and menu keys, media keys, ...).
std::optional<PcKey> pcKeyForCode(std::string_view code);

// One key event as the browser reports it.
struct KeyInput {
  std::string_view code;  // KeyboardEvent.code: the place
  bool pressed = true;    // false: released; a press of a held key is an auto-repeat
  // KeyboardEvent.key when it is a character (one code point): what the layout types with the
  // modifiers held (a browser gives the layout's letter with Ctrl too); 0 when it is a key's
  // name ("Enter", "F1", "Dead", ...).
  uint32_t typed = 0;
  bool altGraph = false;  // KeyboardEvent.key is "AltGraph": the layout's third-level shift
  // The lock states after the event (KeyboardEvent.getModifierState).
  bool numLock = false, capsLock = false, scrollLock = false;
};

class KeyTranslator {
 public:
  std::optional<console::KeyEvent> translate(const KeyInput& input);

  // Releases of all keys still held, as the console should see them when the page loses the
  // keyboard; the translator then holds nothing. Ordinary keys first, the modifiers last.
  std::vector<console::KeyEvent> releaseAll();

 private:
  PcKeyboard keyboard_;
};

}  // namespace zept::host::web
