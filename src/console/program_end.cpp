#include "console/program_end.h"

#include <string>

#include "console/console_system.h"

namespace zept::console {
namespace {
// The key pause's short busy delay (a count-down of 200 x 1,000 steps): 20 ms of machine time.
constexpr uint32_t BUSY_DELAY_NUMBER_OPS = 10'000;
}  // namespace

ProgramEnd::ProgramEnd(Console& console) : console_(console) {}

void ProgramEnd::endSequence(bool keyPauseWanted) {
  ending_ = true;
  console_.sound.shutDown();
  if (keyPauseWanted && console_.port.inputIsConsole() && console_.port.outputIsConsole()) {
    keyPause();
  }
  console_.display.shutDown();
  console_.keyboard.shutDown();
}

void ProgramEnd::errorReport(const RuntimeError& error) {
  std::string line = "\r\n";
  line += errorMessage(error.number);
  line += " in ";
  line += "module ";
  line += MODULE_NAME;
  line += " at address ";
  line += errorLocation(error.where);
  line += "\r\n";
  writeStandardOutput(line);
  endSequence(true);
}

void ProgramEnd::breakPath() {
  console_.keyboard.discardKeys();
  writeStandardOutput("*Break*");
  endSequence(true);
}

void ProgramEnd::keyPause() {
  writeStandardOutput("\r\n");
  writeStandardOutput("Hit any key to return to system");
  console_.machine.busyDelay(Cost::NUMBER, BUSY_DELAY_NUMBER_OPS);
  // Keys typed during the delay are handed over now, so that the discard takes them too.
  console_.keyboard.collect();
  console_.keyboard.discardKeys();
  console_.keyboard.waitForKey();
  writeStandardOutput("\r\n");
}

void ProgramEnd::writeStandardOutput(std::string_view text) {
  if (!console_.port.outputIsConsole()) {
    console_.port.writeOutput(text);
    return;
  }
  Display& display = console_.display;
  for (char c : text) {
    if (c == '\r') {
      display.state().cursorColumn = 1;
    } else if (c == '\n') {
      // A line feed after a carriage return moves down one row, scrolling at the bottom.
      display.newLine();
    } else {
      display.writeChar(static_cast<uint8_t>(c));
    }
  }
}

}  // namespace zept::console
