/*
 * Keeps the text and graphics screens in the console's display memory and formats numbers for
 * printing. Printed text passes from printText through writeChar to putCell, while newLine and
 * scrollWindow manage the rows; the current mode decides whether a cell is a character with an
 * attribute or a block of pixels. Cursor position, colours and drawing defaults are shared in
 * state_, which mode switches and clearing partly reset. Changes to the visible memory are
 * followed by touch(). The graphics input cursor is XORed into the picture, so showing and hiding
 * must stay paired.
 */
#include "console/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console_system.h"
#include "console/errors.h"
#include "console/font.h"

namespace zept::console {
namespace {

// Levels run from 0 to 63. Entries 8..15 are entries 0..7 with 21 added to each level, except that
// entry 6 has green 21, not 42, which makes it brown rather than dark yellow.
constexpr std::array<Rgb6, 16> STANDARD_COLORS{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// Layout: 16 standard colours, 16 greys, then nine blocks of 24 from entry 32, ending at 32 + 9 *
// 24 - 1 = 247.
constexpr std::array<Rgb6, 256> makeGraphicsPalette() {
  std::array<Rgb6, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = STANDARD_COLORS[i];
  constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = {GREYS[i], GREYS[i], GREYS[i]};
  struct Block {
    uint8_t hi, lo, m1, m2, m3;
  };
  // Three groups of falling brightness (hi 63, 28, 16), each with three rising lo levels, which
  // make the colours paler.
  constexpr Block BLOCKS[9] = {{63, 0, 16, 31, 47}, {63, 31, 39, 47, 55}, {63, 45, 49, 54, 58},
                               {28, 0, 7, 14, 21},  {28, 14, 17, 21, 24}, {28, 20, 22, 24, 26},
                               {16, 0, 4, 8, 12},   {16, 8, 10, 12, 14},  {16, 11, 12, 13, 15}};
  for (int k = 0; k < 9; ++k) {
    const Block& b = BLOCKS[k];
    // The 24 entries of a block walk round the colour circle: blue, magenta, red, yellow,
    // green, cyan and back towards blue, with the three middle levels between the corners.
    const uint8_t ramp[24][3] = {
        {b.lo, b.lo, b.hi}, {b.m1, b.lo, b.hi}, {b.m2, b.lo, b.hi}, {b.m3, b.lo, b.hi},
        {b.hi, b.lo, b.hi}, {b.hi, b.lo, b.m3}, {b.hi, b.lo, b.m2}, {b.hi, b.lo, b.m1},
        {b.hi, b.lo, b.lo}, {b.hi, b.m1, b.lo}, {b.hi, b.m2, b.lo}, {b.hi, b.m3, b.lo},
        {b.hi, b.hi, b.lo}, {b.m3, b.hi, b.lo}, {b.m2, b.hi, b.lo}, {b.m1, b.hi, b.lo},
        {b.lo, b.hi, b.lo}, {b.lo, b.hi, b.m1}, {b.lo, b.hi, b.m2}, {b.lo, b.hi, b.m3},
        {b.lo, b.hi, b.hi}, {b.lo, b.m3, b.hi}, {b.lo, b.m2, b.hi}, {b.lo, b.m1, b.hi},
    };
    // For example, k = 1 and j = 8 fill entry 32 + 24 + 8 = 64 with {hi, lo, lo} = {63, 31, 31}, a
    // pale red.
    for (int j = 0; j < 24; ++j) p[32 + 24 * k + j] = {ramp[j][0], ramp[j][1], ramp[j][2]};
  }
  // Entries 248..255 stay black.
  return p;
}

constexpr int CELL = 8;  // graphics-mode character cells are 8x8 pixels

// For each row of a glyph's bits (bit 7 the leftmost pixel): 0xFF where a pixel is set.
constexpr std::array<std::array<uint8_t, CELL>, 256> GLYPH_ROW_MASKS = [] {
  std::array<std::array<uint8_t, CELL>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < CELL; ++x) masks[bits][x] = (bits & (0x80 >> x)) ? 0xFF : 0;
  }
  return masks;
}();

}  // namespace

const std::array<Rgb6, 256> GRAPHICS_PALETTE = makeGraphicsPalette();

