// The graphics display in a terminal: where the picture goes, and the picture as symbols in
// cells, as sixels and in the kitty graphics protocol.
#include <gtest/gtest.h>

#include <string>

#include "console/display_memory.h"
#include "host/terminal/graphics_display.h"

namespace zept::host::terminal {
namespace {

TEST(TerminalGraphics, PictureAreaKeepsFourToThree) {
  struct Case {
    int columns, rows;
    CellPixels cell;
    bool keepLastRow;
    CellArea area;
  };
  const Case cases[] = {
      {120, 45, {}, false, {0, 0, 120, 45}},         // just 4:3 with cells twice as tall as wide
      {200, 45, {}, false, {40, 0, 120, 45}},        // wide: centred across
      {80, 60, {}, false, {0, 15, 80, 30}},          // tall: centred down
      {120, 45, {}, true, {1, 0, 117, 44}},          // the bottom row left free
      {100, 50, {10, 12}, false, {10, 0, 80, 50}},   // the squarest cells taken
      {100, 50, {10, 30}, false, {0, 12, 100, 25}},  // the tallest
      // Sizes no font has are not trusted: the cell is taken as twice as high as wide.
      {120, 44, {17, 18}, false, {1, 0, 117, 44}},  // tmux's 2040x792 pixels for 120x44 cells
      {80, 25, {4, 4}, false, {7, 0, 66, 25}},      // 320x100 pixels for 80x25
      {80, 25, {10, 10}, false, {7, 0, 66, 25}},
      {80, 25, {3, 6}, false, {7, 0, 66, 25}},        // too small
      {80, 25, {10, 31}, false, {7, 0, 66, 25}},      // too tall
      {80, 25, {3000, 3000}, false, {7, 0, 66, 25}},  // an answer of 3000x3000
      {80, 25, {65535, 65535}, false, {7, 0, 66, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    EXPECT_EQ(pictureArea(c.columns, c.rows, c.cell, c.keepLastRow), c.area);
  }
}

// A black field with a yellow border two pixels wide, as the game draws it.
console::DisplayMemory borderedField() {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[14] = console::Rgb6{63, 63, 21};
  for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
    for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) {
      const bool border = x < 8 || x >= 312 || y < 8 || y >= 192;
      memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = border ? 14 : 0;
    }
  }
  return memory;
}

TEST(TerminalGraphics, SymbolsInTheTerminalsColours) {
  const console::DisplayMemory memory = borderedField();
  struct Case {
    ColourDepth depth;
    Colour yellow, black;
  };
  const Case cases[] = {
      {ColourDepth::TRUE_COLOUR, Colour::rgb(255, 255, 85), Colour::rgb(0, 0, 0)},
      {ColourDepth::PALETTE_256, Colour::index(227), Colour::index(16)},
      {ColourDepth::ANSI_16, Colour::index(11), Colour::index(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth));
    GraphicsDisplay display(c.depth, PixelProtocol::NONE, SymbolSet::SEXTANT);
    CellGrid grid(120, 45);
    const CellArea area = pictureArea(120, 45, CellPixels{}, false);
    display.drawSymbols(memory, area, grid);
    // What a cell shows: a blank its background, a full block its foreground, any other
    // symbol both.
    auto shows = [&](const Cell& cell, const Colour& colour) {
      if (cell.codePoint == ' ') return cell.background == colour;
      if (cell.codePoint == 0x2588) return cell.foreground == colour;
      return cell.foreground == colour || cell.background == colour;
    };
    EXPECT_TRUE(shows(grid.at(60, 0), c.yellow));  // the top border
    EXPECT_TRUE(shows(grid.at(0, 22), c.yellow));  // the left border
    EXPECT_TRUE(shows(grid.at(60, 22), c.black));  // the field
    EXPECT_NE(grid.at(60, 22).foreground, c.yellow);
    EXPECT_NE(grid.at(60, 22).background, c.yellow);
  }
}

TEST(TerminalGraphics, EightColoursShowTheBrightOnesInTheForeground) {
  // A yellow border, a white ball and slopes of bright colours on black: with 8 colours a
  // bright background would show dark; the symbol of the other parts takes it as its
  // foreground instead.
  console::DisplayMemory memory = borderedField();
  memory.palette[15] = console::Rgb6{63, 63, 63};
  memory.palette[12] = console::Rgb6{21, 21, 63};
  for (int y = 8; y < 192; ++y) {
    for (int x = 8; x < 312; ++x) {
      if ((x + 3 * y) % 17 < 5) memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = 15;
      if ((2 * x + y) % 13 < 3) memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = 12;
    }
  }
  for (const SymbolSet symbols : {SymbolSet::HALF, SymbolSet::QUADRANT, SymbolSet::SEXTANT}) {
    SCOPED_TRACE(int(symbols));
    GraphicsDisplay eight(ColourDepth::ANSI_8, PixelProtocol::NONE, symbols);
    GraphicsDisplay sixteen(ColourDepth::ANSI_16, PixelProtocol::NONE, symbols);
    CellGrid grid(120, 45), grid16(120, 45);
    const CellArea area = pictureArea(120, 45, CellPixels{}, false);
    eight.drawSymbols(memory, area, grid);
    sixteen.drawSymbols(memory, area, grid16);
    int brightBackgrounds16 = 0;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
      const Cell& cell = grid.cells[i];
      // A full block shows no background; two bright colours cannot both show.
      if (cell.codePoint != 0x2588 &&
          !(cell.foreground.value >= 8 && cell.foreground != cell.background)) {
        EXPECT_LT(cell.background.value, 8u) << i;
      }
      brightBackgrounds16 += grid16.cells[i].background.value >= 8;
      // The same picture: each part in the colour it has with 16 colours.
      const Cell& same = grid16.cells[i];
      if (!(cell == same) && cell.codePoint != 0x2588) {
        EXPECT_EQ(cell.foreground, same.background) << i;
        EXPECT_EQ(cell.background, same.foreground) << i;
      }
    }
    EXPECT_GT(brightBackgrounds16, 0) << "the picture has bright backgrounds to move";
    EXPECT_EQ(grid.at(60, 0).foreground, Colour::index(11));  // the top border, yellow
  }
}

TEST(TerminalGraphics, OnlyTheCellsWhosePixelsChangedAreWorkedOutAgain) {
  console::DisplayMemory memory = borderedField();
  memory.palette[15] = console::Rgb6{63, 63, 63};
  const CellArea area = pictureArea(120, 45, CellPixels{}, false);
  GraphicsDisplay display(ColourDepth::TRUE_COLOUR, PixelProtocol::NONE, SymbolSet::SEXTANT);
  CellGrid grid(120, 45);
  display.drawSymbols(memory, area, grid);
  EXPECT_EQ(display.cellsWorkedOut(), 120 * 45);
  display.drawSymbols(memory, area, grid);
  EXPECT_EQ(display.cellsWorkedOut(), 0);
  // A ball of 4x4 pixels moves: a few cells are worked out, and they come out as a picture
  // worked out whole would have them.
  auto ball = [&memory](int step, uint8_t colour) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        memory.pixels[size_t((100 + step * 3 + y) * console::GRAPHICS_WIDTH + 150 + step * 5 + x)] =
            colour;
      }
    }
  };
  for (int step = 0; step < 6; ++step) {
    if (step > 0) ball(step - 1, 0);
    ball(step, 15);
    display.drawSymbols(memory, area, grid);
    EXPECT_GT(display.cellsWorkedOut(), 0);
    EXPECT_LE(display.cellsWorkedOut(), 12);
    GraphicsDisplay whole(ColourDepth::TRUE_COLOUR, PixelProtocol::NONE, SymbolSet::SEXTANT);
    CellGrid wholeGrid(120, 45);
    whole.drawSymbols(memory, area, wholeGrid);
    EXPECT_TRUE(grid.cells == wholeGrid.cells) << step;
  }
  // A new palette: everything again.
  memory.palette[14] = console::Rgb6{63, 0, 0};
  display.drawSymbols(memory, area, grid);
  EXPECT_EQ(display.cellsWorkedOut(), 120 * 45);
}

