/*
 * Checks how a browser's key events become PC key events and what the console then makes of them.
 * The first tests feed single KeyInputs to pcKeyForCode or a KeyTranslator and compare scan code,
 * E0 flag, shift state and character. A KeyTranslator remembers the keys that are down, so the
 * order of calls counts: modifiers must be sent before the key they act on, and a release needs
 * its press. The last tests turn whole strokes into events with typed, send them to a console and
 * compare the keys or the line it reads.
 */
#include "host/web/key_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/console_fixture.h"

namespace zept::host::web {
namespace {

using console::KeyEvent;

// An event as one readable line, so that a difference shows what differs.
std::string text(const KeyEvent& e) {
  // The release of the key with code 1E and nothing held prints as "1E up shift=00 char=00".
  char line[64];
  std::snprintf(line, sizeof line, "%s%02X %s shift=%02X char=%02X", e.e0 ? "E0 " : "", e.scanCode,
                e.release ? "up" : "down", e.shift, e.character);
  return line;
}

// A typed value of 0 means that the key gives no character. pressed and the lock and AltGraph
// flags stay at their defaults, and a test that needs others sets them on the result.
KeyInput press(std::string_view code, uint32_t typed = 0) {
  KeyInput input;
  input.code = code;
  input.typed = typed;
  return input;
}

KeyInput release(std::string_view code) {
  KeyInput input;
  input.code = code;
  input.pressed = false;
  return input;
}

// The code names a place on the keyboard, not a letter. The E0 flag separates keys that share a
// number: Numpad7 is 47 and Home is E0 47, Enter is 1C and NumpadEnter is E0 1C.
TEST(WebKeyMapping, PlacesBecomeSetOneCodes) {
  struct Case {
    std::string_view code;
    uint8_t scanCode;
    bool e0;
  };
  const Case cases[] = {
      {"Escape", 0x01, false},
      {"Digit1", 0x02, false},
      {"Digit0", 0x0B, false},
      {"KeyQ", 0x10, false},
      {"Enter", 0x1C, false},
      {"KeyA", 0x1E, false},
      {"KeyZ", 0x2C, false},
      {"Slash", 0x35, false},
      {"Space", 0x39, false},
      {"F1", 0x3B, false},
      {"F4", 0x3E, false},
      {"F5", 0x3F, false},
      {"F10", 0x44, false},
      {"F11", 0x57, false},
      {"F12", 0x58, false},
      {"NumLock", 0x45, false},
      {"Numpad7", 0x47, false},
      {"Numpad0", 0x52, false},
      {"NumpadDecimal", 0x53, false},
      {"NumpadMultiply", 0x37, false},
      {"IntlBackslash", 0x56, false},
      {"NumpadEnter", 0x1C, true},
      {"NumpadDivide", 0x35, true},
      {"ControlRight", 0x1D, true},
      {"AltRight", 0x38, true},
      {"PrintScreen", 0x37, true},
      {"Home", 0x47, true},
      {"ArrowUp", 0x48, true},
      {"ArrowLeft", 0x4B, true},
      {"ArrowRight", 0x4D, true},
      {"ArrowDown", 0x50, true},
      {"PageDown", 0x51, true},
      {"Delete", 0x53, true},
  };
  for (const Case& c : cases) {
    auto key = pcKeyForCode(c.code);
    // Must stop the test here, since the next line reads the value.
    ASSERT_TRUE(key.has_value()) << c.code;
    EXPECT_EQ(*key, (PcKey{c.scanCode, c.e0})) << c.code;
  }
  // Places without a PC key, and an empty code, give no value rather than a made-up scan code.
  for (std::string_view other : {"MetaLeft", "ContextMenu", "AudioVolumeUp", "IntlRo", ""}) {
    EXPECT_FALSE(pcKeyForCode(other).has_value()) << other;
  }
}

TEST(WebKeyMapping, PressAndReleaseCarryTheShiftStateAfterTheEvent) {
  KeyTranslator keys;
  auto shift = keys.translate(press("ShiftLeft"));
  ASSERT_TRUE(shift);
  // Shift's own press already shows itself as held, and its release further down shows 0.
  EXPECT_EQ(shift->shift, console::SHIFT_LEFT);
  auto a = keys.translate(press("KeyA", 'A'));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scanCode, 0x1E);
  EXPECT_FALSE(a->release);
  EXPECT_EQ(a->shift, console::SHIFT_LEFT);
  EXPECT_EQ(a->character, 'A');
  auto upA = keys.translate(release("KeyA"));
  ASSERT_TRUE(upA);
  EXPECT_TRUE(upA->release);
  // The press carried 'A', but a release has no character.
  EXPECT_EQ(upA->character, 0);
  auto upShift = keys.translate(release("ShiftLeft"));
  ASSERT_TRUE(upShift);
  EXPECT_EQ(upShift->shift, 0);
  // A release never seen pressed, and a key the keyboard lacks, give nothing.
  EXPECT_FALSE(keys.translate(release("KeyB")));
  // A caller must expect translate to return nothing and then send nothing.
  EXPECT_FALSE(keys.translate(press("MetaLeft")));
}

// A key event carries what the layout types, with Shift and CapsLock, whatever Ctrl and Alt
// say; keys that type no printable character carry 0 (the console gives Enter its 13).
TEST(WebKeyMapping, CharactersAreTheLayoutsWhateverCtrlAndAltSay) {
  struct Case {
    std::vector<std::string_view> held;  // pressed first, in order
    std::string_view code;
    uint32_t typed;
    bool numLock;
    uint8_t character;
  };
  // The browser's character is used only if the code page has it: 0xF6 becomes 0x94, while 0x20AC
  // and 0x0441 give 0. Numpad7 types nothing by itself here, so its digit comes from the lock and
  // Shift: '7' if exactly one of them is on, 0 if both or neither are.
  const Case cases[] = {
      {{}, "KeyY", 'y', false, 'y'},
      {{}, "Digit1", '1', false, '1'},
      {{"ShiftLeft"}, "Digit1", '!', false, '!'},
      {{}, "KeyY", 'z', false, 'z'},         // a German layout's letter at Y's place
      {{}, "Semicolon", 0xF6, false, 0x94},  // o with diaeresis in the code page
      {{}, "KeyQ", 0x20AC, false, 0},        // the euro sign: not in the code page
      {{}, "Enter", 0, false, 0},
      {{"ControlLeft"}, "Enter", 0, false, 0},
      {{}, "Escape", 0, false, 0},
      {{}, "Backspace", 0, false, 0},
      {{"ControlLeft"}, "Backspace", 0, false, 0},
      {{}, "Tab", 0, false, 0},
      {{"ShiftLeft"}, "Tab", 0, false, 0},
      {{}, "Space", ' ', false, ' '},
      {{"ControlLeft"}, "KeyC", 'c', false, 'c'},
      {{"ControlLeft", "ShiftLeft"}, "KeyC", 'C', false, 'C'},
      {{"ControlLeft"}, "KeyC", 0x0441, false, 0},  // a Cyrillic letter: not in the code page
      {{"ControlLeft"}, "BracketLeft", '[', false, '['},
      {{"AltLeft"}, "KeyX", 'x', false, 'x'},
      {{"AltRight"}, "KeyX", 'x', false, 'x'},  // a right Alt that is an Alt
      {{}, "F1", 0, false, 0},
      {{}, "ArrowUp", 0, false, 0},
      {{}, "Numpad7", 0, true, '7'},
      {{}, "Numpad7", 0, false, 0},
      {{"ShiftLeft"}, "Numpad7", 0, true, 0},
      {{"ShiftLeft"}, "Numpad7", 0, false, '7'},
      {{}, "NumpadDecimal", ',', true, ','},  // a layout's decimal comma
      {{}, "NumpadAdd", '+', false, '+'},
      {{}, "NumpadDivide", '/', false, '/'},
  };
  for (const Case& c : cases) {
    KeyTranslator keys;
    // The results are dropped; these presses only set the modifiers that the translator remembers.
    // It is new for each case, as the held keys are never released.
    for (std::string_view held : c.held) keys.translate(press(held));
    KeyInput input = press(c.code, c.typed);
    // The lock state travels with each input, so setting it on the tested key is enough and no
    // NumLock press is needed.
    input.numLock = c.numLock;
    auto event = keys.translate(input);
    ASSERT_TRUE(event) << c.code;
    EXPECT_EQ(event->character, c.character) << c.code << " typing " << c.typed;
  }
}

// With altGraph set, the right Alt must not show as Alt, or the console would take AltGr+Q for
// Alt+Q instead of '@'. The flag is given only at AltRight's press, and the Q after it still has
// no Alt bit, so the translator remembers how the key went down. Without the flag AltRight is a
// plain Alt.
TEST(WebKeyMapping, AltGraphIsTheLayoutsShiftNotAnAlt) {
  KeyTranslator keys;
  KeyInput altGr = press("AltRight");
  altGr.altGraph = true;
  auto down = keys.translate(altGr);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->shift & console::ALT, 0);
  auto at = keys.translate(press("KeyQ", '@'));  // AltGr+Q on a German layout
  ASSERT_TRUE(at);
  EXPECT_EQ(at->shift & console::ALT, 0);
  EXPECT_EQ(at->character, '@');
}

