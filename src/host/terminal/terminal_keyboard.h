// The terminal's keys as the PC key events the console receives, through the US 101-key
// keyboard that scripts drive (host/input/virtual_keyboard.h). A terminal reports presses only:
// each press is followed by its release HOLD_NS later, or at once when a different key comes first;
// the same key again before then is the terminal's auto-repeat, passed on as a further press. Once
// the terminal has confirmed the kitty keyboard protocol, keys in its form come with their real
// repeats and releases; before that (many terminals send some keys, such as Shift+Enter, in that
// form unasked) they are presses like the others. The characters follow the convention of every PC
// key event (host/input/pc_keys.h), here with the US layout: Ctrl+c carries 'c' and Enter 0, and
// the console makes 3 and 13 of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/key_event.h"
#include "host/input/virtual_keyboard.h"
#include "host/terminal/key_decoder.h"

namespace zept::host::terminal {

class TerminalKeyboard {
 public:
  static constexpr uint64_t HOLD_NS = 50'000'000;

  // The terminal confirmed the kitty keyboard protocol, which was then switched on: keys in
  // its form are held until their own releases.
  void useKittyReleases() { kittyReleases_ = true; }
  // A key the terminal sent at nowNs (any monotonic clock). Names the US keyboard does not
  // have are passed over.
  void key(const TerminalKey& key, uint64_t nowNs, std::vector<console::KeyEvent>& out);
  // The releases due by nowNs.
  void releaseDue(uint64_t nowNs, std::vector<console::KeyEvent>& out);
  // Releases every key still down (the terminal was given away and taken back).
  void releaseAll(std::vector<console::KeyEvent>& out);
  // When the next release is due; UINT64_MAX when none is.
  uint64_t nextReleaseNs() const;

 private:
  void append(const std::vector<console::KeyEvent>& events, std::vector<console::KeyEvent>& out);

  VirtualKeyboard keyboard_;
  std::string held_;  // the key a plain press holds down, until releaseAtNs_
  uint64_t releaseAtNs_ = 0;
  bool kittyReleases_ = false;
  std::map<std::string, std::string> kittyHeld_;  // by the key without its modifiers: its press
};

// A key name without its Ctrl+, Alt+ and Shift+ prefixes, letters in lower case: the key's
// place, whatever was held with it.
std::string placeOfKeyName(const std::string& name);

}  // namespace zept::host::terminal
