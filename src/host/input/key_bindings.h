// Key bindings: a desktop key made to act as another PC key, for every front end. A desktop key
// is named by the PC key at its place (the front ends hand over PC key events by place), a PC
// key by any key name of the script (virtual_keyboard.h), prefixes and shifted characters
// included: `Right = F5`, `p = Ctrl+NumLock`. Without a binding every key is the PC's own.
//
// KeyBinder maps a front end's key events through the bindings before they reach the host
// core's delivery (so that recordings hold what the console received): a bound key's press
// and release become the press and release of its PC key, with the modifiers its prefixes
// name pressed around it; every other event passes unchanged, but for the modifiers that held
// bound keys added. A press of a bound key that is held already (the desktop's auto-repeat)
// presses its PC key again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_event.h"
#include "host/input/virtual_keyboard.h"
#include "host/settings/named_values.h"

namespace zept::host {

// A ready set of bindings: PC (none: every key is the PC's own) or ARROWS (the cursor block's
// Left and Right act as F4 and F5).
enum class KeyLayout : uint8_t { PC, ARROWS };
inline constexpr Named<KeyLayout> KEY_LAYOUT_NAMES[] = {{"pc", KeyLayout::PC},
                                                        {"arrows", KeyLayout::ARROWS}};

class KeyBindings {
 public:
  // The bindings of a ready layout.
  static KeyBindings of(KeyLayout layout);

  // Binds desktopKey (a place's name: VirtualKeyboard::placeOfName) to pcKey (a key name:
  // VirtualKeyboard::isKeyName), in place of an earlier binding of that desktop key. Returns
  // why it cannot, "" when bound.
  std::string bind(std::string_view desktopKey, std::string_view pcKey);
  // Every binding of other, over these.
  void add(const KeyBindings& other);

  // The key name a place is bound to; nullptr when it is the PC's own.
  const std::string* boundTo(uint8_t scanCode, bool e0) const;
  // Every binding as (desktop key, PC key), in the order of their places.
  std::vector<std::pair<std::string, std::string>> list() const;
  bool empty() const { return targets_.empty(); }
  friend bool operator==(const KeyBindings&, const KeyBindings&) = default;

 private:
  std::map<uint16_t, std::string> targets_;  // by placeId
};

class KeyBinder {
 public:
  explicit KeyBinder(KeyBindings bindings) : bindings_(std::move(bindings)) {}

  // One event from the front end; what the console should receive goes to keys.
  void keyEvent(const console::KeyEvent& event, console::KeySink& keys);

 private:
  KeyBindings bindings_;
  VirtualKeyboard keyboard_;  // the PC keys that bound keys press
};

}  // namespace zept::host