TEST(TerminalGraphics, SixelsAndKittyImages) {
  const console::DisplayMemory memory = borderedField();
  const CellArea area{2, 1, 80, 30};
  {
    GraphicsDisplay display(ColourDepth::TRUE_COLOUR, PixelProtocol::SIXEL, SymbolSet::SEXTANT);
    std::string out;
    display.drawPixels(memory, area, CellPixels{8, 16}, true, out);
    ASSERT_TRUE(out.starts_with("\x1b[2;3H\x1bP")) << out.substr(0, 20);
    EXPECT_NE(out.find('q'), std::string::npos);
    EXPECT_TRUE(out.ends_with("\x1b\\"));
    std::string erased;
    display.erasePixels(erased);
    EXPECT_EQ(erased, "");  // text written over sixels replaces them
  }
  {
    // Afterwards only the cells whose pixels changed are sent again.
    console::DisplayMemory moved = memory;
    GraphicsDisplay display(ColourDepth::TRUE_COLOUR, PixelProtocol::SIXEL, SymbolSet::SEXTANT);
    std::string whole, part, none;
    display.drawPixels(moved, area, CellPixels{8, 16}, true, whole);
    for (int y = 100; y < 104; ++y) moved.pixels[size_t(y * console::GRAPHICS_WIDTH + 150)] = 14;
    display.drawPixels(moved, area, CellPixels{8, 16}, false, part);
    display.drawPixels(moved, area, CellPixels{8, 16}, false, none);
    EXPECT_EQ(none, "");
    const int row = 100 * area.rows / console::GRAPHICS_HEIGHT;
    const int column = 150 * area.columns / console::GRAPHICS_WIDTH;
    EXPECT_TRUE(part.starts_with("\x1b[" + std::to_string(area.row + row + 1) + ";" +
                                 std::to_string(area.column + column + 1) + "H\x1bP"))
        << part.substr(0, 20);
    EXPECT_LT(part.size() * 3, whole.size()) << part.size() << " of " << whole.size();
  }
  {
    GraphicsDisplay display(ColourDepth::TRUE_COLOUR, PixelProtocol::KITTY, SymbolSet::SEXTANT);
    std::string out;
    display.drawPixels(memory, area, CellPixels{}, true, out);
    ASSERT_TRUE(
        out.starts_with("\x1b[2;3H\x1b_Ga=T,f=24,o=z,q=2,C=1,z=-1,i=7001,s=320,v=200,c=80,r=30,"))
        << out.substr(0, 80);
    EXPECT_TRUE(out.ends_with("\x1b\\"));
    EXPECT_NE(out.find("m=0;"), std::string::npos);
    // The picture compresses well: it stays small.
    EXPECT_LT(out.size(), 8000u);
    std::string erased;
    display.erasePixels(erased);
    EXPECT_EQ(erased, "\x1b_Ga=d,d=I,q=2,i=7001\x1b\\");
  }
}

