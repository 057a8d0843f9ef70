/*
 * Checks how the contents of display memory become a picture or a text dump, and how both reach a
 * file. The rendering tests fill a DisplayMemory by hand, pass it to renderPicture or textDump,
 * and compare pixels or characters at offsets worked out from the cell and row sizes. Expected
 * colours are mostly built with levelTo8Bit and packRgba, so the rounding of levels has a test of
 * its own with literal numbers. The file test then uses renderPicture and textDump as the
 * reference for what writeScreenshot stored.
 */
#include "host/picture/screenshot.h"

#include <gtest/gtest.h>

#include "console/font.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

using console::DisplayMemory;

// The 16 standard text colours, as levels 0..63.
void loadTextColours(DisplayMemory& memory) {
  // The position in this table is the colour number in a text attribute: 0x1E means entry 14 on
  // entry 1. The tests look up their expected colours by these positions, so the order matters.
  const console::Rgb6 colours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) memory.palette[i] = colours[i];
}

// Leaves alpha to packRgba, so whole pixels can be compared with the rendered ones.
uint32_t rgbaOf(const console::Rgb6& c) {
  return packRgba(levelTo8Bit(c.red), levelTo8Bit(c.green), levelTo8Bit(c.blue));
}

// The scale is level * 255 / 63, rounded to nearest. Level 32 gives 129.52 and must become 130,
// where cutting off the fraction would give 129; level 31 gives 125.48 and stays 125.
TEST(Screenshot, LevelsScaleToEightBitsRounded) {
  struct Case {
    uint8_t level, expected;
  } cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (const Case& c : cases) EXPECT_EQ(levelTo8Bit(c.level), c.expected) << int(c.level);
}

// Letter case is ignored and just the last extension counts, so screen.png.gz has no format. A
// name also needs something before the dot, which is why ".png" alone is refused.
TEST(Screenshot, ShotFormatFollowsTheExtension) {
  EXPECT_EQ(shotFormatOf("a.png"), ShotFormat::PNG);
  EXPECT_EQ(shotFormatOf("dir/A.PNG"), ShotFormat::PNG);
  EXPECT_EQ(shotFormatOf("screen.txt"), ShotFormat::TXT);
  EXPECT_EQ(shotFormatOf("screen.Txt"), ShotFormat::TXT);
  EXPECT_FALSE(shotFormatOf("screen.bmp"));
  EXPECT_FALSE(shotFormatOf("png"));
  EXPECT_FALSE(shotFormatOf(".png"));
  EXPECT_FALSE(shotFormatOf("screen.png.gz"));
}

TEST(Screenshot, TextDumpShowsCharactersThenAttributes) {
  DisplayMemory memory;
  // Takes row and column counted from 1, so cell(25, 80) is the last cell of the page, index 1999.
  auto cell = [&](int row, int column) -> console::TextCell& {
    return memory.text[(row - 1) * console::TEXT_COLUMNS + (column - 1)];
  };
  cell(1, 1) = {'Z', 0x04};
  cell(1, 2) = {'~', 0x94};
  // Codes 0, 31, 127 and 200 lie outside printable ASCII and come out as '?', while '~' (126) is
  // the last code shown as itself.
  cell(1, 80) = {0, 0x70};
  cell(25, 1) = {127, 0xFF};
  cell(25, 2) = {200, 0x0A};
  cell(25, 80) = {31, 0x07};

  std::string dump = textDump(memory);
  // A row has 80 cells and three of them are set here, which leaves 77 default cells: a blank with
  // attribute 07.
  std::string blanks(77, ' ');
  std::string expectedFirst = "Z~" + blanks + "?\n";
  std::string expectedLast = "??" + blanks + "?\n";
  std::string sevens;
  for (int i = 0; i < 77; ++i) sevens += "07";
  std::string expectedAttributesFirst = "0494" + sevens + "70\n";
  std::string expectedAttributesLast = "FF0A" + sevens + "07\n";

  // 25 rows of 80 characters and a new line, one empty line, then 25 rows of 80 two-digit
  // attributes and a new line. The offsets below follow from these row lengths of 81 and 161.
  ASSERT_EQ(dump.size(), 25u * 81 + 1 + 25u * 161);
  EXPECT_EQ(dump.substr(0, 81), expectedFirst);
  EXPECT_EQ(dump.substr(24 * 81, 81), expectedLast);
  EXPECT_EQ(dump.substr(25 * 81, 1), "\n");
  EXPECT_EQ(dump.substr(25 * 81 + 1, 161), expectedAttributesFirst);
  EXPECT_EQ(dump.substr(dump.size() - 161), expectedAttributesLast);
  EXPECT_EQ(dump.substr(81, 81), std::string(80, ' ') + "\n");
}

