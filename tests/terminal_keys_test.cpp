// The terminal's keys: the bytes terminals send, decoded to key names, and the key names
// turned into the PC key events the console receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_keyboard.h"
#include "support/console_fixture.h"

namespace zept::host::terminal {
namespace {

using Action = TerminalKey::Action;

// The key names decoded from bytes, with the wait for more bytes over at the end.
std::vector<std::string> namesOf(const std::string& bytes, KeyDecoder decoder = KeyDecoder()) {
  std::vector<TerminalInput> inputs;
  decoder.feed(bytes, inputs);
  decoder.flush(inputs);
  std::vector<std::string> names;
  for (const TerminalInput& input : inputs) {
    if (!input.isKey) continue;
    std::string name = input.key.name;
    if (input.key.action == Action::REPEAT) name += " (repeat)";
    if (input.key.action == Action::RELEASE) name += " (release)";
    names.push_back(name);
  }
  return names;
}

using Names = std::vector<std::string>;

TEST(TerminalKeyDecoder, BytesAndSequencesOfTheXtermKind) {
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
  };
  const Case cases[] = {
      {"letters and digits", "aZ5 ", {"a", "Z", "5", "Space"}},
      {"Enter Tab Backspace", "\r\t\x7f\x08", {"Enter", "Tab", "Backspace", "Backspace"}},
      {"Ctrl with letters", std::string("\x03\x01\x1a", 3), {"Ctrl+c", "Ctrl+a", "Ctrl+z"}},
      {"Ctrl+Space", std::string(1, '\0'), {"Ctrl+Space"}},
      {"Alt as Escape in front", "\x1bx\x1b\x03", {"Alt+x", "Ctrl+Alt+c"}},
      {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {"F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}},
      {"function keys with modifiers",
       "\x1b[1;2P\x1b[15;2~\x1b[15;5~\x1b[24;4~\x1b[1;3S",
       {"Shift+F1", "Shift+F5", "Ctrl+F5", "Alt+Shift+F12", "Alt+F4"}},
      {"arrows, normal and application mode",
       "\x1b[A\x1b[D\x1bOA\x1bOD\x1b[1;5C",
       {"Up", "Left", "Up", "Left", "Ctrl+Right"}},
      {"editing block",
       "\x1b[2~\x1b[3~\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
       {"Ins", "Del", "Home", "End", "PgUp", "PgDn", "Home", "End"}},
      {"keypad in application mode",
       "\x1bOp\x1bOt\x1bOx\x1bOy\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn",
       {"KP0", "KP4", "KP8", "KP9", "KPEnter", "KP+", "KP-", "KP*", "KP/", "KP."}},
      {"Shift+Tab", "\x1b[Z", {"Shift+Tab"}},
      {"the Linux console's F1", "\x1b[[A\x1b[[E", {"F1", "F5"}},
      {"modifyOtherKeys", "\x1b[27;5;105~", {"Ctrl+i"}},
      {"Escape alone", "\x1b", {"Esc"}},
      {"Escape Escape", "\x1b\x1b", {"Esc", "Esc"}},
      {"UTF-8 no US key types, passed over whole", "\xC3\xA9q\xE2\x82\xAC", {"q"}},
      {"an unknown sequence is passed over", "\x1b[99;9y\x1b[200~x", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(namesOf(c.bytes), c.names);
  }
}

TEST(TerminalKeyDecoder, TheKittyProtocolsPressesRepeatsAndReleases) {
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
  };
  const Case cases[] = {
      {"a letter down, held, up",
       "\x1b[97u\x1b[97;1:2u\x1b[97;1:3u",
       {"a", "a (repeat)", "a (release)"}},
      {"Shift and CapsLock", "\x1b[97;2u\x1b[97;65u\x1b[97;66u", {"Shift+a", "A", "a"}},
      {"Ctrl+C is a key", "\x1b[99;5u", {"Ctrl+c"}},
      {"Enter Esc Backspace",
       "\x1b[13u\x1b[27u\x1b[127;1:3u",
       {"Enter", "Esc", "Backspace (release)"}},
      {"F5 and the arrows in their old forms, with event types",
       "\x1b[15;1:1~\x1b[15;1:3~\x1b[1;1:2A\x1b[1;2:3P",
       {"F5", "F5 (release)", "Up (repeat)", "Shift+F1 (release)"}},
      {"the keypad",
       "\x1b[57399u\x1b[57407u\x1b[57414;1:3u\x1b[57419u",
       {"KP0", "KP8", "KPEnter (release)", "KP8"}},
      {"a layout's own letter by its US place", "\x1b[246::59u", {";"}},
      {"modifier keys alone have no name", "\x1b[57441u\x1b[57441;2:3u", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(namesOf(c.bytes), c.names);
  }
}

TEST(TerminalKeyDecoder, SequencesSplitAnywhereWaitForTheirEnd) {
  const std::string bytes = "\x1b[15;2~\x1bOt\x1b[97;1:3u";
  for (size_t split = 1; split < bytes.size(); ++split) {
    SCOPED_TRACE(split);
    KeyDecoder decoder;
    std::vector<TerminalInput> inputs;
    decoder.feed(bytes.substr(0, split), inputs);
    decoder.feed(bytes.substr(split), inputs);
    EXPECT_FALSE(decoder.pending());
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].key.name, "Shift+F5");
    EXPECT_EQ(inputs[1].key.name, "KP4");
    EXPECT_EQ(inputs[2].key.action, Action::RELEASE);
  }
  // An Escape waits: it may be the start of a sequence; when nothing follows, it is Esc, and
  // Escape with '[' Alt+[.
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.feed("\x1b", inputs);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(inputs.empty());
  decoder.flush(inputs);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].key.name, "Esc");
  EXPECT_EQ(namesOf("\x1b["), Names{"Alt+["});
  // A sequence that never ends is dropped, and what follows it decodes.
  EXPECT_EQ(namesOf("\x1b[" + std::string(100, '1') + "~q"), Names{"q"});
}

