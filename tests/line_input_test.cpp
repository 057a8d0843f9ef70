// The console's prompted line input: answers, editing keys, the display of the line, the
// line's limit, "Redo from start", Ctrl+C and redirected input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/errors.h"
#include "console/line_input.h"
#include "host/input/virtual_keyboard.h"
#include "support/console_fixture.h"

namespace zept::test {
namespace {

using console::takeAnswer;

constexpr uint64_t MS = 1'000'000;

TEST(TakeAnswer, QuoteAndCommaRules) {
  struct Case {
    std::string line;
    std::string answer;
    bool redo;
  };
  const std::vector<Case> cases = {
      {"yes", "yes", false},
      {"  yes  ", "yes", false},
      {"\t yes", "yes", false},
      {"", "", false},
      {"   ", "", false},
      {"\"y,n\"", "y,n", false},
      {"  \"a b \"  ", "a b ", false},
      {"\"yes", "yes", false},
      {"y,n", "y", true},
      {"y,", "y", true},
      {"\"y\" n", "y", true},
      {"\"y\",", "y", true},
      {"a \"b\"", "a \"b\"", false},
      {"YES", "YES", false},
  };
  for (const Case& c : cases) {
    console::LineAnswer taken = takeAnswer(c.line);
    EXPECT_EQ(taken.answer, c.answer) << "line [" << c.line << "]";
    EXPECT_EQ(taken.redo, c.redo) << "line [" << c.line << "]";
  }
}

class LineInputTest : public ConsoleTest {
 protected:
  host::VirtualKeyboard keyboard;
  uint64_t nextNs = 20 * MS;