TEST(TerminalGraphics, TheSymbolsATerminalCanShow) {
  struct Choice {
    SymbolSet setting;
    const char* term;
    ColourDepth depth;
    SymbolSet chosen;
  };
  const Choice choices[] = {
      {SymbolSet::AUTO, "linux", ColourDepth::ANSI_8, SymbolSet::HALF},
      {SymbolSet::AUTO, "linux-16color", ColourDepth::ANSI_16, SymbolSet::HALF},
      {SymbolSet::AUTO, "linux", ColourDepth::TRUE_COLOUR, SymbolSet::HALF},  // COLORTERM set
      {SymbolSet::AUTO, "cons25", ColourDepth::ANSI_8, SymbolSet::HALF},
      {SymbolSet::AUTO, "vt220", ColourDepth::ANSI_8, SymbolSet::HALF},
      {SymbolSet::AUTO, "xterm-256color", ColourDepth::PALETTE_256, SymbolSet::SEXTANT},
      {SymbolSet::AUTO, "xterm", ColourDepth::TRUE_COLOUR, SymbolSet::SEXTANT},
      {SymbolSet::AUTO, "xterm", ColourDepth::ANSI_8, SymbolSet::QUADRANT},
      {SymbolSet::AUTO, "rxvt", ColourDepth::ANSI_16, SymbolSet::QUADRANT},
      {SymbolSet::AUTO, nullptr, ColourDepth::PALETTE_256, SymbolSet::SEXTANT},
      {SymbolSet::SEXTANT, "linux", ColourDepth::ANSI_8, SymbolSet::SEXTANT},  // the setting wins
      {SymbolSet::HALF, "xterm-256color", ColourDepth::PALETTE_256, SymbolSet::HALF},
  };
  for (const Choice& c : choices) {
    EXPECT_EQ(chooseSymbolSet(c.setting, c.term, c.depth), c.chosen)
        << (c.term ? c.term : "no TERM") << " " << int(c.setting) << " " << int(c.depth);
  }

  // A picture of slopes and rings, which takes every kind of symbol a set has.
  console::DisplayMemory memory = borderedField();
  memory.palette[15] = console::Rgb6{63, 63, 63};
  for (int y = 8; y < 192; ++y) {
    for (int x = 8; x < 312; ++x) {
      const int dx = x - 160, dy = y - 100;
      if ((dx * dx + dy * dy) / 97 % 3 == 0 || (x + 2 * y) % 23 < 3) {
        memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = 15;
      }
    }
  }
  auto halfBlock = [](uint32_t c) {
    return c == ' ' || c == 0x2588 || c == 0x2580 || c == 0x2584 || c == 0x258C || c == 0x2590;
  };
  auto quadrant = [](uint32_t c) { return c >= 0x2596 && c <= 0x259F; };
  auto sextant = [](uint32_t c) { return c >= 0x1FB00 && c <= 0x1FB3B; };
  for (const SymbolSet symbols : {SymbolSet::HALF, SymbolSet::QUADRANT, SymbolSet::SEXTANT}) {
    SCOPED_TRACE(int(symbols));
    GraphicsDisplay display(ColourDepth::ANSI_16, PixelProtocol::NONE, symbols);
    CellGrid grid(120, 45);
    display.drawSymbols(memory, pictureArea(120, 45, CellPixels{}, false), grid);
    int halves = 0, quadrants = 0, sextants = 0;
    for (const Cell& cell : grid.cells) {
      halves += halfBlock(cell.codePoint);
      quadrants += quadrant(cell.codePoint);
      sextants += sextant(cell.codePoint);
      EXPECT_TRUE(halfBlock(cell.codePoint) || quadrant(cell.codePoint) || sextant(cell.codePoint))
          << std::hex << cell.codePoint;
    }
    EXPECT_GT(halves, 0);
    EXPECT_EQ(quadrants > 0, symbols != SymbolSet::HALF);
    EXPECT_EQ(sextants > 0, symbols == SymbolSet::SEXTANT);
  }
}

}  // namespace
}  // namespace zept::host::terminal
