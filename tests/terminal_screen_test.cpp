// The terminal's cells: colour choice, colour mapping, the text display as cells and the
// writer that sends only what changed.
#include <gtest/gtest.h>

#include <string>

#include "console/display_memory.h"
#include "host/terminal/cell_screen.h"
#include "host/terminal/text_display.h"

namespace zept::host::terminal {
namespace {

TEST(TerminalColours, DepthFromColortermAndTheDescription) {
  struct Case {
    const char* colorterm;
    int colours;
    ColourDepth depth;
  };
  const Case cases[] = {
      {"truecolor", 8, ColourDepth::TRUE_COLOUR},   {"24bit", -1, ColourDepth::TRUE_COLOUR},
      {"TrueColor", 256, ColourDepth::TRUE_COLOUR}, {"yes", 256, ColourDepth::PALETTE_256},
      {nullptr, 256, ColourDepth::PALETTE_256},     {"", 88, ColourDepth::ANSI_16},
      {nullptr, 16, ColourDepth::ANSI_16},          {nullptr, 8, ColourDepth::ANSI_8},
      {nullptr, -1, ColourDepth::ANSI_8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "(unset)") + " " +
                 std::to_string(c.colours));
    EXPECT_EQ(chooseColourDepth(c.colorterm, c.colours), c.depth);
  }
}

TEST(TerminalColours, PaletteAndAnsiIndices) {
  EXPECT_EQ(nearestPaletteIndex(0, 0, 0), 16);
  EXPECT_EQ(nearestPaletteIndex(255, 255, 255), 231);
  EXPECT_EQ(nearestPaletteIndex(255, 255, 85), 227);   // the PC's yellow
  EXPECT_EQ(nearestPaletteIndex(170, 85, 0), 130);     // brown
  EXPECT_EQ(nearestPaletteIndex(128, 128, 128), 244);  // a grey from the ramp
  // PC colour order (blue 1, red 4) to ANSI order (red 1, blue 4), bright ones likewise.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiOfPcColour(pc), ansi[pc]) << pc;
}

TEST(TerminalCellScreen, Utf8OfEveryLength) {
  struct Case {
    uint32_t codePoint;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"}, {0xE9, "\xC3\xA9"}, {0x2554, "\xE2\x95\x94"}, {0x1FB3B, "\xF0\x9F\xAC\xBB"}};
  for (const Case& c : cases) {
    std::string out;
    appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, c.utf8) << c.codePoint;
  }
}

CellGrid blankGrid(int columns, int rows) {
  return CellGrid(columns, rows);
}

TEST(TerminalCellScreen, FirstUpdateClearsAndDrawsWhatIsNotBlank) {
  CellScreen screen(ColourDepth::ANSI_16);
  CellGrid grid = blankGrid(10, 3);
  grid.at(2, 1) = Cell{'A', Colour::index(14), Colour::index(1)};
  std::string out;
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J\x1b[2;3H\x1b[96;41mA\x1b[?25l");
  // Nothing changed: nothing is sent.
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "");
}

TEST(TerminalCellScreen, SendsOnlyChangedCellsWithFewMovesAndColourChanges) {
  CellScreen screen(ColourDepth::TRUE_COLOUR);
  CellGrid grid = blankGrid(20, 5);
  std::string out;
  screen.update(grid, std::nullopt, out);
  const Colour yellow = Colour::rgb(255, 255, 85), blue = Colour::rgb(0, 0, 170);
  for (int x = 0; x < 20; ++x) grid.at(x, 2) = Cell{0x2550, yellow, blue};
  out.clear();
  screen.update(grid, std::nullopt, out);
  std::string row;
  for (int x = 0; x < 20; ++x) row += "\xE2\x95\x90";
  EXPECT_EQ(out, "\x1b[3H\x1b[38;2;255;255;85;48;2;0;0;170m" + row);

  // Two cells a short gap apart: the gap is written again rather than jumped.
  grid.at(3, 2).codePoint = 'x';
  grid.at(5, 2).codePoint = 'y';
  // One far away: a move; a colour change: only the colour that changed.
  grid.at(15, 2) = Cell{'z', Colour::rgb(255, 0, 0), blue};
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[3;4Hx\xE2\x95\x90y\x1b[3;16H\x1b[38;2;255;0;0mz");
}

TEST(TerminalCellScreen, CursorShownHiddenAndRedrawAfterInvalidate) {
  CellScreen screen(ColourDepth::PALETTE_256);
  CellGrid grid = blankGrid(4, 2);
  grid.at(0, 0) = Cell{'a', Colour::index(227), Colour::index(16)};
  std::string out;
  screen.update(grid, CursorPlace{1, 1}, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J\x1b[38;5;227;48;5;16ma\x1b[2;2H\x1b[?25h");
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[?25l");
  screen.invalidate();
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J\x1b[38;5;227;48;5;16ma\x1b[?25l");
}

TEST(TerminalCellScreen, CellsUnderPixelsAndAnOrigin) {
  CellScreen screen(ColourDepth::PALETTE_256);
  const Cell black{' ', Colour::index(16), Colour::index(16)};
  CellGrid grid(6, 2);
  for (Cell& cell : grid.cells) cell = black;
  grid.at(1, 0) = Cell{'a', Colour::index(227), Colour::index(16)};
  grid.at(2, 0) = Cell{'b', Colour::index(227), Colour::index(16)};
  std::string out;
  screen.update(grid, std::nullopt, out);
  // Pixels drawn over the first row: its text is written again, its black is not; the cursor
  // was moved by them, so the first cell written is moved to.
  screen.coveredByPixels(0, 0, 6, 1, black);
  screen.cursorMoved();
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[1;2H\x1b[38;5;227mab");
  // Cells that go are written over with what lies under the pixels; those still covered not.
  grid.at(2, 0) = black;
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[1;3H\x1b[38;5;16m ");
  // The drawn grid in the middle of a larger terminal: its places are moved by the origin,
  // and the clearing leaves the cursor's place unknown.
  screen.setOrigin(10, 5);
  out.clear();
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out.find("\x1b[0m\x1b[H\x1b[2J"), 0u);
  EXPECT_NE(out.find("\x1b[6;11H"), std::string::npos) << "the first black cell at (10, 5)";
  EXPECT_NE(out.find("\x1b[7;11H"), std::string::npos) << "the second row";
}

TEST(TerminalCellScreen, EightColoursShowBrightForegroundsAsBold) {
  CellScreen screen(ColourDepth::ANSI_8);
  CellGrid grid = blankGrid(3, 1);
  grid.at(0, 0) = Cell{'a', Colour::index(11), Colour::index(4)};
  grid.at(1, 0) = Cell{'b', Colour::index(3), Colour::index(4)};
  std::string out;
  screen.update(grid, std::nullopt, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J\x1b[1;33;44ma\x1b[22mb\x1b[?25l");
}

console::DisplayMemory textMemory() {
  console::DisplayMemory memory;
  // The text display's palette as the console loads it: the 16 colours of a PC.
  const console::Rgb6 colours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) memory.palette[size_t(i)] = colours[i];
  return memory;
}

TEST(TerminalTextDisplay, CharactersColoursBlinkAndCursorCentred) {
  console::DisplayMemory memory = textMemory();
  memory.text[0] = console::TextCell{0xC9, 0x1E};             // ╔ yellow on blue
  memory.text[1] = console::TextCell{'Z', 0x8F};              // blinking white on black
  memory.text[80 * 24 + 79] = console::TextCell{0x03, 0x04};  // ♥ red, bottom right
  memory.cursor = console::TextCursor{true, 3, 10, 14, 15};
  CellGrid grid(100, 30);
  auto cursor = drawTextDisplay(memory, ColourDepth::ANSI_16, grid);
  const int left = 10, top = 2;
  EXPECT_EQ(grid.at(left, top), (Cell{0x2554, Colour::index(11), Colour::index(4)}));
  EXPECT_EQ(grid.at(left + 1, top).codePoint, uint32_t{'Z'});
  EXPECT_EQ(grid.at(left + 79, top + 24).codePoint, 0x2665u);
  EXPECT_EQ(grid.at(left + 79, top + 24).foreground, Colour::index(1));
  EXPECT_EQ(grid.at(left - 1, top), Cell{});  // outside stays as it was
  ASSERT_TRUE(cursor);
  EXPECT_EQ(*cursor, (CursorPlace{left + 9, top + 2}));

  memory.blinkVisible = false;
  drawTextDisplay(memory, ColourDepth::TRUE_COLOUR, grid);
  EXPECT_EQ(grid.at(left + 1, top).codePoint, uint32_t{' '});  // blinked away
  EXPECT_EQ(grid.at(left, top).codePoint, 0x2554u);            // not blinking: stays
  EXPECT_EQ(grid.at(left, top).foreground, Colour::rgb(255, 255, 85));
  EXPECT_EQ(grid.at(left, top).background, Colour::rgb(0, 0, 170));
  memory.cursor.visible = false;
  EXPECT_FALSE(drawTextDisplay(memory, ColourDepth::PALETTE_256, grid));
  EXPECT_EQ(grid.at(left, top).foreground, Colour::index(227));
}

}  // namespace
}  // namespace zept::host::terminal