// What a terminal sends besides keys is passed over whole, however long it is and wherever
// the reads split it: nothing of it is typed.
TEST(TerminalKeyDecoder, SequencesThatAreNoKeysArePassedOverWholeWhereverSplit) {
  std::string longCsi = "\x1b[";
  for (int i = 0; i < 40; ++i) longCsi += "1;";
  longCsi += "1q";  // 84 bytes
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
  };
  const Case cases[] = {
      {"a CSI sequence longer than any key's", longCsi + "x", {"x"}},
      {"one that ends as a key's does", longCsi.substr(0, longCsi.size() - 1) + "~x", {"x"}},
      {"a long one with a marker inside", longCsi.substr(0, 70) + "=?;" + "\x80x", {"x"}},
      {"a short one with a marker inside", "\x1b[1;5=Ax", {"x"}},
      {"one of thousands of bytes", "\x1b[" + std::string(5000, '1') + "~x", {"x"}},
      {"an X10 mouse report", "\x1b[M !!x\x1b[M\xff\x80\x1b", {"x"}},
      {"SGR mouse reports", "\x1b[<0;10;5M\x1b[<0;10;5mx", {"x"}},
      {"an OSC answer ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {"x"}},
      {"an OSC answer ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\x07x", {"x"}},
      {"a long OSC answer", "\x1b]52;c;" + std::string(3000, 'Q') + "\x07x", {"x"}},
      {"a DCS answer", "\x1bP1$r0m\x1b\\\x1bP1+r544e=787465726d\x1b\\x", {"x"}},
      {"an APC string that is no graphics answer",
       "\x1b_" + std::string(600, 'a') + "\x1b\\x",
       {"x"}},
      {"an Escape cuts a string short", "\x1b]11;rgb\x1b[Ax", {"Up", "x"}},
      {"Alt with the bracket and letters that start strings", "\x1b]", {"Alt+]"}},
      {"Alt+P", "\x1bP", {"Alt+P"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
      SCOPED_TRACE(split);
      KeyDecoder decoder;
      std::vector<TerminalInput> inputs;
      decoder.feed(c.bytes.substr(0, split), inputs);
      decoder.feed(c.bytes.substr(split), inputs);
      decoder.flush(inputs);
      Names names;
      for (const TerminalInput& input : inputs) names.push_back(input.key.name);
      ASSERT_EQ(names, c.names);
    }
  }
  // The kitty graphics answer is still read, ended either way; one longer than any is none.
  const std::string answers =
      "\x1b_Gi=31;OK\x1b\\\x1b_Gi=31;OK\x07\x1b_Gi=31" + std::string(600, ',') + ";OK\x1b\\";
  for (size_t split = 0; split <= answers.size(); ++split) {
    SCOPED_TRACE(split);
    KeyDecoder decoder;
    std::vector<TerminalInput> inputs;
    decoder.feed(answers.substr(0, split), inputs);
    decoder.feed(answers.substr(split), inputs);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[0].reply.ok && inputs[1].reply.ok);
  }
}