  // A tap of the named key, 50 ms after the previous one.
  void key(std::string_view name) {
    for (const auto& e : keyboard.press(name)) host.schedule(nextNs, e);
    for (const auto& e : keyboard.release(name)) host.schedule(nextNs + 20 * MS, e);
    nextNs += 50 * MS;
  }
  void type(std::string_view text) {
    for (char c : text) key(host::VirtualKeyboard::keyNameForCharacter(c));
  }
  // Keys pressed all at once, so that they wait in the key buffer together.
  void typeAhead(std::string_view text) {
    for (char c : text) {
      std::string name = host::VirtualKeyboard::keyNameForCharacter(c);
      for (const auto& e : keyboard.press(name)) host.schedule(nextNs, e);
      for (const auto& e : keyboard.release(name)) host.schedule(nextNs, e);
    }
    nextNs += 50 * MS;
  }
  std::string readLine(std::string_view prompt = "Y/N") {
    return console.lineInput.readLine(prompt, console::Where::current());
  }
  // Bells rung so far: each sounds for a fixed number of sound ticks, one after the other.
  // Counted once every bell queued has played.
  int bells() {
    for (int i = 0; i < 20 * console::Sound::BELL_TICKS; ++i) console.machine.waitPass();
    int ticks = 0;
    for (int f : host.tickFrequencies) ticks += f == console::Sound::BELL_HZ;
    return (ticks + console::Sound::BELL_TICKS / 2) / console::Sound::BELL_TICKS;
  }
  void startAt(int row, int column) {
    console.display.clearScreen();
    console.display.locateCursor(static_cast<int16_t>(row), static_cast<int16_t>(column),
                                 console::Where::current());
  }
};

TEST_F(LineInputTest, ShowsPromptEchoesAndEndsWithNewLine) {
  startAt(13, 16);
  type("yes");
  key("Enter");
  EXPECT_EQ(readLine(), "yes");
  EXPECT_EQ(textRow(13).substr(15, 10), "Y/N? yes  ");
  EXPECT_EQ(console.display.state().cursorRow, 14);
  EXPECT_EQ(console.display.state().cursorColumn, 1);
  EXPECT_FALSE(console.memory.cursor.visible);
}

TEST_F(LineInputTest, EditingKeys) {
  struct Case {
    std::vector<std::string> keys;  // a key name, or "=text" to type text
    std::string answer;
  };
  const std::vector<Case> cases = {
      {{"=abc", "Home", "Backspace"}, "bc"},            // at the start: the character under it
      {{"=abc", "Backspace", "Backspace"}, "a"},        // left of the cursor
      {{"=abc", "Ctrl+h"}, "ab"},                       // Ctrl+H is Backspace
      {{"=ab", "Right", "=c"}, "ab c"},                 // right at the end types a blank
      {{"=abc", "Left", "Left", "=X"}, "aXc"},          // overwrite
      {{"=abc", "Left", "Left", "Ins", "=X"}, "aXbc"},  // insert
      {{"=abc", "Left", "Ctrl+r", "=X"}, "abXc"},       // Ctrl+R is Ins
      {{"=abc", "Ins", "Left", "=X"}, "abX"},           // a cursor move ends insert mode
      {{"=abc", "Ins", "Ins", "Home", "=X"}, "Xbc"},    // Ins switches back
      {{"=abc", "Home", "Del"}, "bc"},
      {{"=abc", "Del"}, "abc"},           // nothing under the cursor
      {{"=abc", "Ctrl+k", "=X"}, "Xbc"},  // Ctrl+K is Home
      {{"=abc", "Home", "End", "=d"}, "abcd"},
      {{"=abc", "Home", "Ctrl+n", "=d"}, "abcd"},           // Ctrl+N is End
      {{"=abc", "Ctrl+]", "=X"}, "abX"},                    // Ctrl+] is cursor left
      {{"=abc", "Home", "Ctrl+\\", "=X"}, "aXc"},           // Ctrl+\ is cursor right
      {{"=abc def", "Left", "Left", "Ctrl+End"}, "abc d"},  // erase to the end
      {{"=abc def", "Left", "Left", "Ctrl+e"}, "abc d"},
      {{"=abc", "Esc", "=xy"}, "xy"},
      {{"=abc", "Ctrl+u", "=z"}, "z"},
      {{"=ab. cd", "Ctrl+Left", "=X"}, "ab. Xd"},  // start of the previous word
      {{"=ab. cd", "Ctrl+Left", "Ctrl+Left", "=X"}, "Xb. cd"},
      {{"=ab. cd", "Ctrl+b", "Ctrl+b", "=X"}, "Xb. cd"},
      {{"=ab. cd", "Home", "Ctrl+Right", "=X"}, "ab. Xd"},  // start of the next word
      {{"=ab. cd", "Home", "Ctrl+f", "Ctrl+f", "=X"}, "ab. cdX"},
      {{"=ab", "Tab", "=c"}, "ab      c"},  // blanks to the next multiple of 8
      {{"=abcdefgh", "Tab", "=c"}, "abcdefgh        c"},
      {{"=ab", "Ctrl+i", "=c"}, "ab      c"},
      {{"=a", "F11", "F12", "Ctrl+j", "Ctrl+t", "=b"}, "ab"},
      {{"=a", "Up", "Down", "PgUp", "Ctrl+g", "=b"}, "ab"},  // refused with the bell
  };
  for (const Case& c : cases) {
    for (const std::string& k : c.keys) {
      if (k[0] == '=') {
        type(k.substr(1));
      } else {
        key(k);
      }
    }
    key("Enter");
    std::string joined;
    for (const std::string& k : c.keys) joined += k + " ";
    EXPECT_EQ(readLine(), c.answer) << joined;
  }
}

TEST_F(LineInputTest, RefusedKeysRingTheBellAndFunctionKeysDoNot) {
  type("a");
  key("F11");
  key("F5");
  key("Up");
  key("PgDn");
  key("Ctrl+Home");
  key("Enter");
  EXPECT_EQ(readLine(), "a");
  EXPECT_EQ(bells(), 3);
}

TEST_F(LineInputTest, LineWrapsOverRowsAndDisplayFollowsEdits) {
  startAt(1, 70);  // "Y/N? " fills columns 70 to 74
  type("abcdefghij");
  key("Home");
  key("Del");
  key("Del");
  key("Enter");
  EXPECT_EQ(readLine(), "cdefghij");
  EXPECT_EQ(textRow(1).substr(69), "Y/N? cdefgh");
  EXPECT_EQ(textRow(2).substr(0, 6), "ij    ");
  EXPECT_EQ(console.display.state().cursorRow, 3);
}

TEST_F(LineInputTest, InsertShiftsTheRestOfTheLineOnScreen) {
  startAt(5, 1);
  type("ac");
  key("Left");
  key("Ins");
  type("b");
  key("Enter");
  EXPECT_EQ(readLine(), "abc");
  EXPECT_EQ(textRow(5).substr(0, 9), "Y/N? abc ");
}

TEST_F(LineInputTest, LineHoldsAtMost255Characters) {
  startAt(1, 1);
  type(std::string(255, 'x'));
  type("y");     // refused
  key("Right");  // would type a blank: refused too
  key("Enter");
  EXPECT_EQ(readLine(), std::string(255, 'x'));
  EXPECT_EQ(bells(), 2);
}

TEST_F(LineInputTest, TypedAheadBatchOverTheLimitIsRefusedWhole) {
  startAt(1, 1);
  type(std::string(250, 'x'));
  typeAhead("abcdefgh");  // 258 characters: the whole batch goes
  typeAhead("abcd");      // 254: fits
  key("Enter");
  EXPECT_EQ(readLine(), std::string(250, 'x') + "abcd");
  EXPECT_EQ(bells(), 1);
}

TEST_F(LineInputTest, MalformedAnswerAsksAgain) {
  startAt(3, 1);
  type("y,n");
  key("Enter");
  type("\"y,n\"");
  key("Enter");
  EXPECT_EQ(readLine(), "y,n");
  EXPECT_EQ(textRow(3).substr(0, 9), "Y/N? y,n ");
  EXPECT_EQ(textRow(4).substr(0, 5), "     ");
  EXPECT_EQ(textRow(5).substr(0, 16), "Redo from start ");
  EXPECT_EQ(textRow(6).substr(0, 11), "Y/N? \"y,n\" ");
}

TEST_F(LineInputTest, CtrlCAbandonsTheInputAfterTheTypedText) {
  for (const char* breakKey : {"Ctrl+c", "Ctrl+Pause"}) {
    startAt(13, 16);
    type("ye");
    key("Home");
    key(breakKey);
    EXPECT_THROW(readLine(), console::BreakRequest) << breakKey;
    EXPECT_EQ(console.display.state().cursorRow, 13);
    EXPECT_EQ(console.display.state().cursorColumn, 23) << breakKey;
    EXPECT_FALSE(console.memory.cursor.visible);
  }
}

TEST_F(LineInputTest, CtrlBreakTypedAheadAbandonsTheInputAfterTheKeysBeforeIt) {
  startAt(13, 16);
  for (const char* name : {"y", "e", "Ctrl+Pause"}) {
    for (const auto& e : keyboard.press(name)) host.schedule(nextNs, e);
  }
  EXPECT_THROW(readLine(), console::BreakRequest);
  EXPECT_EQ(textRow(13).substr(15, 8), "Y/N? ye ");
  EXPECT_EQ(console.display.state().cursorColumn, 23);
}

TEST_F(LineInputTest, TrapKeysAreHeldUntilTheGamePollsAgain) {
  static int runs;
  runs = 0;
  console::Where here = console::Where::current();
  console.keyboard.enableKeyTrap(2, here);
  console.keyboard.setKeyTrapHandler(
      2,
      [] {
        ++runs;
        console::returnFromSubroutine();
      },
      here);
  type("y");
  key("F2");
  type("es");
  key("Enter");
  EXPECT_EQ(readLine(), "yes");
  EXPECT_EQ(runs, 0);
  console::pollEvents(here);
  EXPECT_EQ(runs, 1);
}

// A host that keeps a copy of display memory as presented at one chosen retrace.
class PeekHost : public TestHost {
 public:
  uint64_t peekAtNs = 0;
  bool peeked = false;
  console::DisplayMemory seen;
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override {
    TestHost::present(memory, machineNs);
    if (!peeked && machineNs >= peekAtNs) {
      seen = memory;
      peeked = true;
    }
  }
};

TEST(LineInputCursor, ShownAtTheEditingPlaceWhileWaiting) {
  struct Case {
    bool graphics;
    std::vector<std::string> keys;
    int column;  // where the cursor stands when the peek is taken
    bool insertShape;
  };
  const std::vector<Case> cases = {
      {true, {"a", "b"}, 23, false},
      {true, {"a", "b", "Left", "Ins"}, 22, true},
      {false, {"a", "b"}, 23, false},
      {false, {"a", "b", "Left", "Ins"}, 22, true},
  };
  for (const Case& c : cases) {
    PeekHost host;
    console::Console console{host};
    console::Where here = console::Where::current();
    if (c.graphics) console.display.setScreenMode(13, here);
    console.display.setTextColor(1, here);
    console.display.locateCursor(13, 16, here);
    host::VirtualKeyboard keyboard;
    uint64_t t = 20 * MS;
    for (const std::string& k : c.keys) {
      for (const auto& e : keyboard.press(k)) host.schedule(t, e);
      for (const auto& e : keyboard.release(k)) host.schedule(t + 20 * MS, e);
      t += 50 * MS;
    }
    host.peekAtNs = t + 100 * MS;
    host.endAt(t + 200 * MS);
    EXPECT_THROW(console.lineInput.readLine("Y/N", here), console::ProgramEndRequest);
    ASSERT_TRUE(host.peeked);
    if (c.graphics) {
      // The cell is inverted with the text colour (1), all of it or its lower four rows;
      // once the input is left, memory holds the cell as it is without the cursor.
      int x0 = 8 * (c.column - 1), y0 = 8 * (13 - 1);
      int firstRow = c.insertShape ? 4 : 0;
      for (int y = y0; y < y0 + 8; ++y) {
        for (int x = x0; x < x0 + 8; ++x) {
          size_t i = static_cast<size_t>(y) * console::GRAPHICS_WIDTH + static_cast<size_t>(x);
          int expected = console.memory.pixels[i] ^ (y - y0 >= firstRow ? 1 : 0);
          EXPECT_EQ(host.seen.pixels[i], expected) << "cell row " << y - y0 << " column " << x - x0;
        }
      }
    } else {
      EXPECT_TRUE(host.seen.cursor.visible);
      EXPECT_EQ(host.seen.cursor.row, 13);
      EXPECT_EQ(host.seen.cursor.column, c.column);
      EXPECT_EQ(host.seen.cursor.firstLine, c.insertShape ? 8 : 14);
    }
    EXPECT_FALSE(console.memory.cursor.visible);  // taken away when the input is left
  }
}

class RedirectedLineInputTest : public LineInputTest {
 protected:
  void SetUp() override { host.inputConsole = false; }
};

TEST_F(RedirectedLineInputTest, LinesEndAtCarriageReturnOrLineFeed) {
  host.input = "yes\r\n  no \nlast\n";
  EXPECT_EQ(readLine(), "yes");
  EXPECT_EQ(readLine(), "no");
  EXPECT_EQ(readLine(), "last");
  EXPECT_EQ(errorRaisedBy([&] { readLine(); }), console::ERROR_INPUT_PAST_END);
}

TEST_F(RedirectedLineInputTest, EndOfInputInTheMiddleOfALine) {
  host.input = "ye";
  EXPECT_EQ(errorRaisedBy([&] { readLine(); }), console::ERROR_INPUT_PAST_END);
}

}  // namespace
}  // namespace zept::test
