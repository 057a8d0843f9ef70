/*
 * Turns key names into key events in two stages. parseName strips the prefixes and findKey
 * resolves the rest to a KeySpec, from the US layout for a single character and from NAMED_KEYS
 * for a longer name. press and release then build the events from that spec and the keyboard's
 * state: locks_, modifiers_ and held_, which records for each key down the modifiers its press
 * brought down, so that its release can lift just those. The look-ups between names, places and
 * characters are static and touch no state.
 */
#include "host/input/virtual_keyboard.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "console/scan_codes.h"
#include "console/us_layout.h"

namespace zept::host {
namespace {

namespace scan = console::scan;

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

// Pause has scan code 0 in NAMED_KEYS, so its entry in held_ goes under the id of PAUSE_KEY
// instead.
constexpr uint16_t PAUSE_ID = placeId(PAUSE_KEY);

// The printable keys of the US 101-key main block, from the digit row to the slash, by their
// characters (Space is named; the 102-key keyboard's extra key is not on this keyboard).
console::UsCharacters charKey(uint8_t code) {
  return code >= scan::DIGIT_1 && code <= scan::SLASH ? console::usCharacters(code)
                                                      : console::UsCharacters{};
}

struct NamedKey {
  std::string_view name;
  KeySpec spec;
};
// Cursor and keypad keys share scan codes and differ only in the E0 flag: scan::UP is "Up" with it
// and "KP8" without. The array size must equal the number of entries, as a larger one would leave
// entries with an empty name, which findKey would match for an empty string.
const std::array<NamedKey, 48> NAMED_KEYS{{
    {"Space", {scan::SPACE, false, Kind::PLAIN, ' ', ' '}},
    {"Enter", {scan::ENTER, false, Kind::PLAIN}},
    {"Esc", {scan::ESC, false, Kind::PLAIN}},
    {"Tab", {scan::TAB, false, Kind::PLAIN}},
    {"Backspace", {scan::BACKSPACE, false, Kind::PLAIN}},
    {"F1", {scan::F1}},
    {"F2", {scan::F2}},
    {"F3", {scan::F3}},
    {"F4", {scan::F4}},
    {"F5", {scan::F5}},
    {"F6", {scan::F6}},
    {"F7", {scan::F7}},
    {"F8", {scan::F8}},
    {"F9", {scan::F9}},
    {"F10", {scan::F10}},
    {"F11", {scan::F11}},
    {"F12", {scan::F12}},
    {"Up", {scan::UP, true}},
    {"Down", {scan::DOWN, true}},
    {"Left", {scan::LEFT, true}},
    {"Right", {scan::RIGHT, true}},
    {"Home", {scan::HOME, true}},
    {"End", {scan::END, true}},
    {"PgUp", {scan::PAGE_UP, true}},
    {"PgDn", {scan::PAGE_DOWN, true}},
    {"Ins", {scan::INS, true}},
    {"Del", {scan::DEL, true}},
    {"KP0", {scan::INS, false, Kind::KEYPAD, '0'}},
    {"KP1", {scan::END, false, Kind::KEYPAD, '1'}},
    {"KP2", {scan::DOWN, false, Kind::KEYPAD, '2'}},
    {"KP3", {scan::PAGE_DOWN, false, Kind::KEYPAD, '3'}},
    {"KP4", {scan::LEFT, false, Kind::KEYPAD, '4'}},
    {"KP5", {scan::KEYPAD_CENTRE, false, Kind::KEYPAD, '5'}},
    {"KP6", {scan::RIGHT, false, Kind::KEYPAD, '6'}},
    {"KP7", {scan::HOME, false, Kind::KEYPAD, '7'}},
    {"KP8", {scan::UP, false, Kind::KEYPAD, '8'}},
    {"KP9", {scan::PAGE_UP, false, Kind::KEYPAD, '9'}},
    {"KP.", {scan::DEL, false, Kind::KEYPAD, '.'}},
    {"KP+", {scan::KEYPAD_PLUS, false, Kind::PLAIN, '+', '+'}},
    {"KP-", {scan::KEYPAD_MINUS, false, Kind::PLAIN, '-', '-'}},
    {"KP*", {scan::KEYPAD_ASTERISK, false, Kind::PLAIN, '*', '*'}},
    {"KP/", {scan::SLASH, true, Kind::PLAIN, '/', '/'}},
    {"KPEnter", {scan::ENTER, true, Kind::PLAIN}},
    {"NumLock", {scan::NUM_LOCK, false, Kind::NUM_LOCK_KEY}},
    {"CapsLock", {scan::CAPS_LOCK, false, Kind::CAPS_LOCK_KEY}},
    {"ScrollLock", {scan::SCROLL_LOCK, false, Kind::SCROLL_LOCK_KEY}},
    {"PrtSc", {scan::KEYPAD_ASTERISK, true, Kind::PLAIN}},
    {"Pause", {0, false, Kind::PAUSE}},
}};

// A single character is looked up in the layout only, so the names in NAMED_KEYS must be longer
// than one character. '?' is found as the shifted character of the slash key and comes back with
// needsShift set, while '/' gives the same key without it.
std::optional<KeySpec> findKey(std::string_view base) {
  if (base.size() == 1) {
    char c = base[0];
    for (uint8_t code = scan::DIGIT_1; code <= scan::SLASH; ++code) {
      const console::UsCharacters k = charKey(code);
      if (k.normal == 0) continue;
      Kind kind = console::isLetterKey(code) ? Kind::LETTER : Kind::PLAIN;
      if (c == k.normal) return KeySpec{code, false, kind, k.normal, k.shifted, false};
      if (c == k.shifted) return KeySpec{code, false, kind, k.normal, k.shifted, true};
    }
    return std::nullopt;
  }
  for (const NamedKey& k : NAMED_KEYS) {
    if (k.name == base) return k.spec;
  }
  return std::nullopt;
}

struct ParsedName {
  KeySpec spec;
  uint8_t modifiers = 0;  // SHIFT_LEFT | CTRL | ALT from the prefixes (and an upper-case name)
};

std::optional<ParsedName> parseName(std::string_view name) {
  ParsedName parsed;
  constexpr std::array<std::pair<std::string_view, uint8_t>, 3> PREFIXES{{
      {"Shift+", SHIFT_LEFT},
      {"Ctrl+", CTRL},
      {"Alt+", ALT},
  }};
  // Passes repeat until one strips nothing, which allows any order: "Alt+Shift+a" loses "Alt+" in
  // the first pass and "Shift+" in the second.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const auto& [prefix, bit] : PREFIXES) {
      // Something must remain after the prefix: "Shift++" is Shift with the '+' key, but "Shift+"
      // alone is left whole and then matches no key.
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
      return scan::LEFT_SHIFT;
    case CTRL:
      return scan::CTRL;
    default:
      return scan::ALT;
  }
}

uint16_t keyId(const KeySpec& spec) {
  if (spec.kind == Kind::PAUSE) return PAUSE_ID;
  return placeId({spec.scan, spec.e0});
}

// press goes through this order and release through its reverse, so the modifiers nest around the
// key: "Ctrl+Shift+a" gives Shift, Ctrl, A down, then A, Ctrl, Shift up.
constexpr std::array<uint8_t, 3> MODIFIER_ORDER{SHIFT_LEFT, CTRL, ALT};

}  // namespace