// The first character is the sign place, a blank or "-"; negative zero counts as zero and gets the
// blank. The trailing blank is added by printNumber, not here.
std::string formatNumber(float value) {
  if (std::isnan(value)) return " NAN";
  std::string out = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (std::isinf(value)) return out + "INF";
  double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) return out + "0";
  // A whole number of up to seven digits is its digits (a score, a count).
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    // Seven digits and the terminator fill this buffer exactly, so the 1e7 bound above must not
    // grow without it.
    char digits[8];
    int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(magnitude));
    out.append(digits, static_cast<size_t>(n));
    return out;
  }

  // The exact decimal expansion of the single, far enough to see its eighth digit unrounded.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.60e", magnitude);
  std::string digits;
  for (const char* p = buf; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  int exponent = std::atoi(std::strchr(buf, 'e') + 1);  // value = d1.d2d3... x 10^exponent
  int e = exponent + 1;                                 // value = 0.d1d2... x 10^e

  // Keep seven significant digits; the eighth rounds up at 5 or more, carrying as needed.
  std::string kept = digits.substr(0, 7);
  // Rounding by hand sends exact ties up, where printf would send them to even: 1048576.5 becomes
  // 1048577.
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      // All seven digits were nines. The single nearest 0.01 expands to 9.9999999776...E-03: its
      // eighth digit 7 carries through to "1000000" and e goes from -2 to -1, which prints as
      // ".01".
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++e;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  int n = static_cast<int>(kept.size());

  // Exponent form is used when the whole part needs more than seven digits or the fraction more
  // than seven places (n - e). So 1e7 (e = 8) gives "1E+07" and 1.2e-7 (e = -6, n = 2) gives
  // "1.2E-07", but 1e-7 still fits as ".0000001".
  if (e > 7 || e - n < -7) {
    out += kept[0];
    if (n > 1) out.append(".").append(kept, 1);
    int shown = e - 1;
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", shown < 0 ? '-' : '+', shown < 0 ? -shown : shown);
    out += exp;
  } else if (e <= 0) {
    out.append(".").append(static_cast<size_t>(-e), '0').append(kept);
  } else if (n <= e) {
    // Only values whose fraction was rounded away get here, as smaller whole numbers returned
    // early. Zeros stripped from kept are put back.
    out += kept + std::string(static_cast<size_t>(e - n), '0');
  } else {
    out.append(kept, 0, static_cast<size_t>(e)).append(".").append(kept, static_cast<size_t>(e));
  }
  return out;
}

// Console declares memory before display, so it is already constructed when it is filled here.
Display::Display(Console& console) : console_(console), memory_(console.memory) {
  for (int i = 0; i < 16; ++i) memory_.palette[i] = STANDARD_COLORS[i];
  for (TextCell& cell : memory_.text) cell = TextCell{' ', 7};
  // enterTextMode takes its screen size from this copy, and shutDown compares against it.
  startState_ = state_;
}

// The charge precedes the test, so asking for the current mode costs machine time but leaves the
// screen alone.
void Display::setScreenMode(int16_t mode, const Where& where) {
  console_.machine.charge(Cost::MODE_SWITCH);
  if (mode == state_.mode) return;
  if (mode == GRAPHICS_MODE_13) {
    enterGraphicsMode();
  } else if (mode == TEXT_MODE) {
    enterTextMode();
  } else {
    raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  }
}

void Display::enterGraphicsMode() {
  // The flag is simply dropped: the pixels are about to be overwritten, and a later
  // hideInputCursor would otherwise invert a cell that holds no cursor.
  inputCursor_.shown = false;
  memory_.graphics = true;
  memory_.pixels.fill(0);
  memory_.cursor.visible = false;
  state_.mode = GRAPHICS_MODE_13;
  state_.columns = 40;
  state_.rows = 25;
  state_.foregroundColor = 15;
  state_.backgroundColor = 0;
  state_.penColor = 15;
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
  // The middle of the 320x200 picture (40 by 25 cells of 8 pixels); clearScreen returns to it as
  // well.
  state_.lastPoint = {160, 100};
  state_.pathScale = 0;
  memory_.palette = GRAPHICS_PALETTE;
  touch();
}

