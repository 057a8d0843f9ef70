/*
 * Turns decoded terminal keys into press and release events by one of two paths. A kitty-form key,
 * once kitty releases are in use, stays in kittyHeld_ until its release arrives; any other key
 * sits alone in held_ until its deadline passes or another key replaces it. Since time alone ends
 * such a hold, releaseDue must be called regularly.
 */
#include "host/terminal/terminal_keyboard.h"

#include <limits>
#include <string_view>

namespace zept::host::terminal {

std::string placeOfKeyName(const std::string& name) {
  std::string place = name;
  // Repeats until a pass strips nothing, so prefix order is free: "Shift+Ctrl+c" loses "Shift+" in
  // the first pass, "Ctrl+" in the second.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view prefix : {"Ctrl+", "Alt+", "Shift+"}) {
      // A prefix is followed by its key: "Ctrl++" is Ctrl with '+'.
      if (place.size() > prefix.size() && place.starts_with(prefix)) {
        place.erase(0, prefix.size());
        stripped = true;
      }
    }
  }
  // Shift may change between press and release: "A" and "a" must find the same entry.
  if (place.size() == 1 && place[0] >= 'A' && place[0] <= 'Z')
    place[0] = char(place[0] - 'A' + 'a');
  return place;
}

void TerminalKeyboard::append(const std::vector<console::KeyEvent>& events,
                              std::vector<console::KeyEvent>& out) {
  out.insert(out.end(), events.begin(), events.end());
}

void TerminalKeyboard::key(const TerminalKey& key, uint64_t nowNs,
                           std::vector<console::KeyEvent>& out) {
  if (!VirtualKeyboard::isKeyName(key.name)) return;
  // An expired hold ends first, so the same key arriving late counts as a new press.
  releaseDue(nowNs, out);
  if (key.kittyForm && kittyReleases_) {
    const std::string place = placeOfKeyName(key.name);
    auto held = kittyHeld_.find(place);
    if (key.action == TerminalKey::Action::RELEASE) {
      if (held == kittyHeld_.end()) return;  // pressed before the program looked
      append(keyboard_.release(held->second), out);
      kittyHeld_.erase(held);
      return;
    }
    if (held != kittyHeld_.end() && held->second != key.name) {
      // Held with other modifiers than now: let it go before the new press.
      append(keyboard_.release(held->second), out);
    }
    kittyHeld_[place] = key.name;
    append(keyboard_.press(key.name), out);
    return;
  }
  if (key.action == TerminalKey::Action::RELEASE) return;
  // The same key again within its hold gets no release, only a later deadline.
  if (!held_.empty() && held_ != key.name) append(keyboard_.release(held_), out);
  held_ = key.name;
  releaseAtNs_ = nowNs + HOLD_NS;
  append(keyboard_.press(key.name), out);
}

void TerminalKeyboard::releaseDue(uint64_t nowNs, std::vector<console::KeyEvent>& out) {
  if (!held_.empty() && nowNs >= releaseAtNs_) {
    append(keyboard_.release(held_), out);
    held_.clear();
  }
}

void TerminalKeyboard::releaseAll(std::vector<console::KeyEvent>& out) {
  if (!held_.empty()) append(keyboard_.release(held_), out);
  held_.clear();
  for (const auto& [place, name] : kittyHeld_) append(keyboard_.release(name), out);
  kittyHeld_.clear();
}

uint64_t TerminalKeyboard::nextReleaseNs() const {
  // The maximum means no timed release is due; keys in kittyHeld_ have no deadline.
  return held_.empty() ? std::numeric_limits<uint64_t>::max() : releaseAtNs_;
}

}  // namespace zept::host::terminal
