// The virtual keyboard: key names, the PC key events they make, lock state, and what the
// console's keyboard reads from them.
#include "host/input/virtual_keyboard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "support/console_fixture.h"

namespace zept::host {
namespace {

using console::ALT;
using console::CAPS_LOCK;
using console::CTRL;
using console::KeyEvent;
using console::NUM_LOCK;
using console::SHIFT_LEFT;

// scan, e0, release, shift, character
std::vector<KeyEvent> events(std::initializer_list<KeyEvent> list) {
  // Gives the nested braces of the tables a type, and copies the elements, as the list's own
  // storage does not outlive the call.
  return list;
}

// The lengths are compared first, so the index is valid in both lists. Order counts: the same
// events in another order are a difference.
bool same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].scanCode != b[i].scanCode || a[i].e0 != b[i].e0 || a[i].release != b[i].release ||
        a[i].shift != b[i].shift || a[i].character != b[i].character) {
      return false;
    }
  }
  return true;
}

std::string describe(const std::vector<KeyEvent>& list) {
  std::string s;
  char buffer[48];
  for (const KeyEvent& e : list) {
    // A plain press of a, {0x1E, false, false, 0, 'a'}, prints as "[1E s00 c61] "; E0 and up
    // appear only when their flags are set.
    std::snprintf(buffer, sizeof buffer, "[%s%02X%s s%02X c%02X] ", e.e0 ? "E0 " : "", e.scanCode,
                  e.release ? " up" : "", e.shift, e.character);
    s += buffer;
  }
  return s;
}

// Names are case-sensitive, so F1 is a name and f1 is not. Modifiers stand before the key in free
// order, and exactly one key must follow them: "Ctrl++" is Ctrl with the plus key, while "Ctrl+"
// and "Ctrl" lack a key.
TEST(VirtualKeyboard, KeyNames) {
  for (const char* name : {"a",           "z",          "A",
                           "0",           "9",          "?",
                           "!",           "+",          "\"",
                           "~",           "Space",      "Enter",
                           "Esc",         "Tab",        "Backspace",
                           "F1",          "F12",        "Up",
                           "Down",        "Left",       "Right",
                           "Home",        "End",        "PgUp",
                           "PgDn",        "Ins",        "Del",
                           "KP0",         "KP9",        "KP.",
                           "KP+",         "KP-",        "KP*",
                           "KP/",         "KPEnter",    "NumLock",
                           "CapsLock",    "ScrollLock", "PrtSc",
                           "Pause",       "Shift+F5",   "Ctrl+Alt+Del",
                           "Alt+Shift+x", "Ctrl++",     "Shift+Ctrl+Alt+KPEnter"}) {
    EXPECT_TRUE(VirtualKeyboard::isKeyName(name)) << name;
  }
  for (const char* name : {"", " ", "F0", "F13", "f1", "space", "KP10", "Ctrl+", "Ctrl", "Shift+",
                           "Ctrl+Foo", "ab", "\t", "\x80", "Enter+Ctrl"}) {
    EXPECT_FALSE(VirtualKeyboard::isKeyName(name)) << name;
  }
  VirtualKeyboard keyboard;
  // An unknown name throws instead of giving an empty list, so names from outside need isKeyName
  // first.
  EXPECT_THROW(keyboard.press("Nope"), std::invalid_argument);
}

