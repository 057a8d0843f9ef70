/*
 * Turns key names such as "Ctrl+a" or "KP8" into the scan-code events a PC keyboard would send. A
 * name is split into modifier prefixes and a key from two tables; press() then puts down the
 * missing modifiers and sends the key, and release() undoes that. Between calls the object keeps
 * the modifiers that are down, the lock states and, for each held key, the modifiers its press
 * added. Each event carries the shift state as it is after the change it reports.
 */
#include "host/virtual_keyboard.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zept::host {
namespace {

using console::ALT;
using console::CAPS_LOCK;
using console::CTRL;
using console::KeyEvent;
using console::NUM_LOCK;
using console::SCROLL_LOCK;
using console::SHIFT;
using console::SHIFT_LEFT;

enum class Kind : uint8_t {
  PLAIN,   // gives its character (or none) whatever the locks
  LETTER,  // CapsLock inverts Shift
  KEYPAD,  // a digit or '.' when NumLock (inverted by Shift) is on
  NUM_LOCK_KEY,
  CAPS_LOCK_KEY,
  SCROLL_LOCK_KEY,
  PAUSE,
};

struct KeySpec {
  uint8_t scan = 0;
  bool e0 = false;
  Kind kind = Kind::PLAIN;
  char normal = 0;          // the character without Shift (the digit of a keypad key)
  char shifted = 0;         // with Shift
  bool needsShift = false;  // the name stands for Shift with the key ('A', '?')
};

constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_ALT = 0x38;
constexpr uint8_t SCAN_NUM_LOCK = 0x45;
constexpr uint8_t SCAN_SCROLL_LOCK = 0x46;
// Pause has no scan code of its own in the table, so it gets an id that keyId() cannot form from
// the other keys, whose ids end at 0x158.
constexpr uint16_t PAUSE_ID = 0x1E1;

// The printable keys of the US main block: scan code, plain character, shifted character.
struct CharKey {
  uint8_t scan;
  char normal, shifted;
};
constexpr std::array<CharKey, 47> kCharKeys{{
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},
}};

struct NamedKey {
  std::string_view name;
  KeySpec spec;
};
// Fields left out are zero, so F1 is a PLAIN key without a character. The arrows and the editing
// keys share scan codes with the keypad, and e0 tells them apart: 0x48 is Up with it and KP8
// without.
const std::array<NamedKey, 48> kNamedKeys{{
    {"Space", {0x39, false, Kind::PLAIN, ' ', ' '}},
    {"Enter", {0x1C, false, Kind::PLAIN}},
    {"Esc", {0x01, false, Kind::PLAIN}},
    {"Tab", {0x0F, false, Kind::PLAIN}},
    {"Backspace", {0x0E, false, Kind::PLAIN}},
    {"F1", {0x3B}},
    {"F2", {0x3C}},
    {"F3", {0x3D}},
    {"F4", {0x3E}},
    {"F5", {0x3F}},
    {"F6", {0x40}},
    {"F7", {0x41}},
    {"F8", {0x42}},
    {"F9", {0x43}},
    {"F10", {0x44}},
    {"F11", {0x57}},
    {"F12", {0x58}},
    {"Up", {0x48, true}},
    {"Down", {0x50, true}},
    {"Left", {0x4B, true}},
    {"Right", {0x4D, true}},
    {"Home", {0x47, true}},
    {"End", {0x4F, true}},
    {"PgUp", {0x49, true}},
    {"PgDn", {0x51, true}},
    {"Ins", {0x52, true}},
    {"Del", {0x53, true}},
    {"KP0", {0x52, false, Kind::KEYPAD, '0'}},
    {"KP1", {0x4F, false, Kind::KEYPAD, '1'}},
    {"KP2", {0x50, false, Kind::KEYPAD, '2'}},
    {"KP3", {0x51, false, Kind::KEYPAD, '3'}},
    {"KP4", {0x4B, false, Kind::KEYPAD, '4'}},
    {"KP5", {0x4C, false, Kind::KEYPAD, '5'}},
    {"KP6", {0x4D, false, Kind::KEYPAD, '6'}},
    {"KP7", {0x47, false, Kind::KEYPAD, '7'}},
    {"KP8", {0x48, false, Kind::KEYPAD, '8'}},
    {"KP9", {0x49, false, Kind::KEYPAD, '9'}},
    {"KP.", {0x53, false, Kind::KEYPAD, '.'}},
    {"KP+", {0x4E, false, Kind::PLAIN, '+', '+'}},
    {"KP-", {0x4A, false, Kind::PLAIN, '-', '-'}},
    {"KP*", {0x37, false, Kind::PLAIN, '*', '*'}},
    {"KP/", {0x35, true, Kind::PLAIN, '/', '/'}},
    {"KPEnter", {0x1C, true, Kind::PLAIN}},
    {"NumLock", {SCAN_NUM_LOCK, false, Kind::NUM_LOCK_KEY}},
    {"CapsLock", {0x3A, false, Kind::CAPS_LOCK_KEY}},
    {"ScrollLock", {SCAN_SCROLL_LOCK, false, Kind::SCROLL_LOCK_KEY}},
    {"PrtSc", {0x37, true, Kind::PLAIN}},
    {"Pause", {0, false, Kind::PAUSE}},
}};

