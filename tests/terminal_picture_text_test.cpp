// Text on the graphics display read back as characters, and shown as the terminal's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "console/display_memory.h"
#include "host/terminal/picture_text.h"
#include "support/glyph_text.h"

namespace zept::host::terminal {
namespace {

using test::printGlyphs;

console::DisplayMemory blackPicture() {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[4] = console::Rgb6{42, 0, 0};
  memory.palette[14] = console::Rgb6{63, 63, 21};
  memory.palette[15] = console::Rgb6{63, 63, 63};
  return memory;
}

std::string textOf(const TextRun& run) {
  std::string text;
  for (const TextCharacter& character : run.characters) text += char(character.code);
  return text;
}

// The field as play draws it: the score line, the border's top edge across the score line's
// top row of pixels, a paddle and the ball.
console::DisplayMemory playField() {
  console::DisplayMemory memory = blackPicture();
  printGlyphs(memory, 0, 2, "Computer's Score: 0", 15);
  printGlyphs(memory, 0, 24, "Your Score: 12", 15);
  for (int x = 9; x <= 311; ++x) memory.pixels[size_t(x)] = 14;  // the top edge, y = 0
  for (int y = 0; y < 190; ++y) {
    memory.pixels[size_t(y * console::GRAPHICS_WIDTH + 9)] = 14;
    memory.pixels[size_t(y * console::GRAPHICS_WIDTH + 311)] = 14;
  }
  for (int y = 180; y < 184; ++y) {  // a paddle of 4x24 pixels
    for (int x = 150; x < 174; ++x) memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = 4;
  }
  for (int y = 96; y < 104; ++y) {  // a ball filling a text cell
    for (int x = 160; x < 168; ++x) memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)] = 15;
  }
  return memory;
}

TEST(PictureText, TheScoreLineIsReadUnderTheBordersEdge) {
  const std::vector<TextRun> runs = readText(playField());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(textOf(runs[0]), "Computer's Score: 0");
  EXPECT_EQ(runs[0].row, 0);
  EXPECT_EQ(runs[0].column, 2);
  EXPECT_EQ(runs[0].characters[0].colour, 15);
  EXPECT_EQ(textOf(runs[1]), "Your Score: 12");
  EXPECT_EQ(runs[1].column, 24);
}

TEST(PictureText, WhatIsReadAndWhatIsLeftToThePicture) {
  struct Case {
    const char* name;
    int row, column;
    const char* text;
    const char* read;  // the runs found, joined by '|'
  };
  const Case cases[] = {
      {"a prompt", 10, 15, "Play again?", "Play again?"},
      {"a result", 9, 14, "You WON!!!", "You WON!!!"},
      {"words one blank apart are one run", 12, 15, "Y/N? yes", "Y/N? yes"},
      {"two blanks part runs", 3, 0, "ab  cd", "ab|cd"},
      {"a lone character is the picture's", 5, 5, "x", ""},
      {"block characters are the picture's", 6, 0, "\xdb\xdb\xdc\xdf", ""},
      {"the last column", 7, 37, "end", "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::DisplayMemory memory = blackPicture();
    printGlyphs(memory, c.row, c.column, c.text, 4);
    std::string read;
    for (const TextRun& run : readText(memory)) {
      read += (read.empty() ? "" : "|") + textOf(run);
      EXPECT_EQ(run.row, c.row);
    }
    EXPECT_EQ(read, c.read);
  }
  // Text in two colours is read in each one's.
  console::DisplayMemory memory = blackPicture();
  printGlyphs(memory, 2, 2, "ab", 4);
  printGlyphs(memory, 2, 4, "cd", 15);
  const std::vector<TextRun> runs = readText(memory);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].characters[1].colour, 4);
  EXPECT_EQ(runs[0].characters[2].colour, 15);
  // Nothing on the text display, and nothing in a field without text.
  console::DisplayMemory text = blackPicture();
  text.graphics = false;
  printGlyphs(text, 0, 0, "Hello", 4);
  EXPECT_TRUE(readText(text).empty());
  console::DisplayMemory field = playField();
  printGlyphs(field, 0, 0, std::string(40, ' '), 0);
  EXPECT_TRUE(readText(field).empty());
}