// Modifiers go down before the key and come up after it, in reverse order. The shift field is the
// state after the event: Shift's own press already has SHIFT_LEFT set, and its release has 0.
// Releases carry no character.
TEST(VirtualKeyboard, EventsOfEachKindOfKey) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> press, release;
  };
  // Some keys share a scan code and differ only in e0, such as Up and KP8, both 0x48. Pause sends
  // its downs and ups at the press, so its release gives nothing. Ctrl+Pause also finishes the key
  // itself at the press and leaves only Ctrl to come up.
  const Case cases[] = {
      {"a", events({{0x1E, false, false, 0, 'a'}}), events({{0x1E, false, true, 0, 0}})},
      {"A", events({{0x2A, false, false, SHIFT_LEFT, 0}, {0x1E, false, false, SHIFT_LEFT, 'A'}}),
       events({{0x1E, false, true, SHIFT_LEFT, 0}, {0x2A, false, true, 0, 0}})},
      {"?", events({{0x2A, false, false, SHIFT_LEFT, 0}, {0x35, false, false, SHIFT_LEFT, '?'}}),
       events({{0x35, false, true, SHIFT_LEFT, 0}, {0x2A, false, true, 0, 0}})},
      {"Ctrl+Alt+Del",
       events({{0x1D, false, false, CTRL, 0},
               {0x38, false, false, CTRL | ALT, 0},
               {0x53, true, false, CTRL | ALT, 0}}),
       events({{0x53, true, true, CTRL | ALT, 0},
               {0x38, false, true, CTRL, 0},
               {0x1D, false, true, 0, 0}})},
      {"Ctrl+c", events({{0x1D, false, false, CTRL, 0}, {0x2E, false, false, CTRL, 'c'}}),
       events({{0x2E, false, true, CTRL, 0}, {0x1D, false, true, 0, 0}})},
      {"F11", events({{0x57, false, false, 0, 0}}), events({{0x57, false, true, 0, 0}})},
      {"Up", events({{0x48, true, false, 0, 0}}), events({{0x48, true, true, 0, 0}})},
      {"KP8", events({{0x48, false, false, 0, 0}}), events({{0x48, false, true, 0, 0}})},
      {"KP/", events({{0x35, true, false, 0, '/'}}), events({{0x35, true, true, 0, 0}})},
      {"KPEnter", events({{0x1C, true, false, 0, 0}}), events({{0x1C, true, true, 0, 0}})},
      {"KP*", events({{0x37, false, false, 0, '*'}}), events({{0x37, false, true, 0, 0}})},
      {"PrtSc", events({{0x37, true, false, 0, 0}}), events({{0x37, true, true, 0, 0}})},
      {"Space", events({{0x39, false, false, 0, ' '}}), events({{0x39, false, true, 0, 0}})},
      {"Pause",
       events({{0x1D, false, false, CTRL, 0},
               {0x45, false, false, CTRL, 0},
               {0x1D, false, true, 0, 0},
               {0x45, false, true, 0, 0}}),
       events({})},
      {"Ctrl+Pause",
       events({{0x1D, false, false, CTRL, 0},
               {0x46, true, false, CTRL, 0},
               {0x46, true, true, CTRL, 0}}),
       events({{0x1D, false, true, 0, 0}})},
  };
  for (const Case& c : cases) {
    // A new keyboard for each case, so that no held key or modifier reaches the next one.
    VirtualKeyboard keyboard;
    std::vector<KeyEvent> pressed = keyboard.press(c.name);
    EXPECT_TRUE(same(pressed, c.press)) << c.name << ": " << describe(pressed);
    std::vector<KeyEvent> released = keyboard.release(c.name);
    EXPECT_TRUE(same(released, c.release)) << c.name << ": " << describe(released);
    // No case here touches a lock key, so with all modifiers up the state must be back to 0.
    EXPECT_EQ(keyboard.shiftState(), 0) << c.name;
  }
}

TEST(VirtualKeyboard, LocksToggleOnPressesThatAreNoRepeat) {
  VirtualKeyboard keyboard;
  auto lastCharacter = [&keyboard](const char* name) {
    // The key's own event is the last one, after any modifiers, so back() is the one that carries
    // the character.
    uint8_t c = keyboard.press(name).back().character;
    // Without this release a later press of the same name would count as a repeat, and a lock key
    // would not toggle.
    keyboard.release(name);
    return c;
  };
  EXPECT_EQ(lastCharacter("KP8"), 0);
  // The first press turns NumLock on. The second comes with no release between, so it must leave
  // the lock on instead of turning it off again.
  EXPECT_EQ(keyboard.press("NumLock").back().shift, NUM_LOCK);
  EXPECT_EQ(keyboard.press("NumLock").back().shift, NUM_LOCK);  // auto-repeat
  keyboard.release("NumLock");
  EXPECT_EQ(lastCharacter("KP8"), '8');
  EXPECT_EQ(lastCharacter("KP."), '.');
  EXPECT_EQ(lastCharacter("Shift+KP8"), 0);  // Shift inverts NumLock
  EXPECT_EQ(lastCharacter("Up"), 0);
  keyboard.press("Ctrl+NumLock");  // the pause: no toggle
  keyboard.release("Ctrl+NumLock");
  EXPECT_EQ(keyboard.shiftState(), NUM_LOCK);
  lastCharacter("CapsLock");
  EXPECT_EQ(keyboard.shiftState(), NUM_LOCK | CAPS_LOCK);
  // CapsLock inverts the case of letters alone. The name "A" brings its own Shift, which cancels
  // the lock and gives 'a', while '1' and '!' stay as they are.
  EXPECT_EQ(lastCharacter("a"), 'A');
  EXPECT_EQ(lastCharacter("A"), 'a');
  EXPECT_EQ(lastCharacter("1"), '1');
  EXPECT_EQ(lastCharacter("!"), '!');
  // A second full tap turns NumLock off and must not disturb CapsLock.
  lastCharacter("NumLock");
  EXPECT_EQ(keyboard.shiftState(), CAPS_LOCK);
}

// Ctrl belongs to the press that brought it down, here Ctrl+a. Releasing Ctrl+b therefore sends
// only the up of b and leaves Ctrl held; releasing Ctrl+a sends the up of a and then of Ctrl.
TEST(VirtualKeyboard, HeldModifiersAreSharedAndReleasedByTheKeyThatPressedThem) {
  VirtualKeyboard keyboard;
  EXPECT_EQ(keyboard.press("Ctrl+a").size(), 2u);
  EXPECT_EQ(keyboard.press("Ctrl+b").size(), 1u);  // Ctrl is down already
  EXPECT_EQ(keyboard.release("Ctrl+b").size(), 1u);
  EXPECT_EQ(keyboard.shiftState(), CTRL);
  EXPECT_EQ(keyboard.release("Ctrl+a").size(), 2u);
  EXPECT_EQ(keyboard.shiftState(), 0);
}