// Names are case-sensitive. A single character is sought among the main keys alone, in both
// columns: '5' and '%' both find scan code 0x06, and '%' also sets needsShift. The keypad's
// characters need their KP names.
std::optional<KeySpec> findKey(std::string_view base) {
  if (base.size() == 1) {
    char c = base[0];
    for (const CharKey& k : kCharKeys) {
      bool letter = k.normal >= 'a' && k.normal <= 'z';
      Kind kind = letter ? Kind::LETTER : Kind::PLAIN;
      if (c == k.normal) return KeySpec{k.scan, false, kind, k.normal, k.shifted, false};
      if (c == k.shifted) return KeySpec{k.scan, false, kind, k.normal, k.shifted, true};
    }
    return std::nullopt;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == base) return k.spec;
  }
  return std::nullopt;
}

struct ParsedName {
  KeySpec spec;
  uint8_t modifiers = 0;  // SHIFT_LEFT | CTRL | ALT from the prefixes (and an upper-case name)
};

// Prefixes may come in any order and may repeat, so the loop runs until a full pass strips
// nothing.
std::optional<ParsedName> parseName(std::string_view name) {
  ParsedName parsed;
  constexpr std::array<std::pair<std::string_view, uint8_t>, 3> kPrefixes{{
      {"Shift+", SHIFT_LEFT},
      {"Ctrl+", CTRL},
      {"Alt+", ALT},
  }};
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const auto& [prefix, bit] : kPrefixes) {
      // The size must exceed the prefix's, so that something is left to name the key: "Ctrl+"
      // alone stays whole and is unknown, while "Ctrl++" leaves "+", the '=' key with Shift.
      if (name.size() > prefix.size() && name.starts_with(prefix)) {
        name.remove_prefix(prefix.size());
        parsed.modifiers |= bit;
        stripped = true;
      }
    }
  }
  std::optional<KeySpec> spec = findKey(name);
  if (!spec) return std::nullopt;
  parsed.spec = *spec;
  if (spec->needsShift) parsed.modifiers |= SHIFT_LEFT;
  return parsed;
}

ParsedName parseOrThrow(std::string_view name) {
  std::optional<ParsedName> parsed = parseName(name);
  if (!parsed) throw std::invalid_argument("unknown key name: " + std::string(name));
  return *parsed;
}

uint8_t modifierScan(uint8_t bit) {
  switch (bit) {
    case SHIFT_LEFT:
      return SCAN_LEFT_SHIFT;
    case CTRL:
      return SCAN_CTRL;
    default:
      return SCAN_ALT;
  }
}