bool VirtualKeyboard::isKeyName(std::string_view name) {
  return parseName(name).has_value();
}

uint8_t VirtualKeyboard::shiftState() const {
  return static_cast<uint8_t>(modifiers_ | locks_);
}

void VirtualKeyboard::followShiftState(uint8_t shift) {
  locks_ = shift & (NUM_LOCK | CAPS_LOCK | SCROLL_LOCK);
  // The old modifiers are replaced, not merged, so one missing from shift is dropped unless a held
  // press added it; that one must stay set until its own release lifts it.
  modifiers_ = static_cast<uint8_t>((shift & (SHIFT | CTRL | ALT)) | addedModifiers());
}

uint8_t VirtualKeyboard::addedModifiers() const {
  uint8_t added = 0;
  for (const auto& [id, held] : held_) added |= held.addedModifiers;
  return added;
}

std::vector<KeyEvent> VirtualKeyboard::press(std::string_view name) {
  // Parsing comes before any change of state, so an unknown name throws with the keyboard as it
  // was.
  ParsedName parsed = parseOrThrow(name);
  const KeySpec& spec = parsed.spec;
  std::vector<KeyEvent> events;
  uint8_t added = 0;
  for (uint8_t bit : MODIFIER_ORDER) {
    // A modifier already down is neither pressed again nor counted in added, so this key's release
    // will leave it down.
    if ((parsed.modifiers & bit) && !(modifiers_ & bit)) {
      modifiers_ |= bit;
      added |= bit;
      events.push_back(KeyEvent{modifierScan(bit), false, false, shiftState(), 0});
    }
  }
  const uint16_t id = keyId(spec);
  // Must be read before held_[id] below creates the entry, or every press would look like a repeat
  // and no lock would toggle.
  const bool repeat = held_.contains(id);
  // Read after the prefixes were applied, so "Ctrl+Pause" and Pause pressed while Ctrl is held
  // take the same branch.
  const bool ctrl = (modifiers_ & CTRL) != 0;
  const bool shift = (modifiers_ & SHIFT) != 0;
  switch (spec.kind) {
    case Kind::PAUSE:
      if (ctrl) {
        // Ctrl+Pause is Break: E0 46 and its release, all at the press.
        events.push_back(KeyEvent{scan::SCROLL_LOCK, true, false, shiftState(), 0});
        events.push_back(KeyEvent{scan::SCROLL_LOCK, true, true, shiftState(), 0});
      } else {
        // E1 1D 45 E1 9D C5, all at the press: Ctrl and NumLock down and up again.
        uint8_t withCtrl = static_cast<uint8_t>(shiftState() | CTRL);
        events.push_back(KeyEvent{scan::CTRL, false, false, withCtrl, 0});
        events.push_back(KeyEvent{scan::NUM_LOCK, false, false, withCtrl, 0});
        events.push_back(KeyEvent{scan::CTRL, false, true, shiftState(), 0});
        events.push_back(KeyEvent{scan::NUM_LOCK, false, true, shiftState(), 0});
      }
      break;
    case Kind::NUM_LOCK_KEY:
      // The lock flips before the event is built, so the event already carries the new state. With
      // NumLock off, a first press turns it on and a second press without a release leaves it on.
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
      // Shift and CapsLock cancel out: either one alone gives 'A', both together give 'a'.
      bool upper = shift != ((locks_ & CAPS_LOCK) != 0);
      char c = upper ? spec.shifted : spec.normal;
      events.push_back(KeyEvent{spec.scan, false, false, shiftState(), static_cast<uint8_t>(c)});
      break;
    }
    case Kind::KEYPAD: {
      // With NumLock on, KP7 gives '7', and Shift with it gives 0; with NumLock off it is the
      // other way round.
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
  // The bits are merged, not assigned: a repeated press of "A" finds Shift already down and adds
  // nothing, and assigning that would lose the first press's Shift, which release could then not
  // lift. Pause gets an entry too, so that its prefix modifiers come up with it.
  held_[id].addedModifiers |= added;
  return events;
}

std::vector<KeyEvent> VirtualKeyboard::release(std::string_view name) {
  ParsedName parsed = parseOrThrow(name);
  const KeySpec& spec = parsed.spec;
  std::vector<KeyEvent> events;
  // The Pause key sends nothing when it comes up.
  if (spec.kind != Kind::PAUSE) {
    // Sent before the modifiers are lifted, so the key's release still carries their bits. It is
    // sent even when the key is not in held_.
    events.push_back(KeyEvent{spec.scan, spec.e0, true, shiftState(), 0});
  }
  uint8_t added = 0;
  // The entry is found by place, not by name, so releasing "a" also lifts the Shift that pressing
  // "A" added.
  if (auto it = held_.find(keyId(spec)); it != held_.end()) {
    added = it->second.addedModifiers;
    held_.erase(it);
  }
  for (auto it = MODIFIER_ORDER.rbegin(); it != MODIFIER_ORDER.rend(); ++it) {
    uint8_t bit = *it;
    if (added & bit) {
      // The bit is cleared first because the event must show the state after it.
      modifiers_ &= static_cast<uint8_t>(~bit);
      events.push_back(KeyEvent{modifierScan(bit), false, true, shiftState(), 0});
    }
  }
  return events;
}

std::string VirtualKeyboard::nameOfPlace(PcKey place) {
  // An E0 place skips the main block: the slash code gives "/" without the prefix and "KP/" with
  // it.
  if (const char normal = place.e0 ? 0 : charKey(place.scanCode).normal) {
    return std::string(1, normal);
  }
  for (const NamedKey& k : NAMED_KEYS) {
    // Pause is passed over because its table entry holds scan code 0, which is not its place.
    if (k.spec.kind != Kind::PAUSE && k.spec.scan == place.scanCode && k.spec.e0 == place.e0) {
      return std::string(k.name);
    }
  }
  return "";
}

bool VirtualKeyboard::placeOfName(std::string_view name, PcKey& place) {
  std::optional<KeySpec> spec = findKey(name);
  // "a" and "KP7" name a place, but "A" does not, as it also stands for Shift. On false, place is
  // left unchanged.
  if (!spec || spec->needsShift || spec->kind == Kind::PAUSE) return false;
  place = PcKey{spec->scan, spec->e0};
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
  // Bytes above 127 fail this test whether char is signed or not. A shifted character such as '!'
  // is returned as it is, and press adds the Shift.
  if (c > ' ' && c < 127) return std::string(1, c);
  return "";
}

}  // namespace zept::host
