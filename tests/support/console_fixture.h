// A console on the test host, for unit tests of the console's services.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_system.h"
#include "console/errors.h"
#include "support/test_host.h"

namespace zept::test {

class ConsoleTest : public ::testing::Test {
 protected:
  TestHost host;
  console::Console console{host};

  // The text of row (1-based) of the text display.
  std::string textRow(int row) const {
    std::string s;
    for (int c = 0; c < console::TEXT_COLUMNS; ++c) {
      s += static_cast<char>(console.memory.text[(row - 1) * console::TEXT_COLUMNS + c].character);
    }
    return s;
  }
  uint8_t pixel(int x, int y) const {
    return console.memory
        .pixels[static_cast<size_t>(y) * console::GRAPHICS_WIDTH + static_cast<size_t>(x)];
  }
};

// What readKey gives for a key without a character: a zero character and the key's code.
inline std::string zeroAnd(uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

// A console that a front end's key events reach at once, typed ahead of what reads them: joins
// a front end's translation to what the console makes of it.
class KeyedConsole {
 public:
  void send(const console::KeyEvent& event) { console.keyboard.keyEvent(event); }
  void send(const std::vector<console::KeyEvent>& events) {
    for (const console::KeyEvent& event : events) send(event);
  }
  // What readKey gives for the keys sent, text by text, until nothing is left.
  std::vector<std::string> readKeys() {
    std::vector<std::string> texts;
    while (console.keyboard.bufferedKeys() > 0) {
      if (std::string text = console.keyboard.readKey(); !text.empty()) texts.push_back(text);
    }
    return texts;
  }
  // How the line input ends with the keys sent: "line: " and the answer, "break" (Ctrl+C,
  // Ctrl+Break), or "open" when the keys leave the line open (the host then ends the run).
  std::string readLine() {
    host.endAt(console.machine.nowNs() + console::NS_PER_SECOND);
    try {
      return "line: " + console.lineInput.readLine("Y/N", console::Where::current());
    } catch (const console::BreakRequest&) {
      return "break";
    } catch (const console::ProgramEndRequest&) {
      return "open";
    }
  }

 private:
  TestHost host;
  console::Console console{host};
};

// The number of the run-time error that the statement raises, or 0 when it raises none.
template <typename F>
int errorRaisedBy(F&& statement) {
  try {
    statement();
  } catch (const console::RuntimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace zept::test