// Identifies the physical key, whatever character the name gave: "a" and "A" are both 0x01E, while
// Up is 0x148 and KP8 0x048.
uint16_t keyId(const KeySpec& spec) {
  if (spec.kind == Kind::PAUSE) return PAUSE_ID;
  return static_cast<uint16_t>(spec.scan | (spec.e0 ? 0x100 : 0));
}

// Modifiers go down in this order and come up in the reverse one.
constexpr std::array<uint8_t, 3> kModifierOrder{SHIFT_LEFT, CTRL, ALT};

}  // namespace

bool VirtualKeyboard::isKeyName(std::string_view name) {
  return parseName(name).has_value();
}

uint8_t VirtualKeyboard::shiftState() const {
  return static_cast<uint8_t>(modifiers_ | locks_);
}

// An unknown name throws before any state changes. Pressing "Shift+a" with nothing held and
// CapsLock off gives two events: 0x2A down, then 0x1E down with the character 'A'.
std::vector<KeyEvent> VirtualKeyboard::press(std::string_view name) {
  ParsedName parsed = parseOrThrow(name);
  const KeySpec& spec = parsed.spec;
  std::vector<KeyEvent> events;
  uint8_t added = 0;
  for (uint8_t bit : kModifierOrder) {
    // A modifier that is already down is neither sent again nor noted in added, so it stays with
    // the press that put it down.
    if ((parsed.modifiers & bit) && !(modifiers_ & bit)) {
      modifiers_ |= bit;
      added |= bit;
      events.push_back(KeyEvent{modifierScan(bit), false, false, shiftState(), 0});
    }
  }
  const uint16_t id = keyId(spec);
  // A second press without a release counts as the keyboard's auto-repeat: the event is sent
  // again, but a lock key does not toggle again. This must be read before held_[id] below creates
  // the entry.
  const bool repeat = held_.contains(id);
  const bool ctrl = (modifiers_ & CTRL) != 0;
  const bool shift = (modifiers_ & SHIFT) != 0;
  switch (spec.kind) {
    case Kind::PAUSE:
      if (ctrl) {
        // Ctrl+Pause is Break: E0 46 and its release, all at the press.
        events.push_back(KeyEvent{SCAN_SCROLL_LOCK, true, false, shiftState(), 0});
        events.push_back(KeyEvent{SCAN_SCROLL_LOCK, true, true, shiftState(), 0});
      } else {
        // E1 1D 45 E1 9D C5, all at the press: Ctrl and NumLock down and up again.
        uint8_t withCtrl = static_cast<uint8_t>(shiftState() | CTRL);
        events.push_back(KeyEvent{SCAN_CTRL, false, false, withCtrl, 0});
        events.push_back(KeyEvent{SCAN_NUM_LOCK, false, false, withCtrl, 0});
        events.push_back(KeyEvent{SCAN_CTRL, false, true, shiftState(), 0});
        events.push_back(KeyEvent{SCAN_NUM_LOCK, false, true, shiftState(), 0});
      }
      break;
    case Kind::NUM_LOCK_KEY:
      // With Ctrl held the key is sent but the lock stays as it is; CapsLock below toggles
      // regardless of Ctrl. The toggle comes first, so the event shows the new lock state.
      if (!repeat && !ctrl) locks_ ^= NUM_LOCK;
      events.push_back(KeyEvent{spec.scan, spec.e0, false, shiftState(), 0});
      break;
    case Kind::CAPS_LOCK_KEY:
      if (!repeat) locks_ ^= CAPS_LOCK;
      events.push_back(KeyEvent{spec.scan, spec.e0, false, shiftState(), 0});
      break;
    case Kind::SCROLL_LOCK_KEY:
      if (!repeat && !ctrl) locks_ ^= SCROLL_LOCK;
      events.push_back(KeyEvent{spec.scan, spec.e0, false, shiftState(), 0});
      break;
    case Kind::LETTER: {
      // Shift and CapsLock cancel each other out: with CapsLock on, "a" gives 'A', and "A", which
      // brings Shift with it, gives 'a'.
      bool upper = shift != ((locks_ & CAPS_LOCK) != 0);
      char c = upper ? spec.shifted : spec.normal;
      events.push_back(KeyEvent{spec.scan, false, false, shiftState(), static_cast<uint8_t>(c)});
      break;
    }
    case Kind::KEYPAD: {
      // The same rule with NumLock: KP8 gives '8' with either NumLock or Shift, and 0, no
      // character, with both or neither.
      bool numeric = shift != ((locks_ & NUM_LOCK) != 0);
      uint8_t c = numeric ? static_cast<uint8_t>(spec.normal) : 0;
      events.push_back(KeyEvent{spec.scan, false, false, shiftState(), c});
      break;
    }
    case Kind::PLAIN: {
      char c = shift ? spec.shifted : spec.normal;
      events.push_back(KeyEvent{spec.scan, spec.e0, false, shiftState(), static_cast<uint8_t>(c)});
      break;
    }
  }
  // Creating the entry is what marks the key as held, even when nothing was added. The |= keeps
  // the first press's modifiers when a repeat adds none.
  held_[id].addedModifiers |= added;
  return events;
}