// The translator copies the locks and does not toggle them itself: NumLock shows in the event
// though its key was never pressed.
TEST(WebKeyMapping, LocksComeFromTheBrowsersState) {
  KeyTranslator keys;
  KeyInput caps = press("CapsLock");
  caps.capsLock = true;
  caps.numLock = true;
  auto event = keys.translate(caps);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->shift, console::CAPS_LOCK | console::NUM_LOCK);
}

TEST(WebKeyMapping, RepeatsPauseBreakAndSysRq) {
  KeyTranslator keys;
  // Auto-repeat: further presses of the held key, with the code of the first.
  ASSERT_TRUE(keys.translate(press("F5")));
  // A second press with no release between is passed on as another press, not dropped.
  auto repeated = keys.translate(press("F5"));
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->scanCode, 0x3F);
  EXPECT_FALSE(repeated->release);
  // Pause held, then Ctrl: its repeats stay Pause, not Break.
  KeyTranslator held;
  ASSERT_TRUE(held.translate(press("Pause")));
  held.translate(press("ControlLeft"));
  // What a key stands for is settled at its first press, so a Ctrl that comes later changes the
  // shift state but not the code 45.
  auto pauseAgain = held.translate(press("Pause"));
  ASSERT_TRUE(pauseAgain);
  EXPECT_EQ(text(*pauseAgain), text(KeyEvent{0x45, false, false, console::CTRL, 0}));

  // Pause is Ctrl with NumLock; with Ctrl held it is Break (E0 46), released as pressed.
  KeyTranslator pause;
  auto p = pause.translate(press("Pause"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scanCode, 0x45);
  EXPECT_FALSE(p->e0);
  // The Ctrl bit is there though no Ctrl key was pressed, because the Pause key brings its own.
  EXPECT_EQ(p->shift & console::CTRL, console::CTRL);
  KeyTranslator brk;
  brk.translate(press("ControlLeft"));
  auto b = brk.translate(press("Pause"));
  ASSERT_TRUE(b);
  EXPECT_EQ(text(*b), text(KeyEvent{0x46, true, false, console::CTRL, 0}));
  // Ctrl goes up first on purpose. Judged by the modifiers of that moment, Pause would now release
  // as 45; it must release as E0 46, the code it was pressed with.
  brk.translate(release("ControlLeft"));
  auto bUp = brk.translate(release("Pause"));
  ASSERT_TRUE(bUp);
  EXPECT_EQ(bUp->scanCode, 0x46);
  EXPECT_TRUE(bUp->e0);

  KeyTranslator sysRq;
  sysRq.translate(press("AltLeft"));
  // With Alt held the key is 54 without E0, not the E0 37 it gives alone.
  auto s = sysRq.translate(press("PrintScreen"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->scanCode, 0x54);
  EXPECT_FALSE(s->e0);
}

// Ordinary keys go first, so their releases still show Shift as held, and Shift's own release
// comes last with state 0. Afterwards nothing is held: a second call gives an empty list, and a
// late release of F4 is ignored.
TEST(WebKeyMapping, ReleaseAllLetsGoOfOrdinaryKeysThenModifiers) {
  KeyTranslator keys;
  keys.translate(press("ShiftLeft"));
  keys.translate(press("F4"));
  keys.translate(press("ArrowLeft"));
  auto releases = keys.releaseAll();
  ASSERT_EQ(releases.size(), 3u);
  EXPECT_EQ(text(releases[0]), text(KeyEvent{0x3E, false, true, console::SHIFT_LEFT, 0}));
  EXPECT_EQ(text(releases[1]), text(KeyEvent{0x4B, true, true, console::SHIFT_LEFT, 0}));
  EXPECT_EQ(text(releases[2]), text(KeyEvent{0x2A, false, true, 0, 0}));
  EXPECT_TRUE(keys.releaseAll().empty());
  EXPECT_FALSE(keys.translate(release("F4")));  // already let go
}

// One key pressed and released with modifiers held around it, and what the browser says it
// types (KeyboardEvent.key: the layout's character, Ctrl or no Ctrl).
struct Stroke {
  // Pressed in this order before the key, and released in the same order after it.
  std::vector<std::string_view> held;
  std::string_view code;
  uint32_t typed;
};

// Plays the strokes through a single translator and collects the events. The stroke of ShiftLeft
// with KeyQ typing 'A' gives four: Shift down, key down with 'A', key up, Shift up.
std::vector<KeyEvent> typed(const std::vector<Stroke>& strokes, bool capsLock = false) {
  KeyTranslator keys;
  std::vector<KeyEvent> events;
  auto send = [&](KeyInput input) {
    // Set on each input, releases too, because the translator takes the locks from what it is
    // given.
    input.capsLock = capsLock;
    if (auto event = keys.translate(input)) events.push_back(*event);
  };
  for (const Stroke& stroke : strokes) {
    for (std::string_view held : stroke.held) send(press(held));
    send(press(stroke.code, stroke.typed));
    send(release(stroke.code));
    for (std::string_view held : stroke.held) send(release(held));
  }
  return events;
}

// The page's keys as the console reads them: Ctrl follows the letter the layout types.
TEST(WebKeyMapping, TheConsoleReadsTheLayoutsKeys) {
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    bool capsLock;
    std::vector<std::string> keys;  // what readKey gives
  };
  const Case cases[] = {
      {"AZERTY: A, Shift+A", {{{}, "KeyQ", 'a'}, {{"ShiftLeft"}, "KeyQ", 'A'}}, false, {"a", "A"}},
      {"AZERTY: CapsLock A, CapsLock Shift+A",
       {{{}, "KeyQ", 'A'}, {{"ShiftLeft"}, "KeyQ", 'a'}},
       true,
       {"A", "a"}},
      {"AZERTY: Ctrl+A, Ctrl+Q, Ctrl+Shift+A, Ctrl+M",
       {{{"ControlLeft"}, "KeyQ", 'a'},
        {{"ControlLeft"}, "KeyA", 'q'},
        {{"ControlLeft", "ShiftLeft"}, "KeyQ", 'A'},
        {{"ControlRight"}, "Semicolon", 'm'}},
       false,
       {"\x01", "\x11", "\x01", "\r"}},
      {"AZERTY: Alt+A gives its place's code",
       {{{"AltLeft"}, "KeyQ", 'a'}},
       false,
       {test::zeroAnd(0x10)}},
      {"German: Y, Z, Ctrl+Z",
       {{{}, "KeyZ", 'y'}, {{}, "KeyY", 'z'}, {{"ControlLeft"}, "KeyY", 'z'}},
       false,
       {"y", "z", "\x1a"}},
      {"Cyrillic: Ctrl with the letter at C's place",
       {{{"ControlLeft"}, "KeyC", 0x0441}},
       false,
       {"\x03"}},
      {"Enter, Ctrl+Enter, Esc, Backspace, Ctrl+Backspace, Tab, Shift+Tab, Space",
       {{{}, "Enter", 0},
        {{"ControlLeft"}, "Enter", 0},
        {{}, "Escape", 0},
        {{}, "Backspace", 0},
        {{"ControlLeft"}, "Backspace", 0},
        {{}, "Tab", 0},
        {{"ShiftLeft"}, "Tab", 0},
        {{}, "Space", ' '}},
       false,
       {"\r", "\n", "\x1b", "\b", "\x7f", "\t", test::zeroAnd(0x0F), " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new console for each case, so that keys left unread by a failed case can't reach the next.
    test::KeyedConsole console;
    console.send(typed(c.strokes, c.capsLock));
    EXPECT_EQ(console.readKeys(), c.keys);
  }
}

// Ctrl+M gives the same character as Enter, so it must end the line just as Enter does, though it
// is typed at the Semicolon place. Ctrl+C breaks the input instead of ending it, and a line with
// no ending key stays open.
TEST(WebKeyMapping, TheLineInputEndsAtTheLayoutsCtrlMAndBreaksAtItsCtrlC) {
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;  // on AZERTY
    // What readLine reports: "line: " with the text, "break", or "open" while the input still
    // waits.
    std::string end;
  };
  const Case cases[] = {
      {"y, Enter", {{{}, "KeyY", 'y'}, {{}, "Enter", 0}}, "line: y"},
      {"y, Ctrl+M", {{{}, "KeyY", 'y'}, {{"ControlLeft"}, "Semicolon", 'm'}}, "line: y"},
      {"y, Ctrl+C", {{{}, "KeyY", 'y'}, {{"ControlLeft"}, "KeyC", 'c'}}, "break"},
      {"y alone", {{{}, "KeyY", 'y'}}, "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::KeyedConsole console;
    console.send(typed(c.strokes));
    EXPECT_EQ(console.readLine(), c.end);
  }
}

}  // namespace
}  // namespace zept::host::web