TEST(Screenshot, GraphicsDumpShowsEveryPixelIndex) {
  DisplayMemory memory;
  memory.graphics = true;
  memory.text[0].character = 'X';  // the text cells play no part in the graphics mode
  memory.pixels[0] = 0x0F;
  memory.pixels[319] = 0xAB;
  memory.pixels[199 * 320 + 5] = 0xFE;
  std::string dump = textDump(memory);
  ASSERT_EQ(dump.size(), 200u * 641);
  EXPECT_EQ(dump.substr(0, 4), "0F00");
  // Pixel x starts at digit 2 * x, so pixel 319 is at 638. Starting at 636 also takes in its
  // untouched neighbour and the end of the line.
  EXPECT_EQ(dump.substr(636, 5), "00AB\n");
  EXPECT_EQ(dump.substr(199 * 641, 14), "0000000000FE00");
  // Every line is 640 hex digits and a new line.
  for (int y = 0; y < 200; ++y) EXPECT_EQ(dump[y * 641 + 640], '\n');

  std::string error;
  // Reading the dump back shows that the parser used by other tests agrees with the writer on
  // which mode it is and on x before y.
  auto parsed = test::parseDump(dump, error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_TRUE(parsed->graphics);
  EXPECT_EQ(parsed->pixel(319, 0), 0xAB);
  EXPECT_EQ(parsed->pixel(5, 199), 0xFE);
}

// Checks one 9x16 cell of a text-mode picture against the 8x16 glyph.
void expectCell(const std::vector<uint32_t>& rgba, int row, int column, uint8_t character,
                uint32_t foreground, uint32_t background, bool glyphShown) {
  const uint8_t* glyph = console::font::glyph8x16(character);
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 9; ++x) {
      // The leftmost pixel is the glyph's top bit. The glyph has eight columns, so the ninth is
      // expected in the background colour, even for the full block 0xDB.
      bool on = glyphShown && x < 8 && (glyph[line] & (0x80 >> x));
      uint32_t pixel = rgba[(row * 16 + line) * 720 + column * 9 + x];
      ASSERT_EQ(pixel, on ? foreground : background)
          << "cell " << row << "," << column << " line " << line << " x " << x;
    }
  }
}

TEST(Screenshot, TextPictureDrawsNineBySixteenCells) {
  DisplayMemory memory;
  loadTextColours(memory);
  memory.text[0] = {'A', 0x1E};              // yellow on blue
  memory.text[79] = {'W', 0x94};             // red on blue, blinking
  memory.text[24 * 80 + 40] = {0xDB, 0x4F};  // a full block: white on red
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;

  // The same vector is rendered into twice, so the size check also shows that a second render
  // replaces the first picture instead of adding to it.
  for (bool blinkVisible : {true, false}) {
    memory.blinkVisible = blinkVisible;
    renderPicture(memory, rgba, width, height);
    ASSERT_EQ(width, 720);
    ASSERT_EQ(height, 400);
    ASSERT_EQ(rgba.size(), 720u * 400);
    uint32_t blue = rgbaOf(memory.palette[1]), red = rgbaOf(memory.palette[4]);
    expectCell(rgba, 0, 0, 'A', rgbaOf(memory.palette[14]), blue, true);
    // Bit 7 of 0x94 is the blink flag and not part of the background, which is colour 1. In the
    // hidden phase the whole cell shows that background.
    expectCell(rgba, 0, 79, 'W', red, blue, blinkVisible);
    expectCell(rgba, 24, 40, 0xDB, rgbaOf(memory.palette[15]), red, true);
    expectCell(rgba, 12, 12, ' ', rgbaOf(memory.palette[7]), rgbaOf(memory.palette[0]), true);
  }
  EXPECT_EQ(rgbaOf(memory.palette[14]), packRgba(255, 255, 85));
}

