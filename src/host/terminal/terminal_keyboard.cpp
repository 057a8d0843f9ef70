#include "host/terminal/terminal_keyboard.h"

#include <limits>
#include <string_view>

#include "console/scan_codes.h"
#include "host/pc_keys.h"

namespace zept::host::terminal {

std::string placeOfKeyName(const std::string& name) {
  std::string place = name;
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
  if (place.size() == 1 && place[0] >= 'A' && place[0] <= 'Z')
    place[0] = char(place[0] - 'A' + 'a');
  return place;
}

namespace {

// The character a PC keyboard gives with a press, where the script's keyboard (which gives
// the US layout's printable character whatever Ctrl and Alt say) differs: Enter, Esc,
// Backspace and Tab give their control characters, Ctrl with a key of the main block its
// control character (Ctrl+C is 3, which breaks line input), Alt nothing.
uint8_t pcCharacter(const console::KeyEvent& event) {
  namespace scan = console::scan;
  const bool ctrl = (event.shift & console::CTRL) != 0;
  const bool alt = (event.shift & console::ALT) != 0;
  const bool shifted = (event.shift & console::SHIFT) != 0;
  switch (event.scanCode) {
    case scan::ENTER:  // and keypad Enter
      return ctrl ? 10 : alt ? 0 : 13;
    case scan::ESC:
      return alt ? 0 : 27;
    case scan::BACKSPACE:
      return ctrl ? 127 : alt ? 0 : 8;
    case scan::TAB:
      return shifted || ctrl || alt ? 0 : 9;
    case scan::SPACE:
      return ' ';
    default:
      break;
  }
  if (event.character == 0 || event.e0) return event.character;
  if (ctrl) {
    const char c = static_cast<char>(event.character);
    return controlCharacter(static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return alt ? 0 : event.character;
}

}  // namespace

void TerminalKeyboard::append(const std::vector<console::KeyEvent>& events,
                              std::vector<console::KeyEvent>& out) {
  for (console::KeyEvent event : events) {
    if (!event.release) event.character = pcCharacter(event);
    out.push_back(event);
  }
}

void TerminalKeyboard::key(const TerminalKey& key, uint64_t nowNs,
                           std::vector<console::KeyEvent>& out) {
  if (!VirtualKeyboard::isKeyName(key.name)) return;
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
  return held_.empty() ? std::numeric_limits<uint64_t>::max() : releaseAtNs_;
}

}  // namespace zept::host::terminal
