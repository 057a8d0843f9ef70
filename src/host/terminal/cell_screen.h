// The terminal's screen as a grid of character cells, and what turns it from one picture into
// the next: CellScreen keeps what it last wrote and writes only the cells that differ, with as
// few cursor moves and colour changes as it can, in the colours the terminal understands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zept::host::terminal {

// How many colours the terminal shows: 24-bit, the 256-colour palette, the 16 ANSI colours,
// or only the 8 (bright foregrounds then as bold).
enum class ColourDepth { TRUE_COLOUR, PALETTE_256, ANSI_16, ANSI_8 };

// COLORTERM saying "truecolor" or "24bit" means 24-bit colour; else the terminal description's
// number of colours decides (terminfoColours below 0: the description has none).
ColourDepth chooseColourDepth(const char* colorterm, int terminfoColours);

// A colour as the terminal is told it: its default, an index of its palette (0..15 the ANSI
// colours, 16..255 the colour cube and the greys), or 24-bit RGB (0xRRGGBB).
struct Colour {
  enum class Kind : uint8_t { DEFAULT, INDEX, RGB };
  Kind kind = Kind::DEFAULT;
  uint32_t value = 0;
  static Colour index(int n) { return Colour{Kind::INDEX, static_cast<uint32_t>(n)}; }
  static Colour rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Colour{Kind::RGB, uint32_t{red} << 16 | uint32_t{green} << 8 | blue};
  }
  friend bool operator==(const Colour&, const Colour&) = default;
};

// The index of the 256-colour palette (from its colour cube and grey ramp, 16..255) nearest
// to an RGB colour.
int nearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue);

// The index of the 16 ANSI colours (as a PC shows its 16: 0 black, 1 red (170, 0, 0), ...,
// 11 yellow (255, 255, 85), ...) nearest to an RGB colour.
int nearestAnsiIndex(uint8_t red, uint8_t green, uint8_t blue);

// An RGB colour as a terminal of the depth is told it: itself, or the nearest of its palette.
Colour colourOf(uint8_t red, uint8_t green, uint8_t blue, ColourDepth depth);

// The ANSI colour index (0 black, 1 red, ..., 4 blue, ...; 8..15 bright) of a PC colour index
// (0 black, 1 blue, ..., 4 red, ...; 8..15 bright): bits 0 and 2 change places.
constexpr int ansiOfPcColour(int pc) {
  return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2;
}

// Appends the UTF-8 form of a code point (below 0x110000) to out.
void appendUtf8(std::string& out, uint32_t codePoint);

struct Cell {
  uint32_t codePoint = ' ';  // a character one cell wide
  Colour foreground, background;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CellGrid {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;  // row by row from the top left
  CellGrid() = default;
  CellGrid(int columnCount, int rowCount)
      : columns(columnCount), rows(rowCount), cells(size_t(columnCount) * size_t(rowCount)) {}
  Cell& at(int column, int row) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
  const Cell& at(int column, int row) const {
    return cells[size_t(row) * size_t(columns) + size_t(column)];
  }
};

// Where the terminal's cursor shows, 0-based; nullopt hides it.
struct CursorPlace {
  int column = 0, row = 0;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

class CellScreen {
 public:
  explicit CellScreen(ColourDepth depth) : depth_(depth) {}

  // What is on the terminal is not known any more (a new size, the screen was written by
  // something else): the next update clears it and draws every cell that is not blank.
  void invalidate() { known_ = false; }

  // The grids are drawn with their top left cell at this cell of the terminal (a terminal
  // larger than what is drawn shows it in its middle).
  void setOrigin(int column, int row);

  // Appends to out what turns the screen into wanted, and shows or hides the cursor.
  void update(const CellGrid& wanted, std::optional<CursorPlace> cursor, std::string& out);

  // The cells [column, column + columns) x [row, row + rows) of the grid were drawn over with
  // pixels, which a cell written there would replace: they count as `under` (what is seen
  // where the pixels are transparent).
  void coveredByPixels(int column, int row, int columns, int rows, const Cell& under);
  // Something else moved the terminal's cursor (pixels were drawn): its place is not known.
  void cursorMoved() { cursorColumn_ = cursorRow_ = -1; }

 private:
  struct Pen {
    Colour foreground, background;
    bool bold = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  Pen penFor(const Cell& cell) const;
  void setPen(const Pen& pen, std::string& out);
  void moveTo(int column, int row, std::string& out);
  void put(const Cell& cell, int column, std::string& out);

  ColourDepth depth_;
  bool known_ = false;  // what the terminal shows is shown_
  CellGrid shown_;
  Pen pen_;  // the colours the terminal writes in, once known_
  int originColumn_ = 0, originRow_ = 0;
  int cursorColumn_ = -1, cursorRow_ = -1;  // -1: not known
  bool cursorVisible_ = false;              // once known_
};

}  // namespace zept::host::terminal
