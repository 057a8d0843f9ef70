// The key buffer and readKey, the Ctrl+NumLock pause, printer echo, Ctrl+Break, Alt+keypad
// entry, redirected input and the key pause's wait.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/console_fixture.h"

namespace zept::console {
namespace {

KeyEvent down(uint8_t scan, uint8_t shift = 0, bool e0 = false, uint8_t character = 0) {
  return KeyEvent{scan, e0, false, shift, character};
}
KeyEvent up(uint8_t scan, uint8_t shift = 0, bool e0 = false) {
  return KeyEvent{scan, e0, true, shift, 0};
}
std::string zeroAnd(uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct ReadKeyCase {
  const char* what;
  KeyEvent event;
  std::optional<std::string> text;  // nullopt: readKey drops the key (or it is never buffered)
};

// The host's layout character is used for a printable key without Ctrl or Alt; the rest
// follows the PC rules for the US layout.
const ReadKeyCase kReadKeyCases[] = {
    {"a from the layout", down(0x1E, 0, false, 'a'), "a"},
    {"layout gives another letter", down(0x10, 0, false, 'a'), "a"},
    {"layout character above 127", down(0x1A, 0, false, 0x81), "\x81"},
    {"a, US rules", down(0x1E), "a"},
    {"Shift+a", down(0x1E, SHIFT_LEFT), "A"},
    {"CapsLock a", down(0x1E, CAPS_LOCK), "A"},
    {"CapsLock Shift+a", down(0x1E, CAPS_LOCK | SHIFT_RIGHT), "a"},
    {"CapsLock 1", down(0x02, CAPS_LOCK), "1"},
    {"Shift+1", down(0x02, SHIFT_LEFT), "!"},
    {"Shift+/", down(0x35, SHIFT_LEFT), "?"},
    {"Space", down(0x39), " "},
    {"Alt+Space", down(0x39, ALT), " "},
    {"Enter", down(0x1C), "\r"},
    {"Enter with the layout's CR", down(0x1C, 0, false, 13), "\r"},
    {"keypad Enter", down(0x1C, 0, true), "\r"},
    {"Ctrl+Enter", down(0x1C, CTRL), "\n"},
    {"Esc", down(0x01), "\x1b"},
    {"Backspace", down(0x0E), "\b"},
    {"Ctrl+Backspace", down(0x0E, CTRL), "\x7f"},
    {"Tab", down(0x0F), "\t"},
    {"Ctrl+a", down(0x1E, CTRL, false, 'a'), "\x01"},
    {"Ctrl+z", down(0x2C, CTRL), "\x1a"},
    {"Ctrl+c", down(0x2E, CTRL | CAPS_LOCK, false, 'C'), "\x03"},
    {"Ctrl and the key labelled Q on a French layout", down(0x1E, CTRL, false, 'q'), "\x11"},
    {"Ctrl+[", down(0x1A, CTRL), "\x1b"},
    {"Ctrl+\\", down(0x2B, CTRL), "\x1c"},
    {"Ctrl+]", down(0x1B, CTRL), "\x1d"},
    {"Ctrl+6", down(0x07, CTRL), "\x1e"},
    {"Ctrl+-", down(0x0C, CTRL), "\x1f"},
    {"keypad /", down(0x35, 0, true, '/'), "/"},
    {"keypad *", down(0x37), "*"},
    {"keypad -", down(0x4A), "-"},
    {"keypad + with Shift", down(0x4E, SHIFT_LEFT), "+"},
    {"keypad 8, NumLock", down(0x48, NUM_LOCK), "8"},
    {"keypad ., NumLock", down(0x53, NUM_LOCK), "."},
    {"F1", down(0x3B), zeroAnd(0x3B)},
    {"F10", down(0x44), zeroAnd(0x44)},
    {"Shift+F1", down(0x3B, SHIFT_RIGHT), zeroAnd(0x54)},
    {"Ctrl+F1", down(0x3B, CTRL), zeroAnd(0x5E)},
    {"Alt+F1", down(0x3B, ALT), zeroAnd(0x68)},
    {"Alt+F10", down(0x44, ALT | CTRL), zeroAnd(0x71)},
    {"F11", down(0x57), zeroAnd(0x85)},
    {"F12", down(0x58), zeroAnd(0x86)},
    {"Shift+F11", down(0x57, SHIFT_LEFT), zeroAnd(0x87)},
    {"Ctrl+F12", down(0x58, CTRL), zeroAnd(0x8A)},
    {"Alt+F12", down(0x58, ALT), zeroAnd(0x8C)},
    {"Alt+a", down(0x1E, ALT, false, 'a'), zeroAnd(0x1E)},
    {"Alt+m", down(0x32, ALT), zeroAnd(0x32)},
    {"Alt+1", down(0x02, ALT), zeroAnd(0x78)},
    {"Alt+0", down(0x0B, ALT), zeroAnd(0x81)},
    {"Alt+-", down(0x0C, ALT), zeroAnd(0x82)},
    {"Alt+=", down(0x0D, ALT), zeroAnd(0x83)},
    {"keypad Home", down(0x47), zeroAnd(0x47)},
    {"Home", down(0x47, 0, true), zeroAnd(0x47)},
    {"keypad up", down(0x48), zeroAnd(0x48)},
    {"up, NumLock on", down(0x48, NUM_LOCK, true), zeroAnd(0x48)},
    {"keypad up, NumLock and Shift", down(0x48, NUM_LOCK | SHIFT_LEFT), zeroAnd(0x48)},
    {"PgUp", down(0x49, 0, true), zeroAnd(0x49)},
    {"left", down(0x4B, 0, true), zeroAnd(0x4B)},
    {"right", down(0x4D, 0, true), zeroAnd(0x4D)},
    {"End", down(0x4F, 0, true), zeroAnd(0x4F)},
    {"down", down(0x50, 0, true), zeroAnd(0x50)},
    {"PgDn", down(0x51, 0, true), zeroAnd(0x51)},
    {"Ins", down(0x52, 0, true), zeroAnd(0x52)},
    {"keypad Del", down(0x53), zeroAnd(0x53)},
    {"Del", down(0x53, SHIFT_LEFT, true), zeroAnd(0x53)},
    {"Ctrl+PrtSc", down(0x37, CTRL, true), zeroAnd(0x72)},
    {"Ctrl+keypad *", down(0x37, CTRL), zeroAnd(0x72)},
    {"Ctrl+left", down(0x4B, CTRL, true), zeroAnd(0x73)},
    {"Ctrl+keypad left", down(0x4B, CTRL | NUM_LOCK), zeroAnd(0x73)},
    {"Ctrl+right", down(0x4D, CTRL, true), zeroAnd(0x74)},
    {"Ctrl+End", down(0x4F, CTRL, true), zeroAnd(0x75)},
    {"Ctrl+PgDn", down(0x51, CTRL), zeroAnd(0x76)},
    {"Ctrl+Home", down(0x47, CTRL, true), zeroAnd(0x77)},
    {"Shift+Tab", down(0x0F, SHIFT_LEFT), zeroAnd(0x0F)},
    {"Ctrl+2", down(0x03, CTRL), zeroAnd(0x03)},
    // Dropped by readKey.
    {"keypad centre", down(0x4C), std::nullopt},
    {"Ctrl+PgUp", down(0x49, CTRL, true), std::nullopt},
    {"Ctrl+up", down(0x48, CTRL, true), std::nullopt},
    {"Ctrl+Break", down(0x46, CTRL, true), std::nullopt},
    {"Ctrl+Tab", down(0x0F, CTRL), std::nullopt},
    {"Alt+Esc", down(0x01, ALT), std::nullopt},
    {"Alt+Enter", down(0x1C, ALT), std::nullopt},
    {"Alt+[", down(0x1A, ALT), std::nullopt},
    {"Alt+up", down(0x48, ALT, true), std::nullopt},
    {"Ctrl+1", down(0x02, CTRL), std::nullopt},
    // Never buffered.
    {"left Shift", down(0x2A, SHIFT_LEFT), std::nullopt},
    {"Ctrl", down(0x1D, CTRL), std::nullopt},
    {"CapsLock", down(0x3A, CAPS_LOCK), std::nullopt},
    {"NumLock", down(0x45, NUM_LOCK), std::nullopt},
    {"PrtSc", down(0x37, 0, true), std::nullopt},
    {"release of a", up(0x1E), std::nullopt},
};

class KeyboardTest : public test::ConsoleTest {
 protected:
  void send(const KeyEvent& event) { keyboard.keyEvent(event); }
  void tap(uint8_t scan, uint8_t shift = 0, bool e0 = false) {
    send(down(scan, shift, e0));
    send(up(scan, shift, e0));
  }
  Keyboard& keyboard = console.keyboard;
};

TEST_F(KeyboardTest, ReadKeyGivesACharacterOrAZeroAndTheCodeAndDropsTheRest) {
  for (const ReadKeyCase& c : kReadKeyCases) {
    SCOPED_TRACE(c.what);
    send(c.event);
    std::string expected = c.text.value_or("");
    EXPECT_EQ(keyboard.readKey(), expected);
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

TEST_F(KeyboardTest, ReadKeySkipsDroppedKeysToTheNextKey) {
  send(down(0x4C));              // keypad centre
  send(down(0x48, CTRL, true));  // Ctrl+up
  send(down(0x1E));
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
}

TEST_F(KeyboardTest, TakeKeyAlsoReturnsWhatReadKeyDrops) {
  send(down(0x48, CTRL, true));
  std::optional<BufferedKey> key = keyboard.takeKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 0);
  EXPECT_EQ(key->scanCode, key_code::CTRL_UP);
  EXPECT_TRUE(key->e0);
  EXPECT_EQ(key->shift, CTRL);
  EXPECT_FALSE(keyboard.takeKey().has_value());
}

TEST_F(KeyboardTest, KeyBufferHoldsFifteenKeys) {
  const std::string letters = "abcdefghijklmnopq";  // 17 keys
  const uint8_t scans[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10};
  for (uint8_t scan : scans) tap(scan);
  std::string read;
  for (std::string k = keyboard.readKey(); !k.empty(); k = keyboard.readKey()) read += k;
  EXPECT_EQ(read, letters.substr(0, KEY_BUFFER_CAPACITY));
}

TEST_F(KeyboardTest, CtrlBreakJoinsTheKeysTypedAheadAndReadKeyDropsIt) {
  tap(0x1E);
  tap(0x30);
  send(down(0x46, CTRL, true));
  tap(0x2E);
  EXPECT_EQ(keyboard.takeKey()->character, 'a');
  EXPECT_EQ(keyboard.takeKey()->character, 'b');
  std::optional<BufferedKey> key = keyboard.takeKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 0);
  EXPECT_EQ(key->scanCode, key_code::BREAK);
  EXPECT_EQ(keyboard.takeKey()->character, 'c');
  // Ctrl+ScrollLock of an older keyboard is Break too; readKey passes over it.
  tap(0x1E);
  send(down(0x46, CTRL));
  tap(0x30);
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "b");
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(KeyboardTest, AltWithKeypadDigitsTypesTheCodeWhenAltComesUp) {
  send(down(0x38, ALT));
  tap(0x4F, ALT);  // 1
  tap(0x48, ALT);  // 8
  tap(0x52, ALT);  // 0
  EXPECT_EQ(keyboard.readKey(), "");
  send(up(0x38));
  EXPECT_EQ(keyboard.readKey(), "\xB4");  // 180
  // A code of 0, or Alt alone, types nothing.
  send(down(0x38, ALT));
  tap(0x52, ALT);
  send(up(0x38));
  send(down(0x38, ALT));
  send(up(0x38));
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
}

TEST_F(KeyboardTest, CtrlPrtScSwitchesPrinterEchoAndGoesOnToTheBuffer) {
  EXPECT_FALSE(keyboard.printerEcho());
  send(down(0x37, CTRL, true));
  EXPECT_TRUE(keyboard.printerEcho());
  console.display.printText("hi", false);
  EXPECT_EQ(host.printer, "hi");
  send(down(0x37, CTRL));  // the keypad's asterisk shares the scan code
  EXPECT_FALSE(keyboard.printerEcho());
  console.display.printText("no", false);
  EXPECT_EQ(host.printer, "hi");
  EXPECT_EQ(keyboard.readKey(), zeroAnd(0x72));
  EXPECT_EQ(keyboard.readKey(), zeroAnd(0x72));
  send(down(0x37, SHIFT_LEFT | ALT, true));  // Alt+PrtSc (SysRq) switches nothing
  EXPECT_FALSE(keyboard.printerEcho());
}

TEST_F(KeyboardTest, PauseEndsOnlyAtAKeyThatIsNoShiftLockOrIns) {
  send(down(0x1D, CTRL));
  send(down(0x45, CTRL));
  ASSERT_TRUE(keyboard.paused());
  const KeyEvent keepers[] = {
      up(0x45),
      up(0x1D),
      down(0x1D, CTRL, true),
      up(0x1D, 0, true),
      down(0x2A),
      up(0x2A),
      down(0x36),
      up(0x36),
      down(0x38),
      up(0x38),
      down(0x38, 0, true),
      down(0x3A),
      up(0x3A),
      down(0x45),
      down(0x46),
      up(0x46),
      down(0x52),
      down(0x52, 0, true),
      up(0x52, 0, true),
  };
  for (const KeyEvent& e : keepers) {
    send(e);
    EXPECT_TRUE(keyboard.paused()) << "scan " << int(e.scanCode) << " release " << e.release;
  }
  send(down(0x1E));  // a letter ends it and is consumed
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
  // A release ends it as well: Esc's, or a letter's.
  for (uint8_t scan : {0x01, 0x1E}) {
    send(down(0x45, CTRL));
    send(up(scan));
    EXPECT_FALSE(keyboard.paused()) << int(scan);
  }
  // Alt+Ctrl+NumLock is no pause.
  send(down(0x45, CTRL | ALT));
  EXPECT_FALSE(keyboard.paused());
}

TEST_F(KeyboardTest, PauseHoldsThePollPointWhileTrapKeysAreCaught) {
  static int runs = 0;
  static Keyboard* kb = nullptr;
  runs = 0;
  kb = &keyboard;
  keyboard.enableKeyTrap(5, Where::current());
  keyboard.setKeyTrapHandler(
      5, [] { ++runs, kb->returnFromSubroutine(Where::current()); }, Where::current());
  const uint64_t t0 = console.machine.nowNs() + 1'000'000;
  host.schedule(t0, down(0x45, CTRL));
  host.schedule(t0 + 100'000'000, down(0x3F));  // F5 during the pause: caught, no end
  host.schedule(t0 + 200'000'000, down(0x2A, SHIFT_LEFT));
  host.schedule(t0 + 500'000'000, down(0x39, 0, false, ' '));  // ends it
  while (console.machine.nowNs() < t0 + 2'000'000) {
    keyboard.pollEvents(Where::current());
  }
  EXPECT_GE(console.machine.nowNs(), t0 + 500'000'000);
  EXPECT_LT(console.machine.nowNs(), t0 + 520'000'000);
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(runs, 1);  // handled after the pause, at the poll point that held it
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(KeyboardTest, RedirectedInputIsReadByteByByteUntilItsEnd) {
  host.inputConsole = false;
  host.input = std::string("q\r\0", 3);
  tap(0x1E);  // the keyboard is not where keys come from now
  EXPECT_EQ(keyboard.readKey(), "q");
  EXPECT_EQ(keyboard.takeKey()->character, '\r');
  std::optional<BufferedKey> zero = keyboard.takeKey();  // a zero byte is no Ctrl+Break
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->character, 0);
  EXPECT_NE(zero->scanCode, key_code::BREAK);
  EXPECT_FALSE(keyboard.inputEnded());
  EXPECT_FALSE(keyboard.takeKey().has_value());
  EXPECT_TRUE(keyboard.inputEnded());
  bool ended = false;
  try {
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
void quitHandler() {
  ++g_quitRuns;
  endProgram();
}
void enableTrapsThenFail() {
  for (int16_t n = 2; n <= 12; ++n) {
    enableKeyTrap(n);
    setKeyTrapHandler(n, quitHandler);
  }
  locateCursor(0, 0);  // Illegal function call
}

TEST_F(KeyboardTest, KeyPauseIgnoresTrapKeysAndEndsAtALetter) {
  g_quitRuns = 0;
  host.scheduleTap(300'000'000, 0x3C);              // F2
  host.scheduleTap(600'000'000, 0x48);              // keypad up: trap 11
  host.scheduleTap(900'000'000, 0x1E, false, 'a');  // a
  EXPECT_EQ(console.run(enableTrapsThenFail), 0);
  EXPECT_EQ(g_quitRuns, 0);
  EXPECT_GE(console.machine.nowNs(), 900'000'000u);
  EXPECT_LT(console.machine.nowNs(), 920'000'000u);
}

TEST_F(KeyboardTest, KeyPauseEndsWhenTheHostAsksTheProgramToEnd) {
  host.endAt(400'000'000);
  EXPECT_EQ(console.run(enableTrapsThenFail), 0);
  EXPECT_GE(console.machine.nowNs(), 400'000'000u);
  EXPECT_LT(console.machine.nowNs(), 420'000'000u);
}

}  // namespace
}  // namespace zept::console