TEST(TerminalKeyDecoder, TheDescriptionsKeyStringsComeFirst) {
  KeyDecoder decoder;
  decoder.addKeyString("\x1b[11~", "F1");  // an old xterm's F1
  decoder.addKeyString("\x1b[25~", "Shift+F3");
  decoder.addKeyString("\x7f", "Backspace");  // not an escape sequence: left to the bytes
  EXPECT_EQ(namesOf("\x1b[11~\x1b[25~\x1b[15~", decoder), (Names{"F1", "Shift+F3", "F5"}));
}

TEST(TerminalKeyDecoder, AnswersToTheQuestionsAtStart) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.feed("\x1b[?62;4;22c\x1b[?0u\x1b_Gi=31;OK\x1b\\\x1b[6;20;10tq\x1b_Gi=31;ENOENT\x1b\\",
               inputs);
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_EQ(inputs[0].reply.kind, TerminalReply::Kind::DEVICE_ATTRIBUTES);
  EXPECT_EQ(inputs[0].reply.values, (std::vector<int>{62, 4, 22}));
  EXPECT_EQ(inputs[1].reply.kind, TerminalReply::Kind::KITTY_KEYBOARD);
  EXPECT_EQ(inputs[2].reply.kind, TerminalReply::Kind::KITTY_GRAPHICS);
  EXPECT_TRUE(inputs[2].reply.ok);
  EXPECT_EQ(inputs[3].reply.kind, TerminalReply::Kind::CELL_SIZE);
  EXPECT_EQ(inputs[3].reply.values, (std::vector<int>{20, 10}));
  EXPECT_TRUE(inputs[4].isKey);
  EXPECT_FALSE(inputs[5].reply.ok);
}

constexpr uint64_t MS = 1'000'000;

std::string describe(const std::vector<console::KeyEvent>& events) {
  std::string text;
  for (const console::KeyEvent& e : events) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%s%02X s%02X c%02X ", e.release ? "-" : "+",
                  e.e0 ? "E0" : "", e.scanCode, e.shift, e.character);
    text += line;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

