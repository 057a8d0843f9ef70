// A console on the test host, for unit tests of the console's services.
#pragma once

#include <gtest/gtest.h>

#include <string>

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