// The prefixes in name do not matter here beyond having to parse: after press("Shift+a"),
// release("a") lifts Shift too, since the modifiers come from the held entry. The key comes up
// before them. A key that was not held still sends its release, but lifts no modifier.
std::vector<KeyEvent> VirtualKeyboard::release(std::string_view name) {
  ParsedName parsed = parseOrThrow(name);
  const KeySpec& spec = parsed.spec;
  std::vector<KeyEvent> events;
  // The Pause key sends nothing when it comes up.
  if (spec.kind != Kind::PAUSE) {
    events.push_back(KeyEvent{spec.scan, spec.e0, true, shiftState(), 0});
  }
  uint8_t added = 0;
  if (auto it = held_.find(keyId(spec)); it != held_.end()) {
    added = it->second.addedModifiers;
    held_.erase(it);
  }
  for (auto it = kModifierOrder.rbegin(); it != kModifierOrder.rend(); ++it) {
    uint8_t bit = *it;
    if (added & bit) {
      // Cleared before the event is built, so that the event shows the modifier as already up.
      modifiers_ &= static_cast<uint8_t>(~bit);
      events.push_back(KeyEvent{modifierScan(bit), false, true, shiftState(), 0});
    }
  }
  return events;
}

// The inverse of placeOfName(): gives the unshifted name of a place, or an empty string when no
// key in the tables has it.
std::string VirtualKeyboard::nameOfPlace(Place place) {
  // The main keys have no E0 prefix; without this test, KP/ at E0 35 would be named "/".
  if (!place.e0) {
    for (const CharKey& k : kCharKeys) {
      if (k.scan == place.scanCode) return std::string(1, k.normal);
    }
  }
  for (const NamedKey& k : kNamedKeys) {
    // Pause is left out because its scan code of 0 is a filler, not a place.
    if (k.spec.kind != Kind::PAUSE && k.spec.scan == place.scanCode && k.spec.e0 == place.e0) {
      return std::string(k.name);
    }
  }
  return "";
}

// Accepts bare, unshifted names, so that a place has one name: "A" is refused because it implies
// Shift, and "Ctrl+a" because findKey() strips no prefixes. On false, place is unchanged.
bool VirtualKeyboard::placeOfName(std::string_view name, Place& place) {
  std::optional<KeySpec> spec = findKey(name);
  if (!spec || spec->needsShift || spec->kind == Kind::PAUSE) return false;
  place = Place{spec->scan, spec->e0};
  return true;
}

std::string VirtualKeyboard::keyNameForCharacter(char c) {
  switch (c) {
    case '\n':
    case '\r':
      return "Enter";
    case '\t':
      return "Tab";
    case ' ':
      return "Space";
    case '\b':
      return "Backspace";
    case 27:
      return "Esc";
    default:
      break;
  }
  // Each character from 33 to 126 is its own key name: the 47 main keys with two characters each
  // cover all 94. Anything else has no key and gives an empty string.
  if (c > ' ' && c < 127) return std::string(1, c);
  return "";
}

}  // namespace zept::host