TEST(TerminalKeyboard, EachPressIsReleasedALittleLaterOrAtTheNextKey) {
  TerminalKeyboard keyboard;
  std::vector<console::KeyEvent> events;
  keyboard.key(TerminalKey{"F5"}, 0, events);
  EXPECT_EQ(describe(events), "+3F s00 c00");
  events.clear();
  keyboard.releaseDue(49 * MS, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(keyboard.nextReleaseNs(), TerminalKeyboard::HOLD_NS);
  // The terminal's auto-repeat: a second press without a release, and the hold goes on.
  keyboard.key(TerminalKey{"F5"}, 40 * MS, events);
  EXPECT_EQ(describe(events), "+3F s00 c00");
  events.clear();
  keyboard.releaseDue(60 * MS, events);
  EXPECT_TRUE(events.empty());
  keyboard.releaseDue(90 * MS, events);
  EXPECT_EQ(describe(events), "-3F s00 c00");
  events.clear();
  // Shift with a letter: Shift goes down first and up last; a different key releases the
  // held one at once.
  keyboard.key(TerminalKey{"A"}, 100 * MS, events);
  keyboard.key(TerminalKey{"Ctrl+c"}, 110 * MS, events);
  EXPECT_EQ(describe(events),
            "+2A s01 c00 +1E s01 c41 -1E s01 c00 -2A s00 c00 +1D s04 c00 +2E s04 c63");
  events.clear();
  keyboard.releaseAll(events);
  EXPECT_EQ(describe(events), "-2E s04 c00 -1D s00 c00");
  EXPECT_EQ(keyboard.nextReleaseNs(), UINT64_MAX);
  // The keypad is not the cursor block.
  events.clear();
  keyboard.key(TerminalKey{"KP8"}, 200 * MS, events);
  keyboard.key(TerminalKey{"Up"}, 210 * MS, events);
  EXPECT_EQ(describe(events), "+48 s00 c00 -48 s00 c00 +E048 s00 c00");
  // Names the US keyboard does not have are passed over, as if nothing came.
  events.clear();
  keyboard.key(TerminalKey{"Shift+Tabby"}, 220 * MS, events);
  EXPECT_EQ(describe(events), "");
}

// A key event carries what the US layout types, with Shift, whatever Ctrl and Alt say; keys
// that type no printable character carry 0 (the console gives Enter its 13).
TEST(TerminalKeyboard, CharactersAreTheLayoutsWhateverCtrlAndAltSay) {
  struct Case {
    const char* name;
    uint8_t character;
  };
  const Case cases[] = {{"Enter", 0},    {"Ctrl+Enter", 0}, {"Esc", 0},      {"Backspace", 0},
                        {"Tab", 0},      {"Shift+Tab", 0},  {"Ctrl+c", 'c'}, {"Ctrl+C", 'C'},
                        {"Ctrl+[", '['}, {"Alt+x", 'x'},    {"Space", ' '},  {"y", 'y'},
                        {"?", '?'},      {"F1", 0},         {"Up", 0},       {"Ctrl+1", '1'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalKeyboard keyboard;
    std::vector<console::KeyEvent> events;
    keyboard.key(TerminalKey{c.name}, 0, events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().character, c.character);
    EXPECT_FALSE(events.back().release);
  }
}

TEST(TerminalKeyboard, KittyKeysKeepTheirOwnReleases) {
  TerminalKeyboard keyboard;
  keyboard.useKittyReleases();
  std::vector<console::KeyEvent> events;
  keyboard.key(TerminalKey{"F4", Action::PRESS, true}, 0, events);
  keyboard.key(TerminalKey{"F4", Action::REPEAT, true}, 500 * MS, events);
  keyboard.releaseDue(900 * MS, events);  // no release of its own making
  keyboard.key(TerminalKey{"F4", Action::RELEASE, true}, 1000 * MS, events);
  EXPECT_EQ(describe(events), "+3E s00 c00 +3E s00 c00 -3E s00 c00");
  events.clear();
  // Shift let go before the letter: the letter's release undoes the press it had.
  keyboard.key(TerminalKey{"Shift+a", Action::PRESS, true}, 0, events);
  keyboard.key(TerminalKey{"a", Action::RELEASE, true}, 0, events);
  keyboard.key(TerminalKey{"b", Action::RELEASE, true}, 0, events);  // never seen pressed
  EXPECT_EQ(describe(events), "+2A s01 c00 +1E s01 c41 -1E s01 c00 -2A s00 c00");
}

// Many terminals send some keys in the kitty protocol's form unasked (Shift+Enter as
// ESC [ 13 ; 2 u). Until the protocol is confirmed, no release of theirs is waited for: they
// are let go as the other presses are.
TEST(TerminalKeyboard, KittyFormKeysWithoutTheProtocolAreReleasedLikeTheOthers) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* events;
  };
  const Case cases[] = {
      {"Shift+Enter, then a", "\x1b[13;2u",
       "+2A s01 c00 +1C s01 c00 -1C s01 c00 -2A s00 c00 +1E s00 c61 -1E s00 c00"},
      {"Shift+F5 with an event type", "\x1b[15;2:1~",
       "+2A s01 c00 +3F s01 c00 -3F s01 c00 -2A s00 c00 +1E s00 c61 -1E s00 c00"},
      {"a repeat and a release of a key never confirmed", "\x1b[99;5u\x1b[99;5:2u\x1b[99;5:3u",
       "+1D s04 c00 +2E s04 c63 +2E s04 c63 -2E s04 c00 -1D s00 c00 +1E s00 c61 -1E s00 c00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    std::vector<TerminalInput> inputs;
    decoder.feed(c.bytes, inputs);
    TerminalKeyboard keyboard;
    std::vector<console::KeyEvent> events;
    for (const TerminalInput& input : inputs) keyboard.key(input.key, 0, events);
    keyboard.releaseDue(TerminalKeyboard::HOLD_NS, events);
    keyboard.key(TerminalKey{"a"}, 100 * MS, events);
    keyboard.releaseDue(200 * MS, events);
    EXPECT_EQ(describe(events), c.events);
    EXPECT_EQ(keyboard.nextReleaseNs(), UINT64_MAX);
  }
}

TEST(TerminalKeyboard, PlaceOfAKeyName) {
  EXPECT_EQ(placeOfKeyName("Ctrl+Alt+Shift+F5"), "F5");
  EXPECT_EQ(placeOfKeyName("Shift+Ctrl+a"), "a");
  EXPECT_EQ(placeOfKeyName("A"), "a");
  EXPECT_EQ(placeOfKeyName("Ctrl++"), "+");
  EXPECT_EQ(placeOfKeyName("KP8"), "KP8");
}

// The bytes a terminal sends, through the decoder and the keyboard, a key every 100 ms, and the
// last let go.
std::vector<console::KeyEvent> eventsOf(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.feed(bytes, inputs);
  decoder.flush(inputs);
  TerminalKeyboard keyboard;
  std::vector<console::KeyEvent> events;
  uint64_t nowNs = 0;
  for (const TerminalInput& input : inputs) {
    if (input.isKey) keyboard.key(input.key, nowNs += 100 * MS, events);
  }
  keyboard.releaseAll(events);
  return events;
}

// The terminal's keys as the console reads them. A terminal sends what its layout types, so
// Ctrl with the key labelled A comes as Ctrl+a (1) on any layout.
TEST(TerminalKeyboard, TheConsoleReadsTheLayoutsKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;  // what readKey gives
  };
  const Case cases[] = {
      {"letters a German layout types", "zyZY", {"z", "y", "Z", "Y"}},
      {"Ctrl+A, Ctrl+Q, Ctrl+Z", "\x01\x11\x1a", {"\x01", "\x11", "\x1a"}},
      {"kitty: Ctrl+m, Ctrl+Shift+a, CapsLock a",
       "\x1b[109;5u\x1b[109;5:3u\x1b[97;6u\x1b[97;6:3u\x1b[97;65u\x1b[97;65:3u",
       {"\r", "\x01", "A"}},
      {"Alt+x", "\x1bx", {test::zeroAnd(0x2D)}},
      {"Enter, Backspace, Tab, Shift+Tab, Space, Esc",
       "\r\x7f\t\x1b[Z \x1b",
       {"\r", "\b", "\t", test::zeroAnd(0x0F), " ", "\x1b"}},
      {"kitty: Ctrl+Enter, Ctrl+Backspace",
       "\x1b[13;5u\x1b[13;5:3u\x1b[127;5u\x1b[127;5:3u",
       {"\n", "\x7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::KeyedConsole console;
    console.send(eventsOf(c.bytes));
    EXPECT_EQ(console.readKeys(), c.keys);
  }
}

TEST(TerminalKeyboard, TheLineInputEndsAtCtrlMAndBreaksAtCtrlC) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string end;
  };
  const Case cases[] = {
      {"y, Enter (Ctrl+M in a plain terminal)", "y\r", "line: y"},
      {"y, kitty's Ctrl+m", "y\x1b[109;5u", "line: y"},
      {"y, Ctrl+C", "y\x03", "break"},
      {"y, kitty's Ctrl+c", "y\x1b[99;5u", "break"},
      {"y alone", "y", "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::KeyedConsole console;
    console.send(eventsOf(c.bytes));
    EXPECT_EQ(console.readLine(), c.end);
  }
}

}  // namespace
}  // namespace zept::host::terminal
