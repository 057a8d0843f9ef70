/*
 * Maps keys by place: bind stores a target's key name under the desktop key's place id, and
 * KeyBinder looks up the place of each event there. Bound events go through the VirtualKeyboard it
 * keeps, so it must be given releases as well as presses.
 */
#include "host/input/key_bindings.h"

#include "host/core/input_file.h"

namespace zept::host {

KeyBindings KeyBindings::of(KeyLayout layout) {
  KeyBindings bindings;
  if (layout == KeyLayout::ARROWS) {
    bindings.bind("Left", "F4");
    bindings.bind("Right", "F5");
  }
  return bindings;
}

// Both names are checked before the store, so a refused binding changes nothing.
std::string KeyBindings::bind(std::string_view desktopKey, std::string_view pcKey) {
  PcKey place;
  if (!VirtualKeyboard::placeOfName(desktopKey, place)) {
    return quoted(desktopKey) +
           " names no key by its place (a lower-case letter, a digit, unshifted punctuation or "
           "a key name such as Right or KP4, without Shift+, Ctrl+ or Alt+)";
  }
  if (!VirtualKeyboard::isKeyName(pcKey)) return quoted(pcKey) + " is not a key name";
  targets_[placeId(place)] = std::string(pcKey);
  return {};
}

void KeyBindings::add(const KeyBindings& other) {
  // Where both bind the same place, other's target wins.
  for (const auto& [id, target] : other.targets_) targets_[id] = target;
}

// The pointer leads into the map: binding the place again changes the string behind it.
const std::string* KeyBindings::boundTo(uint8_t scanCode, bool e0) const {
  auto it = targets_.find(placeId({scanCode, e0}));
  return it == targets_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> KeyBindings::list() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [id, target] : targets_) {
    out.emplace_back(VirtualKeyboard::nameOfPlace(placeOfId(id)), target);
  }
  return out;
}

void KeyBinder::keyEvent(const console::KeyEvent& event, console::KeySink& keys) {
  const std::string* target = bindings_.boundTo(event.scanCode, event.e0);
  if (!target) {
    // While a held binding adds Ctrl, say, an unbound key must carry it too.
    console::KeyEvent passed = event;
    passed.shift |= keyboard_.addedModifiers();
    keys.keyEvent(passed);
    return;
  }
  keyboard_.followShiftState(event.shift);
  const std::vector<console::KeyEvent> events =
      event.release ? keyboard_.release(*target) : keyboard_.press(*target);
  for (const console::KeyEvent& mapped : events) keys.keyEvent(mapped);
}

}  // namespace zept::host
