/*
 * Exercises number formatting, the palette, and the cursor, colour, scrolling and mode rules of
 * the display. Most tests call Display and then read its state or the console's memory: character
 * cells in text mode, pixels in graphics mode. Cursor rows and columns count from 1, pixels from
 * 0. Each test gets a fresh console that starts in text mode, so those about graphics call
 * graphics() first.
 */
#include "console/display.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/console_fixture.h"

namespace zept::console {
namespace {

using test::ConsoleTest;
using test::errorRaisedBy;

// The first character is the sign's place, blank unless the number is negative, and a zero before
// the point is left out. Up to seven significant digits are shown: 86399.9921875 becomes 86399.99,
// and 12345678, which needs eight, turns to exponent form. 99999999 is not a single and is already
// 100000000 when it arrives, hence 1E+08. Negative zero and NaN lose their sign.
TEST(NumberFormat, FormatsAsTheConsolePrintsNumbers) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {7.0f, " 7"},
      {21.0f, " 21"},
      {-3.0f, "-3"},
      {1.5f, " 1.5"},
      {0.5f, " .5"},
      {100.0f, " 100"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {-0.25f, "-.25"},
      {0.1f, " .1"},
      {10000000.0f, " 1E+07"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {1e20f, " 1E+20"},
      {9999999.0f, " 9999999"},
      {99999999.0f, " 1E+08"},
      {-0.0f, " 0"},
      {1.1f, " 1.1"},
      {86399.9921875f, " 86399.99"},
      {3.4028235e38f, " 3.402823E+38"},
      {1e-45f, " 1.401298E-45"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
      {-std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Components run from 0 to 63. Entries 16 to 31 are greys; after them come nine blocks of 24,
// block n starting at 32 + 24 * (n - 1), so block 3 starts at 80 and block 9 at 224. That ends at
// 247, and the last eight entries are black.
TEST(Palette, HoldsTheStandardColoursGreysAndColourBlocks) {
  EXPECT_EQ(GRAPHICS_PALETTE[1], (Rgb6{0, 0, 42}));
  EXPECT_EQ(GRAPHICS_PALETTE[6], (Rgb6{42, 21, 0}));
  EXPECT_EQ(GRAPHICS_PALETTE[14], (Rgb6{63, 63, 21}));
  EXPECT_EQ(GRAPHICS_PALETTE[16], (Rgb6{0, 0, 0}));
  EXPECT_EQ(GRAPHICS_PALETTE[23], (Rgb6{24, 24, 24}));
  EXPECT_EQ(GRAPHICS_PALETTE[31], (Rgb6{63, 63, 63}));
  EXPECT_EQ(GRAPHICS_PALETTE[32], (Rgb6{0, 0, 63}));         // block 1, entry 0
  EXPECT_EQ(GRAPHICS_PALETTE[33], (Rgb6{16, 0, 63}));        // block 1, entry 1
  EXPECT_EQ(GRAPHICS_PALETTE[40], (Rgb6{63, 0, 0}));         // block 1, entry 8
  EXPECT_EQ(GRAPHICS_PALETTE[55], (Rgb6{0, 16, 63}));        // block 1, entry 23
  EXPECT_EQ(GRAPHICS_PALETTE[80 + 13], (Rgb6{58, 63, 45}));  // block 3, entry 13
  EXPECT_EQ(GRAPHICS_PALETTE[224 + 5], (Rgb6{16, 11, 15}));  // block 9, entry 5
  for (int i = 248; i < 256; ++i) EXPECT_EQ(GRAPHICS_PALETTE[i], (Rgb6{0, 0, 0}));
}

// Both references point into the fixture's console, so state shows the effect of each call without
// being fetched again.
class DisplayTest : public ConsoleTest {
 protected:
  Display& display = console.display;
  DisplayState& state = console.display.state();
  void graphics() { display.setScreenMode(GRAPHICS_MODE_13, Where::current()); }
};

TEST_F(DisplayTest, StartsInTheTextModeWithItsColours) {
  EXPECT_EQ(state.mode, TEXT_MODE);
  EXPECT_EQ(state.columns, 80);
  EXPECT_EQ(state.foregroundColor, 7);
  EXPECT_EQ(state.textAttribute, 7);
  EXPECT_FALSE(console.memory.graphics);
}

TEST_F(DisplayTest, EightyCharactersLeaveAPendingWrapThatOneNewLineEnds) {
  display.printText(std::string(80, 'x'), false);
  EXPECT_EQ(state.cursorRow, 1);
  // Column 81 is not a place on the screen: it records that the row is full and the move to the
  // next one is still due.
  EXPECT_EQ(state.cursorColumn, 81);
  display.newLine();
  // The new line uses up the pending move. Doing both would end on row 3 and leave an empty row
  // after each full one.
  EXPECT_EQ(state.cursorRow, 2);
  EXPECT_EQ(state.cursorColumn, 1);

  display.printText(std::string(80, 'y'), false);
  display.writeChar('z');  // a character after the pending wrap goes to the next row
  EXPECT_EQ(textRow(3).substr(0, 1), "z");
  EXPECT_EQ(state.cursorRow, 3);
  EXPECT_EQ(state.cursorColumn, 2);
}

// star is exactly 80 characters and side 79, so the frame mixes rows with and without a pending
// wrap. Each must advance one row: 1 + 21 + 1 = 23, which leaves the cursor on row 24 with nothing
// scrolled.
TEST_F(DisplayTest, TitleFrameFillsRowsOneToTwentyThreeWithoutScrolling) {
  display.clearScreen();
  std::string star, side = "*" + std::string(77, ' ') + "*";
  for (int i = 0; i < 40; ++i) star += "* ";
  display.printText(star, true);
  for (int i = 0; i < 21; ++i) display.printText(side, true);
  display.printText(star, true);
  EXPECT_EQ(state.cursorRow, 24);
  EXPECT_EQ(state.cursorColumn, 1);
  EXPECT_EQ(textRow(1), star);
  EXPECT_EQ(textRow(2), side + " ");
  EXPECT_EQ(textRow(23), star);
  EXPECT_EQ(textRow(24), std::string(80, ' '));
}

// Each row is labelled with its own number, so a row's text tells where it came from. Rows 1 to 24
// move up and row 24 becomes blank, while row 25 stays outside the scrolled window.
TEST_F(DisplayTest, NewLineAtTheBottomScrollsTheWindowButNotTheLastRow) {
  for (int row = 1; row <= 25; ++row) {
    display.locateCursor(static_cast<int16_t>(row), 1, Where::current());
    display.printText("row" + std::to_string(row), false);
  }
  display.locateCursor(24, 1, Where::current());
  display.newLine();
  EXPECT_EQ(state.cursorRow, 24);
  EXPECT_EQ(textRow(1).substr(0, 4), "row2");
  EXPECT_EQ(textRow(23).substr(0, 5), "row24");
  EXPECT_EQ(textRow(24), std::string(80, ' '));
  EXPECT_EQ(textRow(25).substr(0, 5), "row25");

  display.locateCursor(25, 1, Where::current());
  display.newLine();  // from row 25: the same scroll, the cursor stays on row 24
  EXPECT_EQ(state.cursorRow, 24);
  EXPECT_EQ(textRow(1).substr(0, 4), "row3");
  EXPECT_EQ(textRow(25).substr(0, 5), "row25");
}

TEST_F(DisplayTest, ItemThatDoesNotFitStartsOnTheNextRow) {
  graphics();
  display.locateCursor(1, 35, Where::current());
  // Ten characters from column 35 would reach column 44 of 40. The item is moved whole to row 2
  // instead of being split, and ends with the cursor in column 11.
  display.printText("0123456789", false);
  EXPECT_EQ(state.cursorRow, 2);
  EXPECT_EQ(state.cursorColumn, 11);
  // An item longer than a row starts where the cursor is at column 1 and wraps.
  display.locateCursor(5, 1, Where::current());
  display.printText(std::string(45, 'a'), false);
  // 40 of the 45 characters fill row 5 and the other five go to row 6.
  EXPECT_EQ(state.cursorRow, 6);
  EXPECT_EQ(state.cursorColumn, 6);
}

TEST_F(DisplayTest, ScoreLinePlacesTheNumberAfterItsLabel) {
  graphics();
  display.locateCursor(1, 25, Where::current());
  display.printText("Your Score:", false);
  // The label's 11 characters take columns 25 to 35.
  EXPECT_EQ(state.cursorColumn, 36);
  display.printNumber(21.0f, true);
  EXPECT_EQ(state.cursorRow, 2);
  EXPECT_EQ(state.cursorColumn, 1);
  // Column 36 is the sign place: a blank box; "21" stands in columns 37 and 38.
  auto cellBlank = [&](int column) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (pixel((column - 1) * 8 + x, y) != 0) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(cellBlank(36));
  EXPECT_FALSE(cellBlank(37));
  EXPECT_FALSE(cellBlank(38));
  EXPECT_TRUE(cellBlank(39));
}

TEST_F(DisplayTest, GraphicsTextRepaintsTheWholeCellOnBlack) {
  graphics();
  // Fills the first 8x8 cell with another colour. Printing a space must then clear it, which fails
  // if only a glyph's lit pixels are drawn.
  for (int i = 0; i < 64; ++i) console.memory.pixels[(i / 8) * 320 + i % 8] = 9;
  display.setTextColor(4, Where::current());
  display.printText(" ", false);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(pixel(i % 8, i / 8), 0);
  display.locateCursor(1, 1, Where::current());
  display.printText("A", false);
  int lit = 0;
  for (int i = 0; i < 64; ++i) {
    uint8_t p = pixel(i % 8, i / 8);
    EXPECT_TRUE(p == 0 || p == 4);
    // Counts the glyph's pixels, so that a cell left entirely black does not pass.
    lit += p == 4;
  }
  EXPECT_GT(lit, 8);
}

TEST_F(DisplayTest, EnteringTheGraphicsModeResetsItsStateAndASecondCallDoesNothing) {
  // A colour other than the default is set first, to show that entering the mode replaces it with
  // 15 instead of keeping it.
  display.setTextColor(4, Where::current());
  graphics();
  EXPECT_TRUE(console.memory.graphics);
  EXPECT_EQ(state.columns, 40);
  EXPECT_EQ(state.foregroundColor, 15);
  EXPECT_EQ(state.penColor, 15);
  EXPECT_EQ(state.lastPoint.x, 160);
  EXPECT_EQ(state.lastPoint.y, 100);
  EXPECT_EQ(console.memory.palette, GRAPHICS_PALETTE);

  // The pixel, cursor, colour and last point are all moved off their starting values, so a second
  // reset would show in at least one of them.
  console.memory.pixels[500] = 7;
  display.locateCursor(3, 7, Where::current());
  display.setTextColor(1, Where::current());
  state.lastPoint = {5, 6};
  graphics();
  EXPECT_EQ(console.memory.pixels[500], 7);
  EXPECT_EQ(state.cursorRow, 3);
  EXPECT_EQ(state.cursorColumn, 7);
  EXPECT_EQ(state.foregroundColor, 1);
  EXPECT_EQ(state.lastPoint.x, 5);
}

// The text colour and the pen are separate. setTextColor changes the first alone, and clearing
// then copies it to the pen, drops the path scale and puts the last point back in the middle.
TEST_F(DisplayTest, ClearScreenInGraphicsResetsThePenToTheTextColour) {
  graphics();
  display.setTextColor(1, Where::current());
  EXPECT_EQ(state.penColor, 15);  // setTextColor leaves the pen alone
  console.memory.pixels[1234] = 9;
  state.pathScale = 8;
  display.clearScreen();
  EXPECT_EQ(console.memory.pixels[1234], 0);
  EXPECT_EQ(state.penColor, 1);
  EXPECT_EQ(state.pathScale, 0);
  EXPECT_EQ(state.lastPoint.x, 160);
}

TEST_F(DisplayTest, BlinkingColourSetsTheBlinkBitOfLaterCellsOnly) {
  display.setTextColor(20, Where::current());
  // 20 is 16 + 4: the 16 asks for blinking and becomes bit 0x80 of the attribute, next to colour
  // 4.
  EXPECT_EQ(state.textAttribute, 0x84);
  display.printText("...", false);
  display.setTextColor(4, Where::current());
  display.printText("x", false);
  // The attribute is stored with each cell when it is written, so the later colour change leaves
  // the three dots blinking.
  EXPECT_EQ(console.memory.text[0].attribute, 0x84);
  EXPECT_EQ(console.memory.text[3].attribute, 0x04);
}

// errorRaisedBy gives 0 when nothing is raised, which marks the accepted limits: row 25 with
// column 80, and colour 255 in graphics. The limits depend on the mode: text takes colours up to
// 31 and 80 columns, graphics up to 255 and 40.
TEST_F(DisplayTest, BadArgumentsRaiseIllegalFunctionCallAndChangeNothing) {
  EXPECT_EQ(errorRaisedBy([&] { display.locateCursor(0, 1, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.locateCursor(26, 1, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.locateCursor(1, 81, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.locateCursor(25, 80, Where::current()); }), 0);
  EXPECT_EQ(errorRaisedBy([&] { display.setTextColor(32, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.setTextColor(-1, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.setScreenMode(1, Where::current()); }), 5);
  graphics();
  EXPECT_EQ(errorRaisedBy([&] { display.locateCursor(1, 41, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { display.setTextColor(255, Where::current()); }), 0);
  EXPECT_EQ(errorRaisedBy([&] { display.setTextColor(256, Where::current()); }), 5);
  // The last accepted colour is still set, so the refused 256 was checked before anything was
  // stored.
  EXPECT_EQ(state.foregroundColor, 255);
  EXPECT_EQ(state.cursorRow, 1);
}

// A program that stayed in text mode leaves its last screen to be read. After graphics, the text
// mode is entered anew with blank rows and the cursor at the top.
TEST_F(DisplayTest, ShutDownReturnsToTheEmptyTextModeOnlyWhenTheModeChanged) {
  display.printText("title", true);
  display.shutDown();
  EXPECT_EQ(textRow(1).substr(0, 5), "title");  // unchanged mode: the screen stays

  graphics();
  display.printText("score", true);
  display.shutDown();
  EXPECT_FALSE(console.memory.graphics);
  EXPECT_EQ(state.mode, TEXT_MODE);
  EXPECT_EQ(textRow(1), std::string(80, ' '));
  EXPECT_EQ(state.cursorRow, 1);
}

TEST_F(DisplayTest, InputCursorInvertsTheCellAndRestoresIt) {
  graphics();
  display.setTextColor(1, Where::current());
  display.showInputCursor(2, 3, false);
  // Row 2, column 3 covers x 16 to 23 and y 8 to 15; the two checks are its opposite corners. On
  // black, the inverted cell shows the text colour.
  EXPECT_EQ(pixel(16, 8), 1);
  EXPECT_EQ(pixel(23, 15), 1);
  display.showInputCursor(2, 3, true);  // insert shape: the lower four rows only
  // Changing the shape has to restore the first cursor before drawing the second, or the upper
  // four rows would stay inverted.
  EXPECT_EQ(pixel(16, 8), 0);
  EXPECT_EQ(pixel(16, 12), 1);
  display.hideInputCursor();
  EXPECT_EQ(pixel(16, 12), 0);
}

}  // namespace
}  // namespace zept::console