TEST(VirtualKeyboard, EveryPrintableCharacterHasAKeyThatTypesIt) {
  EXPECT_EQ(VirtualKeyboard::keyNameForCharacter('\n'), "Enter");
  EXPECT_EQ(VirtualKeyboard::keyNameForCharacter('\t'), "Tab");
  EXPECT_EQ(VirtualKeyboard::keyNameForCharacter(' '), "Space");
  // Characters that no key name stands for give an empty name, which isKeyName rejects, so a
  // caller can detect them before press would throw.
  EXPECT_EQ(VirtualKeyboard::keyNameForCharacter('\x01'), "");
  EXPECT_EQ(VirtualKeyboard::keyNameForCharacter('\x7f'), "");
  // Runs from '!' to '~', the printable ASCII characters after the space, which is checked above.
  for (int c = 33; c < 127; ++c) {
    std::string name = VirtualKeyboard::keyNameForCharacter(static_cast<char>(c));
    ASSERT_TRUE(VirtualKeyboard::isKeyName(name)) << c;
    // The key is not released here, so a shared keyboard would carry the Shift of '!' over to the
    // next characters.
    VirtualKeyboard keyboard;
    EXPECT_EQ(keyboard.press(name).back().character, c) << name;
  }
}

// Joins the two halves: events made by the virtual keyboard go straight into the console's
// keyboard. keys lives for a whole test, so lock states carry over from one tap to the next.
class VirtualKeyboardConsoleTest : public test::ConsoleTest {
 protected:
  void tap(const std::string& name) {
    for (const KeyEvent& e : keys.press(name)) console.keyboard.keyEvent(e);
    for (const KeyEvent& e : keys.release(name)) console.keyboard.keyEvent(e);
  }
  std::string readAll() {
    std::string s;
    // An empty string means that no key is waiting. A key without a character comes as two
    // characters, the first of them zero, and appending std::strings keeps that zero.
    for (std::string k = console.keyboard.readKey(); !k.empty(); k = console.keyboard.readKey()) {
      s += k;
    }
    return s;
  }
  VirtualKeyboard keys;
};

TEST_F(VirtualKeyboardConsoleTest, TypedTextReadsBackThroughReadKey) {
  const std::string text = "Hi, \"zept\" 42?\n";
  std::string read;
  for (char c : text) {
    tap(VirtualKeyboard::keyNameForCharacter(c));
    // Read after each tap, so at most one key waits and the result does not depend on how many the
    // console can hold.
    read += readAll();
  }
  EXPECT_EQ(read, "Hi, \"zept\" 42?\r");
  tap("Ctrl+c");
  tap("Alt+x");
  tap("F11");
  tap("Up");
  tap("KP8");
  tap("Ctrl+Home");
  // The length is given because the text holds zeros that would otherwise end it: one byte for
  // Ctrl+c and two for each of the five other keys make 11. With NumLock off, Up and KP8 read the
  // same.
  EXPECT_EQ(readAll(), std::string("\x03\0\x2d\0\x85\0\x48\0\x48\0\x77", 11));
}

TEST_F(VirtualKeyboardConsoleTest, PauseKeyPausesAndCtrlPauseBreaks) {
  tap("Pause");
  EXPECT_TRUE(console.keyboard.paused());
  // This key leaves the pause in place; the a that follows ends it and is swallowed, so nothing is
  // left to read.
  tap("Shift+Ins");
  EXPECT_TRUE(console.keyboard.paused());
  tap("a");
  EXPECT_FALSE(console.keyboard.paused());
  EXPECT_EQ(readAll(), "");
  tap("b");
  tap("Ctrl+Pause");
  // The break comes after the b typed before it, so it neither overtakes nor clears the keys that
  // wait.
  EXPECT_EQ(console.keyboard.takeKey()->character, 'b');
  std::optional<console::BufferedKey> key = console.keyboard.takeKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->scanCode, console::key_code::BREAK);
  EXPECT_EQ(key->character, 0);
}

// Both traps are on from the start, yet Up and Left pass through and are the four bytes read at
// the end. The keypad's 8 and 4 are caught and leave nothing to read, the 4 even with NumLock on.
TEST_F(VirtualKeyboardConsoleTest, SeparateCursorBlockIsNoTrapKeyButTheKeypadIs) {
  console.keyboard.enableKeyTrap(11, console::Where::current());
  console.keyboard.enableKeyTrap(12, console::Where::current());
  tap("Up");
  tap("Left");
  tap("KP8");
  tap("NumLock");
  tap("KP4");
  EXPECT_TRUE(console.keyboard.traps().trap(11).caught);
  EXPECT_TRUE(console.keyboard.traps().trap(12).caught);
  EXPECT_EQ(readAll(), std::string("\0\x48\0\x4b", 4));
}

}  // namespace
}  // namespace zept::host