TEST(PictureText, TheLineInputsCursorIsReadInReverse) {
  for (const bool insertShape : {false, true}) {
    SCOPED_TRACE(insertShape ? "insert" : "overwrite");
    console::DisplayMemory memory = blackPicture();
    printGlyphs(memory, 12, 15, "Y/N? ye", 1);
    memory.palette[1] = console::Rgb6{0, 0, 42};
    // The cursor on the blank after "ye", and on the "e" (moved back with Left).
    for (const int column : {22, 21}) {
      for (int y = insertShape ? 4 : 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          memory.pixels[size_t((12 * 8 + y) * console::GRAPHICS_WIDTH + column * 8 + x)] ^= 1;
        }
      }
      const std::vector<TextRun> runs = readText(memory);
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(textOf(runs[0]), column == 22 ? "Y/N? ye " : "Y/N? ye");
      ASSERT_EQ(runs[0].characters.size(), size_t(column - 15 + 1));
      EXPECT_TRUE(runs[0].characters[size_t(column - 15)].inverse);
      EXPECT_FALSE(runs[0].characters[0].inverse);
      // Back as it was for the next place.
      for (int y = insertShape ? 4 : 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          memory.pixels[size_t((12 * 8 + y) * console::GRAPHICS_WIDTH + column * 8 + x)] ^= 1;
        }
      }
    }
  }
}

TEST(PictureText, ErasedGlyphsLeaveWhatWasDrawnOverThem) {
  console::DisplayMemory memory = playField();
  const console::DisplayMemory before = memory;
  eraseText(readText(memory), memory);
  for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) {
    EXPECT_EQ(memory.pixels[size_t(x)], before.pixels[size_t(x)]) << "the border's edge, x " << x;
  }
  for (int y = 1; y < 8; ++y) {
    for (int x = 16; x < 300; ++x) {
      const uint8_t pixel = memory.pixels[size_t(y * console::GRAPHICS_WIDTH + x)];
      EXPECT_TRUE(pixel == 0 || x == 311) << x << "," << y;
    }
  }
  // The rest of the picture as it was.
  EXPECT_TRUE(std::memcmp(memory.pixels.data() + 8 * console::GRAPHICS_WIDTH,
                          before.pixels.data() + 8 * console::GRAPHICS_WIDTH,
                          size_t(192 * console::GRAPHICS_WIDTH)) == 0);
}

TEST(PictureText, RunsStandCentredWhereTheyAreInThePicture) {
  const console::DisplayMemory memory = playField();
  const std::vector<TextRun> runs = readText(memory);
  struct Case {
    CellArea area;
    int row, firstColumn, secondColumn;
  };
  const Case cases[] = {
      // 3 columns and 1.8 rows a text cell: each run is as wide as its characters, about
      // its middle.
      {{0, 0, 120, 45}, 0, 25, 86},
      {{20, 5, 80, 30}, 5, 20 + 14, 20 + 55},
      // As narrow as the text grid: the runs at their own places.
      {{0, 0, 40, 25}, 0, 2, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area.columns);
    CellGrid grid(c.area.column + c.area.columns, c.area.row + c.area.rows);
    drawText(runs, memory, c.area, ColourDepth::PALETTE_256, grid);
    std::string row;
    for (int column = 0; column < grid.columns; ++column) {
      row += char(grid.at(column, c.row).codePoint);
    }
    EXPECT_EQ(row.find("Computer's Score: 0"), size_t(c.firstColumn)) << row;
    EXPECT_EQ(row.find("Your Score: 12"), size_t(c.secondColumn)) << row;
    const Cell& letter = grid.at(c.firstColumn, c.row);
    EXPECT_EQ(letter.foreground, Colour::index(231));  // white
    EXPECT_EQ(letter.background, Colour::index(16));   // on black
  }
}

}  // namespace
}  // namespace zept::host::terminal