TEST(Screenshot, TextCursorShowsItsScanLinesWhenVisible) {
  DisplayMemory memory;
  loadTextColours(memory);
  memory.cursor = {true, 3, 5, 14, 15};
  memory.text[2 * 80 + 4] = {' ', 0x0C};
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;
  renderPicture(memory, rgba, width, height);
  uint32_t lightRed = rgbaOf(memory.palette[12]), black = rgbaOf(memory.palette[0]);
  auto at = [&](int line, int x) { return rgba[(2 * 16 + line) * 720 + 4 * 9 + x]; };
  EXPECT_EQ(at(13, 0), black);
  EXPECT_EQ(at(14, 0), lightRed);
  EXPECT_EQ(at(15, 7), lightRed);
  EXPECT_EQ(at(15, 8), black);  // the ninth column stays blank

  // The cursor goes dark in the hidden blink phase although it is still marked visible; it needs
  // both flags.
  memory.blinkVisible = false;
  renderPicture(memory, rgba, width, height);
  EXPECT_EQ(at(14, 0), black);
  memory.blinkVisible = true;
  memory.cursor.visible = false;
  renderPicture(memory, rgba, width, height);
  EXPECT_EQ(at(14, 0), black);
}

TEST(Screenshot, GraphicsPictureGoesThroughThePalette) {
  DisplayMemory memory;
  memory.graphics = true;
  memory.palette[9] = {21, 21, 63};
  memory.palette[200] = {16, 8, 8};
  memory.pixels[0] = 9;
  memory.pixels[320 * 199 + 319] = 200;
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;
  renderPicture(memory, rgba, width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  EXPECT_EQ(rgba[0], packRgba(85, 85, 255));
  EXPECT_EQ(rgba[1], packRgba(0, 0, 0));
  // Level 16 scales to 64.76 and rounds up to 65, level 8 to 32.38 and rounds down to 32.
  EXPECT_EQ(rgba.back(), packRgba(65, 32, 32));
}

TEST(Screenshot, FilesHoldThePresentedPictureOrTheCurrentMemory) {
  test::TempDir dir;
  DisplayMemory presented, current;
  loadTextColours(presented);
  presented.text[0] = {'P', 0x1F};
  current = presented;
  // The two memories differ in this one cell, enough to tell which of them a file was made from:
  // the PNG from the presented one, the text from the current one.
  current.text[0] = {'C', 0x2F};

  std::string error;
  ASSERT_TRUE(writeScreenshot(dir.file("shot.png"), presented, current, error)) << error;
  ASSERT_TRUE(writeScreenshot(dir.file("shot.txt"), presented, current, error)) << error;

  std::vector<uint32_t> expected;
  int width = 0, height = 0;
  renderPicture(presented, expected, width, height);
  auto png = test::readPng(dir.file("shot.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 720);
  EXPECT_EQ(png->height, 400);
  EXPECT_TRUE(png->rgba == expected);

  EXPECT_EQ(test::readFile(dir.file("shot.txt")), textDump(current));
}

TEST(Screenshot, UnwritableFilesAreReported) {
  DisplayMemory memory;
  std::string error;
  EXPECT_FALSE(writeScreenshot("/nonexistent/dir/a.txt", memory, memory, error));
  EXPECT_EQ(error, "cannot write /nonexistent/dir/a.txt: No such file or directory");
  EXPECT_FALSE(writeScreenshot("/nonexistent/dir/a.png", memory, memory, error));
  // For the PNG just the start of the message is fixed, while the text file's message is checked
  // to its end, reason included.
  EXPECT_EQ(error.rfind("cannot write /nonexistent/dir/a.png: ", 0), 0u) << error;
  EXPECT_FALSE(writeScreenshot("a.gif", memory, memory, error));
}

}  // namespace
}  // namespace zept::host
