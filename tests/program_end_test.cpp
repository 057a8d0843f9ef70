/*
 * Runs tiny programs to their end and checks what they leave on the display and on standard
 * output. A program ends either through endProgram or through a run-time error, which console.run
 * turns into a report. Redirection and key taps have to be arranged on the host before run,
 * because run returns only when the ending, with any pause for a key, is over.
 */
#include "console/program_end.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/errors.h"
#include "console/scan_codes.h"
#include "support/console_fixture.h"

namespace zept::console {
namespace {

class ProgramEndTest : public test::ConsoleTest {};

// Numbers without a text of their own, here 1 and 255, share one fallback message.
TEST(ErrorMessages, KnownNumbersAndTheRest) {
  EXPECT_EQ(errorMessage(3), "RETURN without GOSUB");
  EXPECT_EQ(errorMessage(5), "Illegal function call");
  EXPECT_EQ(errorMessage(6), "Overflow");
  EXPECT_EQ(errorMessage(7), "Out of memory");
  EXPECT_EQ(errorMessage(13), "Type mismatch");
  EXPECT_EQ(errorMessage(62), "Input past end of file");
  EXPECT_EQ(errorMessage(ERROR_OUT_OF_STACK_SPACE), "Out of stack space");
  EXPECT_EQ(errorMessage(1), "Unprintable error");
  EXPECT_EQ(errorMessage(255), "Unprintable error");
}

// Only the form is checked, since the digits stand for the place of this very call. Four digits, a
// colon and four digits make the length 9.
TEST(ErrorMessages, LocationIsTwoGroupsOfFourHexDigits) {
  std::string location = errorLocation(Where::current());
  ASSERT_EQ(location.size(), 9u);
  EXPECT_EQ(location[4], ':');
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_TRUE(std::isdigit(location[i]) || (location[i] >= 'A' && location[i] <= 'F'));
  }
}

// Routines of a pretend game.
void raiseIllegalFunctionCall() {
  // Position 0, 0 is refused with error 5, which gives the tests below their run-time error.
  locateCursor(0, 0);
}
void endOnTheGraphicsDisplay() {
  setScreenMode(GRAPHICS_MODE_13);
  printText("score", true);
  endProgram();
}
void endOnTheTitlePage() {
  printText("title", true);
  endProgram();
}

TEST_F(ProgramEndTest, RedirectedErrorReportGoesToStandardOutputWithoutAPause) {
  host.outputConsole = false;
  EXPECT_EQ(console.run(raiseIllegalFunctionCall), 0);
  std::string prefix = "\r\nIllegal function call in module ZEPTV2   at address ";
  ASSERT_EQ(host.output.substr(0, prefix.size()), prefix);
  // After the prefix come the 9 characters of the location and a line end of 2. No key is
  // scheduled, so the run coming back at all shows that it did not pause.
  EXPECT_EQ(host.output.size(), prefix.size() + 9 + 2);
  EXPECT_EQ(host.output.substr(host.output.size() - 2), "\r\n");
  EXPECT_TRUE(console.programEnd.ending());
}

TEST_F(ProgramEndTest, EndProgramOnTheGraphicsDisplayLeavesTheEmptyTextDisplay) {
  EXPECT_EQ(console.run(endOnTheGraphicsDisplay), 0);
  EXPECT_FALSE(console.memory.graphics);
  // The mode change wipes the display, so "score" is gone too.
  EXPECT_EQ(textRow(1), std::string(80, ' '));
  EXPECT_EQ(host.output, "");
}

TEST_F(ProgramEndTest, EndProgramInTheStartModeLeavesTheScreen) {
  EXPECT_EQ(console.run(endOnTheTitlePage), 0);
  EXPECT_EQ(textRow(1).substr(0, 5), "title");
}

TEST_F(ProgramEndTest, ErrorOnTheConsoleWritesTheReportAndWaitsForAKey) {
  // A letter a little later ends the key pause.
  host.scheduleTap(500'000'000, scan::A, false, 'a');
  EXPECT_EQ(console.run(raiseIllegalFunctionCall), 0);
  // The report starts with a line end, so it stands on row 2.
  EXPECT_EQ(textRow(2).substr(0, 22), "Illegal function call ");
  // The comparison stops at the 'a' of "at address", before the digits that vary.
  EXPECT_EQ(textRow(2).substr(22, 20), "in module ZEPTV2   a");
  EXPECT_EQ(textRow(3), std::string(80, ' '));
  EXPECT_EQ(textRow(4).substr(0, 31), "Hit any key to return to system");
  EXPECT_GE(console.machine.nowNs(), 500'000'000u);
}

TEST_F(ProgramEndTest, KeyTypedDuringThePauseDelayIsDiscarded) {
  // The report and the pause line take well under 10 ms: this key comes during the short
  // delay that follows them, and the pause waits for the next one.
  host.scheduleTap(10'000'000, scan::B, false, 'b');
  host.scheduleTap(500'000'000, scan::A, false, 'a');
  EXPECT_EQ(console.run(raiseIllegalFunctionCall), 0);
  // Had 'b' ended the pause, the run would have finished long before 500 ms.
  EXPECT_GE(console.machine.nowNs(), 500'000'000u);
}

}  // namespace
}  // namespace zept::console