void Display::enterTextMode() {
  inputCursor_.shown = false;
  memory_.graphics = false;
  state_.mode = TEXT_MODE;
  state_.columns = startState_.columns;
  state_.rows = startState_.rows;
  state_.foregroundColor = 7;
  state_.backgroundColor = 0;
  state_.textAttribute = 7;
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
  for (TextCell& cell : memory_.text) cell = TextCell{' ', 7};
  for (int i = 0; i < 16; ++i) memory_.palette[i] = STANDARD_COLORS[i];
  memory_.cursor = TextCursor{};
  touch();
}

void Display::clearScreen() {
  console_.machine.charge(Cost::CLEAR);
  inputCursor_.shown = false;
  if (state_.mode == TEXT_MODE) {
    // Blanks take the current attribute, so the chosen background fills the screen, unlike a mode
    // switch, which uses attribute 7.
    for (TextCell& cell : memory_.text) cell = TextCell{' ', state_.textAttribute};
  } else {
    memory_.pixels.fill(state_.backgroundColor);
    state_.lastPoint = {160, 100};
    state_.pathScale = 0;
    state_.penColor = state_.foregroundColor;
  }
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
  touch();
}

void Display::setTextColor(int16_t color, const Where& where) {
  console_.machine.charge(Cost::TEXT_ITEM);
  int limit = state_.mode == TEXT_MODE ? 31 : 255;
  if (color < 0 || color > limit) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  state_.foregroundColor = static_cast<uint8_t>(color);
  if (state_.mode == TEXT_MODE) {
    // Bits 0..3 hold the colour, 4..6 the background, 7 the blink: colour 20 on background 0 gives
    // 128 + 4 = 132.
    state_.textAttribute = static_cast<uint8_t>((state_.backgroundColor & 7) * 16 +
                                                (state_.foregroundColor >= 16 ? 128 : 0) +
                                                (state_.foregroundColor & 15));
  }
}

void Display::locateCursor(int16_t row, int16_t column, const Where& where) {
  console_.machine.charge(Cost::TEXT_ITEM);
  // The last row is accepted although newLine never moves onto it.
  if (row < 1 || row > state_.rows || column < 1 || column > state_.columns) {
    raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  }
  state_.cursorRow = static_cast<uint8_t>(row);
  state_.cursorColumn = static_cast<uint8_t>(column);
}

// Keeps an item on one line where possible. With 40 columns and the cursor at 36, five characters
// fit (35 + 5 = 40) but six start a new line. At column 1 nothing is gained by moving, so a longer
// item wraps in writeChar.
void Display::fitItem(size_t length) {
  if (state_.cursorColumn > 1 && (state_.cursorColumn - 1) + length > state_.columns) newLine();
}

void Display::printText(std::string_view text, bool endLine) {
  console_.machine.charge(Cost::TEXT_ITEM);
  if (!text.empty()) {
    fitItem(text.size());
    for (char c : text) writeChar(static_cast<uint8_t>(c));
  }
  if (endLine) newLine();
}

void Display::printNumber(float value, bool endLine) {
  // The trailing blank counts as part of the item when fitItem measures it.
  printText(formatNumber(value) + " ", endLine);
}

void Display::writeChar(uint8_t c) {
  console_.machine.charge(Cost::CHARACTER);
  // Wrapping waits for the next character: after a full line the column stands at columns + 1, so
  // a line end there advances one row, not two.
  if (state_.cursorColumn > state_.columns) newLine();
  putCell(state_.cursorRow, state_.cursorColumn, c);
  ++state_.cursorColumn;
  if (console_.keyboard.printerEcho()) {
    char ch = static_cast<char>(c);
    console_.port.writePrinter(std::string_view(&ch, 1));
  }
}

void Display::newLine() {
  state_.cursorColumn = 1;
  // On 25 rows, row 25 is treated as row 24: the window scrolls and the cursor stays on row 24.
  if (state_.cursorRow == state_.rows) state_.cursorRow = state_.rows - 1;
  if (state_.cursorRow == state_.rows - 1) {
    scrollWindow();
  } else {
    ++state_.cursorRow;
  }
  if (console_.keyboard.printerEcho()) console_.port.writePrinter("\n");
}

