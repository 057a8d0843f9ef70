/*
 * Picks colours a terminal can show and writes, as escape sequences and UTF-8, the difference
 * between two grids of cells. update() compares the wanted grid with shown_, and each cell that
 * differs goes through moveTo() and put(), which sets the pen before its character. pen_,
 * cursorColumn_ and cursorRow_ mirror the terminal's state, so that sequences changing nothing are
 * left out; this holds only if the output reaches the terminal whole and in order. When something
 * else writes there, invalidate(), coveredByPixels() or cursorMoved() must correct the mirror
 * before the next update().
 */
#include "host/terminal/cell_screen.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zept::host::terminal {
namespace {

constexpr std::array<int, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};

int nearestCubeStep(int level) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // Strictly nearer, so a tie keeps the lower step: 115 is 20 from both 95 and 135 and gives
    // step 1.
    if (std::abs(CUBE_LEVELS[i] - level) < std::abs(CUBE_LEVELS[best] - level)) best = i;
  }
  return best;
}

int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  // The square is enough, since distances are only compared with each other.
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

void appendNumber(std::string& out, uint32_t n) {
  char digits[12];
  int count = 0;
  // The digits come out lowest first and are appended in reverse; testing at the end makes 0 give
  // one digit.
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out += digits[--count];
}

// The SGR parameters of one colour, foreground or background.
void appendColour(std::string& out, const Colour& colour, bool foreground, ColourDepth depth) {
  const uint32_t base = foreground ? 30 : 40;
  switch (colour.kind) {
    case Colour::Kind::DEFAULT:
      appendNumber(out, base + 9);
      return;
    case Colour::Kind::RGB:
      appendNumber(out, base + 8);
      out += ";2;";
      appendNumber(out, colour.value >> 16 & 0xFF);
      out += ';';
      appendNumber(out, colour.value >> 8 & 0xFF);
      out += ';';
      appendNumber(out, colour.value & 0xFF);
      return;
    case Colour::Kind::INDEX:
      if (colour.value >= 16) {
        appendNumber(out, base + 8);
        out += ";5;";
        appendNumber(out, colour.value);
      } else if (colour.value < 8 || depth == ColourDepth::ANSI_8) {
        appendNumber(out, base + colour.value);
      } else {
        // Bright colours have codes of their own, 60 above the plain ones: foreground index 9
        // gives 30 + 60 + 1 = 91.
        appendNumber(out, base + 60 + (colour.value - 8));
      }
      return;
  }
}

}  // namespace

void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2580 becomes E2 96 80.
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

ColourDepth chooseColourDepth(const char* colorterm, int terminfoColours) {
  if (colorterm != nullptr &&
      (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0)) {
    return ColourDepth::TRUE_COLOUR;
  }
  // A count of -1, for none, passes both tests and ends at eight colours.
  if (terminfoColours >= 256) return ColourDepth::PALETTE_256;
  if (terminfoColours >= 16) return ColourDepth::ANSI_16;
  return ColourDepth::ANSI_8;
}

int nearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) {
  const int r = nearestCubeStep(red), g = nearestCubeStep(green), b = nearestCubeStep(blue);
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cubeDistance =
      distance(red, green, blue, CUBE_LEVELS[r], CUBE_LEVELS[g], CUBE_LEVELS[b]);
  // The grey ramp: 232..255 are 8, 18, ..., 238.
  const int average = (red + green + blue) / 3;
  // Adding 5 rounds to the nearest step: average 100 gives 97 / 10 = 9, the grey 98. White would
  // give step 25, hence the limit below.
  int step = average < 8 ? 0 : (average - 8 + 5) / 10;
  if (step > 23) step = 23;
  const int grey = 8 + 10 * step;
  const int greyDistance = distance(red, green, blue, grey, grey, grey);
  // A tie goes to the cube. For (100, 100, 100) the cube's 95 is at distance 75 and the grey 98 at
  // 12, so the result is 232 + 9 = 241.
  return greyDistance < cubeDistance ? 232 + step : cube;
}

int nearestAnsiIndex(uint8_t red, uint8_t green, uint8_t blue) {
  static constexpr std::array<std::array<int, 3>, 16> ANSI = {{
      {0, 0, 0},
      {170, 0, 0},
      {0, 170, 0},
      {170, 85, 0},
      {0, 0, 170},
      {170, 0, 170},
      {0, 170, 170},
      {170, 170, 170},
      {85, 85, 85},
      {255, 85, 85},
      {85, 255, 85},
      {255, 255, 85},
      {85, 85, 255},
      {255, 85, 255},
      {85, 255, 255},
      {255, 255, 255},
  }};
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    const auto& c = ANSI[size_t(i)];
    const auto& b = ANSI[size_t(best)];
    if (distance(red, green, blue, c[0], c[1], c[2]) <
        distance(red, green, blue, b[0], b[1], b[2])) {
      best = i;
    }
  }
  return best;
}

Colour colourOf(uint8_t red, uint8_t green, uint8_t blue, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::TRUE_COLOUR:
      return Colour::rgb(red, green, blue);
    case ColourDepth::PALETTE_256:
      return Colour::index(nearestPaletteIndex(red, green, blue));
    case ColourDepth::ANSI_16:
    case ColourDepth::ANSI_8:
      break;
  }
  // Both ANSI depths get one of 16 here; for eight colours penFor() folds the bright ones later,
  // so the cells keep the difference.
  return Colour::index(nearestAnsiIndex(red, green, blue));
}

