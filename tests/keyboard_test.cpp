// The key buffer and readKey, the Ctrl+NumLock pause, printer echo, Ctrl+Break, Alt+keypad
// entry, redirected input and the key pause's wait.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/scan_codes.h"
#include "support/console_fixture.h"

namespace zept::console {
namespace {

// The arguments come in another order than KeyEvent's fields: shift is given before e0, so
// down(scan::UP, CTRL, true) becomes KeyEvent{UP, true, false, CTRL, 0}. A character of 0 stands
// for no layout character, and the key is then read by the US rules.
KeyEvent down(uint8_t scan, uint8_t shift = 0, bool e0 = false, uint8_t character = 0) {
  return KeyEvent{scan, e0, false, shift, character};
}
// A release carries no layout character, so there is no parameter for one.
KeyEvent up(uint8_t scan, uint8_t shift = 0, bool e0 = false) {
  return KeyEvent{scan, e0, true, shift, 0};
}
using test::zeroAnd;

// The shift state, lock bits included, travels inside each event, so a CapsLock or NumLock row
// needs no earlier lock key press and leaves nothing switched on for the next row.
struct ReadKeyCase {
  const char* what;
  KeyEvent event;
  std::optional<std::string> text;  // nullopt: readKey drops the key (or it is never buffered)
};

// The host's layout character is used for a printable key without Ctrl or Alt; the rest
// follows the PC rules for the US layout.
const ReadKeyCase READ_KEY_CASES[] = {
    {"a from the layout", down(scan::A, 0, false, 'a'), "a"},
    {"layout gives another letter", down(scan::Q, 0, false, 'a'), "a"},
    {"layout character above 127", down(scan::LEFT_BRACKET, 0, false, 0x81), "\x81"},
    {"a, US rules", down(scan::A), "a"},
    {"Shift+a", down(scan::A, SHIFT_LEFT), "A"},
    {"CapsLock a", down(scan::A, CAPS_LOCK), "A"},
    {"CapsLock Shift+a", down(scan::A, CAPS_LOCK | SHIFT_RIGHT), "a"},
    {"CapsLock 1", down(scan::DIGIT_1, CAPS_LOCK), "1"},
    {"Shift+1", down(scan::DIGIT_1, SHIFT_LEFT), "!"},
    {"Shift+/", down(scan::SLASH, SHIFT_LEFT), "?"},
    {"Space", down(scan::SPACE), " "},
    {"Alt+Space", down(scan::SPACE, ALT), " "},
    {"Enter", down(scan::ENTER), "\r"},
    {"Enter with the layout's CR", down(scan::ENTER, 0, false, 13), "\r"},
    {"keypad Enter", down(scan::ENTER, 0, true), "\r"},
    {"Ctrl+Enter", down(scan::ENTER, CTRL), "\n"},
    {"Esc", down(scan::ESC), "\x1b"},
    {"Backspace", down(scan::BACKSPACE), "\b"},
    {"Ctrl+Backspace", down(scan::BACKSPACE, CTRL), "\x7f"},
    {"Tab", down(scan::TAB), "\t"},
    {"Ctrl+a", down(scan::A, CTRL, false, 'a'), "\x01"},
    {"Ctrl+z", down(scan::Z, CTRL), "\x1a"},
    {"Ctrl+c", down(scan::C, CTRL | CAPS_LOCK, false, 'C'), "\x03"},
    {"Ctrl and the key labelled Q on a French layout", down(scan::A, CTRL, false, 'q'), "\x11"},
    {"Ctrl+[", down(scan::LEFT_BRACKET, CTRL), "\x1b"},
    {"Ctrl+\\", down(scan::BACKSLASH, CTRL), "\x1c"},
    {"Ctrl+]", down(scan::RIGHT_BRACKET, CTRL), "\x1d"},
    {"Ctrl+6", down(scan::DIGIT_6, CTRL), "\x1e"},
    {"Ctrl+-", down(scan::MINUS, CTRL), "\x1f"},
    {"keypad /", down(scan::SLASH, 0, true, '/'), "/"},
    {"keypad *", down(scan::KEYPAD_ASTERISK), "*"},
    {"keypad -", down(scan::KEYPAD_MINUS), "-"},
    {"keypad + with Shift", down(scan::KEYPAD_PLUS, SHIFT_LEFT), "+"},
    {"keypad 8, NumLock", down(scan::UP, NUM_LOCK), "8"},
    {"keypad ., NumLock", down(scan::DEL, NUM_LOCK), "."},
    {"F1", down(scan::F1), zeroAnd(0x3B)},
    {"F10", down(scan::F10), zeroAnd(0x44)},
    {"Shift+F1", down(scan::F1, SHIFT_RIGHT), zeroAnd(0x54)},
    {"Ctrl+F1", down(scan::F1, CTRL), zeroAnd(0x5E)},
    {"Alt+F1", down(scan::F1, ALT), zeroAnd(0x68)},
    {"Alt+F10", down(scan::F10, ALT | CTRL), zeroAnd(0x71)},
    {"F11", down(scan::F11), zeroAnd(0x85)},
    {"F12", down(scan::F12), zeroAnd(0x86)},
    {"Shift+F11", down(scan::F11, SHIFT_LEFT), zeroAnd(0x87)},
    {"Ctrl+F12", down(scan::F12, CTRL), zeroAnd(0x8A)},
    {"Alt+F12", down(scan::F12, ALT), zeroAnd(0x8C)},
    {"Alt+a", down(scan::A, ALT, false, 'a'), zeroAnd(0x1E)},
    {"Alt+m", down(scan::M, ALT), zeroAnd(0x32)},
    {"Alt+1", down(scan::DIGIT_1, ALT), zeroAnd(0x78)},
    {"Alt+0", down(scan::DIGIT_0, ALT), zeroAnd(0x81)},
    {"Alt+-", down(scan::MINUS, ALT), zeroAnd(0x82)},
    {"Alt+=", down(scan::EQUALS, ALT), zeroAnd(0x83)},
    {"keypad Home", down(scan::HOME), zeroAnd(0x47)},
    {"Home", down(scan::HOME, 0, true), zeroAnd(0x47)},
    {"keypad up", down(scan::UP), zeroAnd(0x48)},
    {"up, NumLock on", down(scan::UP, NUM_LOCK, true), zeroAnd(0x48)},
    {"keypad up, NumLock and Shift", down(scan::UP, NUM_LOCK | SHIFT_LEFT), zeroAnd(0x48)},
    {"PgUp", down(scan::PAGE_UP, 0, true), zeroAnd(0x49)},
    {"left", down(scan::LEFT, 0, true), zeroAnd(0x4B)},
    {"right", down(scan::RIGHT, 0, true), zeroAnd(0x4D)},
    {"End", down(scan::END, 0, true), zeroAnd(0x4F)},
    {"down", down(scan::DOWN, 0, true), zeroAnd(0x50)},
    {"PgDn", down(scan::PAGE_DOWN, 0, true), zeroAnd(0x51)},
    {"Ins", down(scan::INS, 0, true), zeroAnd(0x52)},
    {"keypad Del", down(scan::DEL), zeroAnd(0x53)},
    {"Del", down(scan::DEL, SHIFT_LEFT, true), zeroAnd(0x53)},
    {"Ctrl+PrtSc", down(scan::KEYPAD_ASTERISK, CTRL, true), zeroAnd(0x72)},
    {"Ctrl+keypad *", down(scan::KEYPAD_ASTERISK, CTRL), zeroAnd(0x72)},
    {"Ctrl+left", down(scan::LEFT, CTRL, true), zeroAnd(0x73)},
    {"Ctrl+keypad left", down(scan::LEFT, CTRL | NUM_LOCK), zeroAnd(0x73)},
    {"Ctrl+right", down(scan::RIGHT, CTRL, true), zeroAnd(0x74)},
    {"Ctrl+End", down(scan::END, CTRL, true), zeroAnd(0x75)},
    {"Ctrl+PgDn", down(scan::PAGE_DOWN, CTRL), zeroAnd(0x76)},
    {"Ctrl+Home", down(scan::HOME, CTRL, true), zeroAnd(0x77)},
    {"Shift+Tab", down(scan::TAB, SHIFT_LEFT), zeroAnd(0x0F)},
    {"Ctrl+2", down(scan::DIGIT_2, CTRL), zeroAnd(0x03)},
    // Dropped by readKey.
    {"keypad centre", down(scan::KEYPAD_CENTRE), std::nullopt},
    {"Ctrl+PgUp", down(scan::PAGE_UP, CTRL, true), std::nullopt},
    {"Ctrl+up", down(scan::UP, CTRL, true), std::nullopt},
    {"Ctrl+Break", down(scan::SCROLL_LOCK, CTRL, true), std::nullopt},
    {"Ctrl+Tab", down(scan::TAB, CTRL), std::nullopt},
    {"Alt+Esc", down(scan::ESC, ALT), std::nullopt},
    {"Alt+Enter", down(scan::ENTER, ALT), std::nullopt},
    {"Alt+[", down(scan::LEFT_BRACKET, ALT), std::nullopt},
    {"Alt+up", down(scan::UP, ALT, true), std::nullopt},
    {"Ctrl+1", down(scan::DIGIT_1, CTRL), std::nullopt},
    // Never buffered.
    {"left Shift", down(scan::LEFT_SHIFT, SHIFT_LEFT), std::nullopt},
    {"Ctrl", down(scan::CTRL, CTRL), std::nullopt},
    {"CapsLock", down(scan::CAPS_LOCK, CAPS_LOCK), std::nullopt},
    {"NumLock", down(scan::NUM_LOCK, NUM_LOCK), std::nullopt},
    {"PrtSc", down(scan::KEYPAD_ASTERISK, 0, true), std::nullopt},
    {"release of a", up(scan::A), std::nullopt},
};

// Events go straight into the console's keyboard through send and tap. Tests that depend on time
// schedule them on the host instead, so that they arrive while the machine clock runs.
class KeyboardTest : public test::ConsoleTest {
 protected:
  void send(const KeyEvent& event) { keyboard.keyEvent(event); }
  // Press and release carry the same shift state and no layout character. A test that needs a
  // layout character, or only half of a keystroke, uses send with down or up.
  void tap(uint8_t scan, uint8_t shift = 0, bool e0 = false) {
    send(down(scan, shift, e0));
    send(up(scan, shift, e0));
  }
  Keyboard& keyboard = console.keyboard;
};

// All rows run on one keyboard, so a key left over from one row would spoil the next. The label
// from SCOPED_TRACE tells which row failed.
TEST_F(KeyboardTest, ReadKeyGivesACharacterOrAZeroAndTheCodeAndDropsTheRest) {
  for (const ReadKeyCase& c : READ_KEY_CASES) {
    SCOPED_TRACE(c.what);
    send(c.event);
    // A missing text becomes the empty string, which is also what readKey gives when no key waits.
    // This test therefore can't tell a dropped key from one that was never buffered; takeKey can.
    std::string expected = c.text.value_or("");
    EXPECT_EQ(keyboard.readKey(), expected);
    // The second read shows that the event made one key at most and that the next row starts with
    // an empty buffer.
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

// One readKey call must go past both dropped keys by itself. Had it returned an empty string at
// the first of them, a caller would take the buffer for empty while the letter still waited.
TEST_F(KeyboardTest, ReadKeySkipsDroppedKeysToTheNextKey) {
  send(down(scan::KEYPAD_CENTRE));   // keypad centre
  send(down(scan::UP, CTRL, true));  // Ctrl+up
  send(down(scan::A));
  EXPECT_EQ(keyboard.readKey(), "a");
  // The skipped keys are gone from the buffer too, not just passed over.
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
}

// takeKey hands out the buffered record itself, so a key without a readKey text still shows its
// code, its e0 flag and the shift state at the press.
TEST_F(KeyboardTest, TakeKeyAlsoReturnsWhatReadKeyDrops) {
  send(down(scan::UP, CTRL, true));
  std::optional<BufferedKey> key = keyboard.takeKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 0);
  // The buffered code is the key_code value for the combination with Ctrl, which is why it isn't
  // compared with scan::UP.
  EXPECT_EQ(key->scanCode, key_code::CTRL_UP);
  EXPECT_TRUE(key->e0);
  EXPECT_EQ(key->shift, CTRL);
  EXPECT_FALSE(keyboard.takeKey().has_value());
}

// With 17 taps and room for 15 keys, the last two, p and q, are lost and the oldest stay:
// "abcdefghijklmno" is read back. The releases sent by tap take no room.
TEST_F(KeyboardTest, KeyBufferHoldsFifteenKeys) {
  const std::string letters = "abcdefghijklmnopq";  // 17 keys
  const uint8_t codes[] = {scan::A, scan::B, scan::C, scan::D, scan::E, scan::F,
                           scan::G, scan::H, scan::I, scan::J, scan::K, scan::L,
                           scan::M, scan::N, scan::O, scan::P, scan::Q};
  for (uint8_t code : codes) tap(code);
  std::string read;
  // The empty string ends the loop, so this relies on readKey returning at once when the buffer is
  // empty.
  for (std::string k = keyboard.readKey(); !k.empty(); k = keyboard.readKey()) read += k;
  EXPECT_EQ(read, letters.substr(0, KEY_BUFFER_CAPACITY));
}

// Break takes its turn in the order of typing: the a and b before it are not thrown away, and the
// c after it is still accepted.
TEST_F(KeyboardTest, CtrlBreakJoinsTheKeysTypedAheadAndReadKeyDropsIt) {
  tap(scan::A);
  tap(scan::B);
  send(down(scan::SCROLL_LOCK, CTRL, true));
  tap(scan::C);
  EXPECT_EQ(keyboard.takeKey()->character, 'a');
  EXPECT_EQ(keyboard.takeKey()->character, 'b');
  std::optional<BufferedKey> key = keyboard.takeKey();
  // A character of 0 alone doesn't identify Break, since function and cursor keys have it as well;
  // the code does.
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 0);
  EXPECT_EQ(key->scanCode, key_code::BREAK);
  EXPECT_EQ(keyboard.takeKey()->character, 'c');
  // Ctrl+ScrollLock of an older keyboard is Break too; readKey passes over it.
  tap(scan::A);
  send(down(scan::SCROLL_LOCK, CTRL));
  tap(scan::B);
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "b");
  EXPECT_EQ(keyboard.readKey(), "");
}

// Each keypad digit shifts the number one decimal place: 1, then 1 * 10 + 8 = 18, then 18 * 10 + 0
// = 180, which is 0xB4. The digit keys are sent with the Alt bit and without NumLock.
TEST_F(KeyboardTest, AltWithKeypadDigitsTypesTheCodeWhenAltComesUp) {
  send(down(scan::ALT, ALT));
  tap(scan::END, ALT);  // 1
  tap(scan::UP, ALT);   // 8
  tap(scan::INS, ALT);  // 0
  // The digits leave nothing in the buffer while Alt is down, neither as digits nor as cursor
  // keys.
  EXPECT_EQ(keyboard.readKey(), "");
  send(up(scan::ALT));
  EXPECT_EQ(keyboard.readKey(), "\xB4");  // 180
  // A code of 0, or Alt alone, types nothing.
  send(down(scan::ALT, ALT));
  tap(scan::INS, ALT);
  send(up(scan::ALT));
  send(down(scan::ALT, ALT));
  send(up(scan::ALT));
  // This also shows that the 180 typed earlier is not kept: Alt pressed and released alone would
  // otherwise type it again.
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
}

// Each Ctrl+PrtSc flips the echo, so the two presses here turn it on and off again. Both also land
// in the buffer, which is why two keys are read back afterwards.
TEST_F(KeyboardTest, CtrlPrtScSwitchesPrinterEchoAndGoesOnToTheBuffer) {
  EXPECT_FALSE(keyboard.printerEcho());
  send(down(scan::KEYPAD_ASTERISK, CTRL, true));
  EXPECT_TRUE(keyboard.printerEcho());
  console.display.printText("hi", false);
  EXPECT_EQ(host.printer, "hi");
  send(down(scan::KEYPAD_ASTERISK, CTRL));  // the keypad's asterisk shares the scan code
  EXPECT_FALSE(keyboard.printerEcho());
  console.display.printText("no", false);
  // The printer still holds only the first text, so "no" was printed while the echo was off.
  EXPECT_EQ(host.printer, "hi");
  EXPECT_EQ(keyboard.readKey(), zeroAnd(0x72));
  EXPECT_EQ(keyboard.readKey(), zeroAnd(0x72));
  send(down(scan::KEYPAD_ASTERISK, SHIFT_LEFT | ALT, true));  // Alt+PrtSc (SysRq) switches nothing
  EXPECT_FALSE(keyboard.printerEcho());
}

// The pause is started once and has to survive the whole list of events, one after another, before
// a letter ends it.
TEST_F(KeyboardTest, PauseEndsOnlyAtAKeyThatIsNoShiftLockOrIns) {
  send(down(scan::CTRL, CTRL));
  send(down(scan::NUM_LOCK, CTRL));
  ASSERT_TRUE(keyboard.paused());
  // The list opens with the releases of the two keys that started the pause. If those ended it,
  // the pause would be over as soon as the user let go of the keys.
  const KeyEvent keepers[] = {
      up(scan::NUM_LOCK),      up(scan::CTRL),           down(scan::CTRL, CTRL, true),
      up(scan::CTRL, 0, true), down(scan::LEFT_SHIFT),   up(scan::LEFT_SHIFT),
      down(scan::RIGHT_SHIFT), up(scan::RIGHT_SHIFT),    down(scan::ALT),
      up(scan::ALT),           down(scan::ALT, 0, true), down(scan::CAPS_LOCK),
      up(scan::CAPS_LOCK),     down(scan::NUM_LOCK),     down(scan::SCROLL_LOCK),
      up(scan::SCROLL_LOCK),   down(scan::INS),          down(scan::INS, 0, true),
      up(scan::INS, 0, true),
  };
  // Checking after each event names the one that ended the pause; a single check after the loop
  // could not.
  for (const KeyEvent& e : keepers) {
    send(e);
    EXPECT_TRUE(keyboard.paused()) << "scan " << int(e.scanCode) << " release " << e.release;
  }
  send(down(scan::A));  // a letter ends it and is consumed
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
  // A release ends it as well: Esc's, or a letter's.
  for (uint8_t code : {scan::ESC, scan::A}) {
    // Each round starts a new pause and sends a release without its press, because the press of a
    // letter would already have ended the pause.
    send(down(scan::NUM_LOCK, CTRL));
    send(up(code));
    EXPECT_FALSE(keyboard.paused()) << int(code);
  }
  // Alt+Ctrl+NumLock is no pause.
  send(down(scan::NUM_LOCK, CTRL | ALT));
  EXPECT_FALSE(keyboard.paused());
}

// The clock decides this test: the pause starts at t0, F5 comes at 100 ms, Shift at 200 ms and
// Space at 500 ms. Only Space may end it.
TEST_F(KeyboardTest, PauseHoldsThePollPointWhileTrapKeysAreCaught) {
  // A handler is a plain routine and so the lambda can't capture anything; static locals can be
  // used without a capture. They outlive the test body, hence the assignments below.
  static int runs = 0;
  static Keyboard* kb = nullptr;
  runs = 0;
  kb = &keyboard;
  keyboard.enableKeyTrap(5, Where::current());
  // The handler has to return through the keyboard, which takes its dispatch record off and lifts
  // the trap's suspension.
  keyboard.setKeyTrapHandler(
      5, [] { ++runs, kb->returnFromSubroutine(Where::current()); }, Where::current());
  // One millisecond ahead, so the pause begins inside a later poll and not before the loop is
  // entered.
  const uint64_t t0 = console.machine.nowNs() + 1'000'000;
  host.schedule(t0, down(scan::NUM_LOCK, CTRL));
  host.schedule(t0 + 100'000'000, down(scan::F5));  // F5 during the pause: caught, no end
  host.schedule(t0 + 200'000'000, down(scan::LEFT_SHIFT, SHIFT_LEFT));
  host.schedule(t0 + 500'000'000, down(scan::SPACE, 0, false, ' '));  // ends it
  // The poll that meets the pause doesn't return until it ends, and by then the clock is far past
  // the limit. A poll that failed to wait would let the loop end near t0 + 2 ms, and the lower
  // bound below would fail.
  while (console.machine.nowNs() < t0 + 2'000'000) {
    pollEvents();
  }
  EXPECT_GE(console.machine.nowNs(), t0 + 500'000'000);
  EXPECT_LT(console.machine.nowNs(), t0 + 520'000'000);
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(runs, 1);  // handled after the pause, at the poll point that held it
  // F5 went to its trap and Space was used up in ending the pause, so neither can be read.
  EXPECT_EQ(keyboard.readKey(), "");
}

// The three bytes are taken in turn by readKey and takeKey, which share one input. The end is
// noticed only by the attempt to read past the last byte.
TEST_F(KeyboardTest, RedirectedInputIsReadByteByByteUntilItsEnd) {
  host.inputConsole = false;
  // The length is given because the text contains a zero byte, where a plain C string would stop
  // after two characters.
  host.input = std::string("q\r\0", 3);
  tap(scan::A);  // the keyboard is not where keys come from now
  EXPECT_EQ(keyboard.readKey(), "q");
  EXPECT_EQ(keyboard.takeKey()->character, '\r');
  std::optional<BufferedKey> zero = keyboard.takeKey();  // a zero byte is no Ctrl+Break
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->character, 0);
  // Break has character 0 as well, so a caller that looks for Break needs the code to tell it from
  // a zero byte in the input.
  EXPECT_NE(zero->scanCode, key_code::BREAK);
  // Taking the last byte doesn't set the end yet; the takeKey below, which finds nothing, does.
  EXPECT_FALSE(keyboard.inputEnded());
  EXPECT_FALSE(keyboard.takeKey().has_value());
  EXPECT_TRUE(keyboard.inputEnded());
  bool ended = false;
  try {
    // After the end, takeKey reports no key while readKey throws ProgramEndRequest, so a loop that
    // waits for a key through readKey can't spin forever.
    keyboard.readKey();
  } catch (const ProgramEndRequest&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
}

TEST_F(KeyboardTest, ReadKeyAtTheEndOfRedirectedInputEndsTheProgram) {
  host.inputConsole = false;
  static Keyboard* kb = nullptr;
  kb = &keyboard;
  // The loop has no exit of its own: run returns only because readKey ends the program when the
  // input is exhausted.
  EXPECT_EQ(console.run([] {
    for (;;) kb->readKey();
  }),
            0);
  EXPECT_TRUE(console.programEnd.ending());
  EXPECT_EQ(host.output, "");  // an end as endProgram's: no report
}

// An error report with traps 2 to 12 enabled: F2 at the key pause does nothing, a letter ends
// it, and no handler runs.
int g_quitRuns = 0;
// The count comes before endProgram, which leaves the routine, so even a run that ends the program
// would be seen.
void quitHandler() {
  ++g_quitRuns;
  endProgram();
}
// Every trap is enabled and bound before the error, so F2 (trap 2) and keypad up (trap 11) would
// have a handler to run if the key pause dispatched them.
void enableTrapsThenFail() {
  for (int16_t n = 2; n <= 12; ++n) {
    enableKeyTrap(n);
    setKeyTrapHandler(n, quitHandler);
  }
  locateCursor(0, 0);  // Illegal function call
}

// Three taps are scheduled before the program starts, at 300, 600 and 900 ms of machine time. The
// first two are trap keys, and only the third may end the pause.
TEST_F(KeyboardTest, KeyPauseIgnoresTrapKeysAndEndsAtALetter) {
  g_quitRuns = 0;
  host.scheduleTap(300'000'000, scan::F2);             // F2
  host.scheduleTap(600'000'000, scan::UP);             // keypad up: trap 11
  host.scheduleTap(900'000'000, scan::A, false, 'a');  // a
  EXPECT_EQ(console.run(enableTrapsThenFail), 0);
  EXPECT_EQ(g_quitRuns, 0);
  // The lower bound shows that neither trap key ended the pause, and the upper one that the letter
  // did so within 20 ms.
  EXPECT_GE(console.machine.nowNs(), 900'000'000u);
  EXPECT_LT(console.machine.nowNs(), 920'000'000u);
}

// No key is scheduled, so the host's request at 400 ms is the only thing that can end the wait.
// Without a check for it the key pause would hold the program open.
TEST_F(KeyboardTest, KeyPauseEndsWhenTheHostAsksTheProgramToEnd) {
  host.endAt(400'000'000);
  EXPECT_EQ(console.run(enableTrapsThenFail), 0);
  EXPECT_GE(console.machine.nowNs(), 400'000'000u);
  EXPECT_LT(console.machine.nowNs(), 420'000'000u);
}

}  // namespace
}  // namespace zept::console
