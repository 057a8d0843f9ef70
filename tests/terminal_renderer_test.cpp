// When the terminal front end writes what: the picture at most once a retrace period, pixels
// within their byte rate, the line for a terminal too small, and what a redraw takes away.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/display_memory.h"
#include "host/terminal/terminal_renderer.h"
#include "support/glyph_text.h"

namespace zept::host::terminal {
namespace {

constexpr uint64_t MS = 1'000'000;

console::DisplayMemory textPage(char letter) {
  console::DisplayMemory memory;
  memory.palette[7] = console::Rgb6{42, 42, 42};
  memory.text[0] = console::TextCell{static_cast<uint8_t>(letter), 0x07};
  memory.generation = static_cast<uint64_t>(letter);
  return memory;
}

console::DisplayMemory field(uint8_t colour) {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[14] = console::Rgb6{63, 63, 21};
  memory.pixels.fill(0);
  for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) memory.pixels[size_t(x)] = 14;
  memory.pixels[size_t(100 * console::GRAPHICS_WIDTH + 160)] = colour;
  memory.generation = colour + 1000u;
  return memory;
}

// A black picture with text as the console writes it: the glyphs of its 8x8 font in colour 4
// at (row, column) of the 40x25 text grid.
console::DisplayMemory textPicture(int row, int column, std::string_view text,
                                   uint64_t generation) {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[4] = console::Rgb6{42, 0, 0};
  test::printGlyphs(memory, row, column, text, 4);
  memory.generation = generation;
  return memory;
}

TEST(TerminalRenderer, AtMostOneUpdateARetracePeriodAndNothingWhenNothingChanged) {
  TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::NONE, SymbolSet::SEXTANT);
  renderer.resize(80, 25, CellPixels{});
  std::string out;
  renderer.update(0, out);
  EXPECT_EQ(out, "") << "nothing to show yet";
  renderer.retrace(textPage('A'));
  renderer.update(0, out);
  EXPECT_NE(out.find('A'), std::string::npos);
  out.clear();
  renderer.retrace(textPage('A'));  // the same picture
  EXPECT_FALSE(renderer.pending());
  renderer.retrace(textPage('B'));
  renderer.update(MIN_UPDATE_INTERVAL_NS - 1, out);
  EXPECT_EQ(out, "") << "too soon";
  renderer.update(MIN_UPDATE_INTERVAL_NS, out);
  EXPECT_EQ(out, "\x1b[1HB");
}