CellScreen::Pen CellScreen::penFor(const Cell& cell) const {
  Pen pen{cell.foreground, cell.background, false};
  if (depth_ == ColourDepth::ANSI_8) {
    // Eight colours: a bright foreground is the colour in bold; backgrounds are never bright.
    if (pen.foreground.kind == Colour::Kind::INDEX && pen.foreground.value < 16) {
      // Index 9 becomes bold with colour 1; bold must be taken before the mask drops the bright
      // bit.
      pen.bold = pen.foreground.value >= 8;
      pen.foreground.value &= 7;
    }
    if (pen.background.kind == Colour::Kind::INDEX && pen.background.value < 16) {
      pen.background.value &= 7;
    }
  }
  return pen;
}

void CellScreen::setPen(const Pen& pen, std::string& out) {
  if (pen == pen_) return;
  out += "\x1b[";
  // Bold is switched off by its own code, 22, because a full reset would also lose the colours.
  if (pen.bold != pen_.bold) out += pen.bold ? "1;" : "22;";
  if (pen.foreground != pen_.foreground) {
    appendColour(out, pen.foreground, true, depth_);
    out += ';';
  }
  if (pen.background != pen_.background) {
    appendColour(out, pen.background, false, depth_);
    out += ';';
  }
  // The pens differ, so at least one parameter was added and the last character is its semicolon:
  // "1;31;" ends as "1;31m".
  out.back() = 'm';
  pen_ = pen;
}

void CellScreen::setOrigin(int column, int row) {
  if (column == originColumn_ && row == originRow_) return;
  originColumn_ = column;
  originRow_ = row;
  // Everything drawn so far sits at the old origin, so the next update must clear and redraw.
  known_ = false;
}

void CellScreen::coveredByPixels(int column, int row, int columns, int rows, const Cell& under) {
  // With the screen unknown, update() replaces shown_ anyway.
  if (!known_) return;
  for (int y = std::max(row, 0); y < std::min(row + rows, shown_.rows); ++y) {
    for (int x = std::max(column, 0); x < std::min(column + columns, shown_.columns); ++x) {
      shown_.at(x, y) = under;
    }
  }
}

void CellScreen::moveTo(int column, int row, std::string& out) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  out += "\x1b[";
  // The terminal counts from 1. A column left out means the first, so row 4, column 0 without an
  // origin is sent as "5H".
  appendNumber(out, static_cast<uint32_t>(originRow_ + row + 1));
  if (originColumn_ + column > 0) {
    out += ';';
    appendNumber(out, static_cast<uint32_t>(originColumn_ + column + 1));
  }
  out += 'H';
  cursorColumn_ = column;
  cursorRow_ = row;
}

void CellScreen::put(const Cell& cell, int column, std::string& out) {
  setPen(penFor(cell), out);
  appendUtf8(out, cell.codePoint);
  // Autowrap is off: after the last column the cursor stays put, which is as good as unknown.
  cursorColumn_ = column + 1 < shown_.columns ? column + 1 : -1;
}

void CellScreen::update(const CellGrid& wanted, std::optional<CursorPlace> cursor,
                        std::string& out) {
  // The cursor may have been shown or hidden by whatever wrote the screen before.
  const bool cursorKnown = known_;
  if (!known_ || wanted.columns != shown_.columns || wanted.rows != shown_.rows) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    // Default cells are spaces in default colours, just what the clear leaves, so blank wanted
    // cells cost no output.
    shown_ = CellGrid(wanted.columns, wanted.rows);
    pen_ = Pen{};  // as the reset leaves it
    // The cursor is at the terminal's top left, which is the grid's own only without an origin.
    cursorColumn_ = cursorRow_ = originColumn_ == 0 && originRow_ == 0 ? 0 : -1;
    known_ = true;
  }
  // A gap of unchanged cells this short is written over again rather than jumped, when its
  // cells need no change of colours.
  constexpr int MAX_REWRITTEN_GAP = 4;
  for (int row = 0; row < wanted.rows; ++row) {
    for (int column = 0; column < wanted.columns; ++column) {
      const Cell& cell = wanted.at(column, row);
      Cell& shown = shown_.at(column, row);
      if (cell == shown) continue;
      // With the cursor at column 10 and the next change at 13, the three cells between are
      // written again: three bytes if they are ASCII, against seven for a move such as
      // "\x1b[5;14H".
      if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_ &&
          column - cursorColumn_ <= MAX_REWRITTEN_GAP) {
        bool samePen = true;
        for (int x = cursorColumn_; samePen && x < column; ++x) {
          // Pens are compared rather than cells, since it is a pen change that costs output; on
          // eight colours different cell colours can share a pen.
          samePen = penFor(shown_.at(x, row)) == pen_;
        }
        if (samePen) {
          for (int x = cursorColumn_; x < column; ++x) put(shown_.at(x, row), x, out);
        }
      }
      // Sends nothing when the cursor is already here, after a rewritten gap or the cell just
      // before.
      moveTo(column, row, out);
      put(cell, column, out);
      // put() tracks only the column. When that is unknown after the last column, the row is
      // marked unknown too, so the next moveTo() cannot take the cursor as already in place.
      cursorRow_ = cursorColumn_ < 0 ? -1 : row;
      shown = cell;
    }
  }
  if (cursor) {
    // The cursor is placed after the cells, because writing them moved it.
    moveTo(cursor->column, cursor->row, out);
  }
  if (!cursorKnown || cursor.has_value() != cursorVisible_) {
    out += cursor ? "\x1b[?25h" : "\x1b[?25l";
  }
  cursorVisible_ = cursor.has_value();
}

}  // namespace zept::host::terminal
