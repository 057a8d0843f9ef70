// A US 101-key PC keyboard driven by key names: it turns a script's key names into the PC key
// events a real keyboard sends, and keeps the lock states and held modifiers that decide the
// events' shift bits and characters.
//
// Key names: `a`-`z` (an upper-case letter is Shift with it), `0`-`9`, every other printable
// ASCII character by itself (a shifted one such as `?` or `!` is Shift with its key), `Space`
// `Enter` `Esc` `Tab` `Backspace`, `F1`-`F12`, `Up` `Down` `Left` `Right` `Home` `End` `PgUp`
// `PgDn` `Ins` `Del` (the separate cursor block, E0-prefixed), `KP0`-`KP9` `KP.` `KP+` `KP-`
// `KP*` `KP/` `KPEnter` (the keypad; `KP/` and `KPEnter` are E0-prefixed), `NumLock`
// `CapsLock` `ScrollLock` `PrtSc` `Pause`, each with optional `Shift+`, `Ctrl+`, `Alt+`
// prefixes in any order (left Shift 2Ah, left Ctrl 1Dh, left Alt 38h).
//
// How the events are formed:
// - press(): the prefix modifiers not already held are pressed first, then the key; release():
//   the key is released, then the modifiers its press added.
// - shift bits are the state after the event; NumLock, CapsLock and ScrollLock toggle on a
//   press that is not an auto-repeat (a second press without a release). Ctrl+NumLock (the
//   console's pause) and Ctrl+ScrollLock (Break) toggle nothing. All locks start off.
// - character: what the US layout gives for the key with Shift and CapsLock applied (Shift
//   inverts NumLock on the keypad), whether or not Ctrl or Alt is held; 0 for keys that give
//   no printable character (Enter, Esc, Tab, Backspace, function, cursor and lock keys) and
//   for every release.
// - PrtSc is E0 37h. The Pause key sends its whole sequence when it goes down and nothing
//   when it comes up, as a PC keyboard does: E1 1D 45 E1 9D C5, which reads as Ctrl and
//   NumLock pressed and released, is given as a Ctrl (1Dh) press and a NumLock (45h) press,
//   both with the Ctrl bit set (no lock toggles), then their releases with the Ctrl bit back
//   to what the held modifiers say. With Ctrl held it is Break: E0 46h pressed and released.
// - The fake shift codes (E0 2A) a real keyboard wraps around cursor-block keys are not sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "host/input/pc_keys.h"

namespace zept::host {

class VirtualKeyboard {
 public:
  // True when name is one of the key names above, with its prefixes.
  static bool isKeyName(std::string_view name);

  // The events of pressing, and of releasing, the named key. Throws std::invalid_argument
  // for a name that isKeyName rejects.
  std::vector<console::KeyEvent> press(std::string_view name);
  std::vector<console::KeyEvent> release(std::string_view name);

  // The key name that types character c: '\n' and '\r' "Enter", '\t' "Tab", ' ' "Space",
  // '\b' "Backspace", 27 "Esc", other printable ASCII characters themselves; "" when no key
  // of the US layout types c.
  static std::string keyNameForCharacter(char c);

  // The one key at a place of the keyboard (its scan code and E0 prefix) by the name the script
  // gives it without prefixes: a lower-case letter, a digit, an unshifted punctuation
  // character or a named key. "" when no such name stands for the place alone (the modifier
  // keys, Pause, keys the US 101-key keyboard lacks).
  static std::string nameOfPlace(PcKey place);
  // The place of such a name; false for any other name (prefixes, shifted characters, Pause).
  static bool placeOfName(std::string_view name, PcKey& place);

  // Current shift bits (console::ShiftBits).
  uint8_t shiftState() const;

  // Takes the modifiers and locks of another keyboard (a desktop's, whose keys are bound to
  // this one's): from now on events carry that shift state plus the modifiers that this
  // keyboard's held presses added.
  void followShiftState(uint8_t shift);
  // The modifiers (ShiftBits) that held presses added with their prefixes.
  uint8_t addedModifiers() const;

 private:
  struct Held {
    uint8_t addedModifiers = 0;  // ShiftBits of the prefix modifiers this press pressed
  };
  uint8_t locks_ = 0;              // NUM_LOCK | CAPS_LOCK | SCROLL_LOCK
  uint8_t modifiers_ = 0;          // SHIFT_LEFT | CTRL | ALT held by prefixes
  std::map<uint16_t, Held> held_;  // keys down, by placeId (Pause: PAUSE_KEY's)
};

}  // namespace zept::host