TEST(TerminalRenderer, ATerminalTooSmallSaysWhatItNeedsInItsWidth) {
  struct Case {
    int columns, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {60, 20, {"zept needs at least 80x25; this terminal is 60x20"}},
      {40, 12, {"zept needs at least 80x25; this terminal", "is 40x12"}},
      {10, 3, {"zept needs", "at least", "80x25;"}},  // as many lines as there are rows
      {4, 2, {"zept", "need"}},                       // a word longer than the width is cut
      {79, 1, {"zept needs at least 80x25; this terminal is 79x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    EXPECT_EQ(tooSmallMessage(c.columns, c.rows), c.lines);
    TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::SIXEL, SymbolSet::SEXTANT);
    renderer.resize(c.columns, c.rows, CellPixels{});
    renderer.retrace(field(10));
    std::string out;
    renderer.update(0, out);
    for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "no pixels in a terminal too small";
  }
}

TEST(TerminalRenderer, PixelsWithinTheirByteRate) {
  TerminalRenderer renderer(ColourDepth::TRUE_COLOUR, PixelProtocol::KITTY, SymbolSet::SEXTANT);
  renderer.resize(120, 45, CellPixels{8, 16});
  renderer.retrace(field(10));
  std::string first;
  renderer.update(0, first);
  ASSERT_NE(first.find("\x1b_Ga=T"), std::string::npos);
  // The next picture waits until the first one's bytes have had their time.
  const uint64_t dueNs = first.size() * 1'000'000'000 / PIXEL_BYTES_PER_SECOND;
  renderer.retrace(field(12));
  std::string out;
  renderer.update(std::max(dueNs, MIN_UPDATE_INTERVAL_NS) - 1, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(renderer.pending());
  renderer.update(std::max(dueNs, MIN_UPDATE_INTERVAL_NS), out);
  EXPECT_NE(out.find("\x1b_Ga=T"), std::string::npos);
  // Redrawn from scratch, the images before go first; back on the text display they go too.
  renderer.invalidate();
  out.clear();
  renderer.update(1000 * MS, out);
  EXPECT_TRUE(out.starts_with("\x1b_Ga=d")) << out.substr(0, 20);
  renderer.retrace(textPage('A'));
  out.clear();
  renderer.update(2000 * MS, out);
  EXPECT_TRUE(out.starts_with("\x1b_Ga=d")) << out.substr(0, 20);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find('A'), std::string::npos);
}

TEST(TerminalRenderer, PixelsOfAnyCellSizeTheTerminalSays) {
  // Sizes no font has are taken as the usual cell, so that the picture is never an image of
  // the size said (chafa failed on cells of 4x4 pixels, and a picture of 3000x3000-pixel cells
  // does not fit in memory).
  const CellPixels cells[] = {{4, 4}, {3000, 3000}, {65535, 65535}, {1, 1},
                              {0, 0}, {4, 5},       {64, 192},      {9, 18}};
  for (const CellPixels cell : cells) {
    SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
    TerminalRenderer renderer(ColourDepth::TRUE_COLOUR, PixelProtocol::SIXEL, SymbolSet::SEXTANT);
    renderer.resize(80, 25, cell);
    renderer.retrace(field(10));
    std::string out;
    renderer.update(0, out);
    EXPECT_NE(out.find("\x1bP"), std::string::npos);
    EXPECT_LT(out.size(), 4'000'000u);
  }
}

TEST(TerminalRenderer, AHugeTerminalIsDrawnInItsMiddle) {
  for (const int size : {10000, 65535}) {
    SCOPED_TRACE(size);
    TerminalRenderer renderer(ColourDepth::PALETTE_256, PixelProtocol::NONE, SymbolSet::SEXTANT);
    renderer.resize(size, size, CellPixels{});
    renderer.retrace(field(10));
    std::string out;
    renderer.update(0, out);
    // The drawn cells' top left row and column, 1-based.
    const int top = (size - MAX_DRAWN_ROWS) / 2 + 1, left = (size - MAX_DRAWN_COLUMNS) / 2 + 1;
    EXPECT_NE(out.find("\x1b[" + std::to_string(top) + ";" + std::to_string(left) + "H"),
              std::string::npos);
    EXPECT_EQ(out.find("\x1b[" + std::to_string(top - 1) + ";"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[" + std::to_string(top + MAX_DRAWN_ROWS) + ";"), std::string::npos);
    EXPECT_LT(out.size(), 4'000'000u);
  }
}

TEST(TerminalRenderer, TextOnThePictureIsWrittenOverThePixels) {
  for (const PixelProtocol protocol : {PixelProtocol::SIXEL, PixelProtocol::KITTY}) {
    SCOPED_TRACE(protocol == PixelProtocol::SIXEL ? "sixel" : "kitty");
    TerminalRenderer renderer(ColourDepth::TRUE_COLOUR, protocol, SymbolSet::SEXTANT);
    renderer.resize(120, 45, CellPixels{9, 18});
    renderer.retrace(textPicture(10, 15, "Play again?", 1));
    std::string out;
    renderer.update(0, out);
    // The text as characters: after the sixels, which would cover it; with kitty's image,
    // which lies below the text, anywhere.
    const size_t pixelsEnd = out.rfind("\x1b\\");
    ASSERT_NE(pixelsEnd, std::string::npos);
    EXPECT_NE(out.find("Play again?", protocol == PixelProtocol::SIXEL ? pixelsEnd : 0),
              std::string::npos);
    // The text goes: the pixels of its cells are drawn again (sixels), or show from below
    // (kitty's image lies under the text), and the characters are not written again.
    renderer.retrace(textPicture(20, 15, "Y/N?", 2));
    out.clear();
    renderer.update(1000 * MS, out);
    EXPECT_EQ(out.find("Play again?"), std::string::npos);
    EXPECT_NE(out.find("Y/N?"), std::string::npos);
    if (protocol == PixelProtocol::SIXEL) {
      // The prompt's cells are written over with black first (sixels may leave a character
      // showing through their black), then their row's pixels are sent again.
      const CellArea area = pixelPictureArea(120, 45, CellPixels{9, 18});
      const int row = area.row + (10 * 8 + 4) * area.rows / console::GRAPHICS_HEIGHT;
      const size_t blanked = out.find("\x1b[" + std::to_string(row + 1) + ";");
      ASSERT_NE(blanked, std::string::npos);
      EXPECT_LT(blanked, out.find("\x1bP"));
      EXPECT_NE(out.find("H\x1bP", blanked), std::string::npos);
    } else {
      EXPECT_NE(out.find("z=-1"), std::string::npos);
    }
  }
}

TEST(TerminalRenderer, TheStatusLineWhereThereIsRoom) {
  struct Case {
    int columns;
    const char* line;
  };
  RunStatus recording;
  recording.recording = true;
  const Case cases[] = {
      {160, "zept - recording   F4/F5 steer   F1 play again?   F2 or q to quit"},
      {60, "zept - recording   F4/F5 steer   F2 or q to quit"},
      {40, "zept - recording   F2 or q to quit"},
      {20, "zept - recording"},
      {8, "zept - r"},
  };
  for (const Case& c : cases) EXPECT_EQ(statusLine(recording, c.columns), c.line) << c.columns;
  RunStatus replay;
  replay.replaying = true;
  replay.replayNs = 83'000'000'000;
  replay.replayLengthNs = 296'000'000'000;
  replay.paused = true;
  EXPECT_EQ(statusLine(replay, 80),
            "zept - replay 1:23 / 4:56 - paused   F4/F5 steer   F2 or q to quit");

  struct Room {
    int columns, rows;
    bool pixels, shown;
  };
  const Room rooms[] = {
      {160, 50, false, true},   // wider than the picture
      {120, 60, false, true},   // taller
      {120, 45, false, false},  // the picture fills it
      {120, 44, false, false},  // too little room beside it
      {120, 45, true, true},    // pixels leave the bottom row free
      {80, 25, true, true},
  };
  for (const Room& room : rooms) {
    SCOPED_TRACE(std::to_string(room.columns) + "x" + std::to_string(room.rows));
    TerminalRenderer renderer(ColourDepth::PALETTE_256,
                              room.pixels ? PixelProtocol::SIXEL : PixelProtocol::NONE,
                              SymbolSet::SEXTANT);
    renderer.resize(room.columns, room.rows, CellPixels{});
    renderer.setStatus(recording);
    renderer.retrace(field(10));
    std::string out;
    renderer.update(0, out);
    EXPECT_EQ(out.find("F2 or q to quit") != std::string::npos, room.shown);
    // What the run does changes: the line is drawn again, the picture is not.
    RunStatus paused = recording;
    paused.paused = true;
    renderer.setStatus(paused);
    EXPECT_TRUE(renderer.pending());
    out.clear();
    renderer.update(1000 * MS, out);
    EXPECT_EQ(out.find("paused") != std::string::npos, room.shown);
    EXPECT_LT(out.size(), 400u);
    // The title page: a status line wherever there are rows beyond its 25.
    TerminalRenderer title(ColourDepth::PALETTE_256, PixelProtocol::NONE, SymbolSet::SEXTANT);
    title.resize(room.columns, room.rows, CellPixels{});
    title.retrace(textPage('A'));
    out.clear();
    title.update(0, out);
    EXPECT_EQ(out.find("F2 or q to quit") != std::string::npos, room.rows > 25);
  }
}

}  // namespace
}  // namespace zept::host::terminal