void Display::putCell(uint8_t row, uint8_t column, uint8_t c) {
  if (state_.mode == TEXT_MODE) {
    memory_.text[(row - 1) * TEXT_COLUMNS + (column - 1)] = TextCell{c, state_.textAttribute};
  } else {
    // Eight pixels at a time: the row's bits widened to bytes, masking the colour in each.
    const uint8_t* glyph = font::glyph8x8(c);
    uint8_t* cell = &memory_.pixels[((row - 1) * CELL) * GRAPHICS_WIDTH + (column - 1) * CELL];
    // Repeats the colour in all eight bytes, so byte order does not matter. Unset pixels become 0,
    // overwriting what was there.
    const uint64_t color = state_.foregroundColor * 0x0101010101010101ull;
    for (int y = 0; y < CELL; ++y, cell += GRAPHICS_WIDTH) {
      uint64_t pixels;
      std::memcpy(&pixels, GLYPH_ROW_MASKS[glyph[y]].data(), CELL);
      pixels &= color;
      std::memcpy(cell, &pixels, CELL);
    }
  }
  touch();
}

void Display::scrollWindow() {
  console_.machine.charge(Cost::SCROLL);
  int windowRows = state_.rows - 1;  // the last row lies below the window
  if (state_.mode == TEXT_MODE) {
    TextCell* cells = memory_.text.data();
    // The regions overlap, hence memmove. With 25 rows, 23 move up, row 24 is blanked and row 25
    // stays put.
    std::memmove(cells, cells + TEXT_COLUMNS,
                 sizeof(TextCell) * TEXT_COLUMNS * static_cast<size_t>(windowRows - 1));
    std::fill_n(cells + TEXT_COLUMNS * (windowRows - 1), TEXT_COLUMNS,
                TextCell{' ', state_.textAttribute});
  } else {
    uint8_t* px = memory_.pixels.data();
    size_t rowBytes = static_cast<size_t>(GRAPHICS_WIDTH) * CELL;
    std::memmove(px, px + rowBytes, rowBytes * static_cast<size_t>(windowRows - 1));
    std::memset(px + rowBytes * static_cast<size_t>(windowRows - 1), 0, rowBytes);
  }
  touch();
}

void Display::showInputCursor(uint8_t row, uint8_t column, bool insertShape) {
  // The old cursor must be inverted back before its position is overwritten.
  hideInputCursor();
  // The column may be one past the edge after a full line, so it is clamped. The colour is saved
  // because hiding must XOR with the same value even if the text colour changes meanwhile.
  inputCursor_ = {true, row, std::min(column, state_.columns), insertShape, state_.foregroundColor};
  if (state_.mode == TEXT_MODE) {
    memory_.cursor.visible = true;
    memory_.cursor.row = inputCursor_.row;
    memory_.cursor.column = inputCursor_.column;
    memory_.cursor.firstLine = insertShape ? 8 : 14;
    memory_.cursor.lastLine = 15;
  } else {
    invertCell(inputCursor_);
  }
  touch();
}

void Display::hideInputCursor() {
  // A second inversion would draw the cursor again instead of removing it.
  if (!inputCursor_.shown) return;
  inputCursor_.shown = false;
  if (state_.mode == TEXT_MODE) {
    memory_.cursor.visible = false;
  } else {
    invertCell(inputCursor_);
  }
  touch();
}

void Display::invertCell(const InputCursor& cursor) {
  uint8_t* cell =
      &memory_.pixels[((cursor.row - 1) * CELL) * GRAPHICS_WIDTH + (cursor.column - 1) * CELL];
  // XOR undoes itself: a pixel of 0 with colour 15 turns 15, then 0 again. The insert shape covers
  // only rows 4..7 of the cell.
  for (int y = cursor.insertShape ? CELL / 2 : 0; y < CELL; ++y) {
    for (int x = 0; x < CELL; ++x) cell[y * GRAPHICS_WIDTH + x] ^= cursor.color;
  }
}

void Display::shutDown() {
  // A program already in the starting mode and size keeps its last text on screen, since
  // enterTextMode would clear it.
  if (state_.mode != startState_.mode || state_.columns != startState_.columns ||
      state_.rows != startState_.rows) {
    enterTextMode();
  }
  hideInputCursor();
}

}  // namespace zept::console
