// Text on the graphics display read back as characters: the console writes the characters of
// its 8x8 font on a grid of 40x25 cells of 8x8 pixels, each in one colour on black. Matching
// each cell of the finished picture against the font finds them (in a recording's replay as
// well as in play), so that a terminal can show them as its own characters, readable where the
// picture's few cells would blur them. A glyph whose row is crossed by a line (the border's
// top edge over the score line) is still read from its other rows; the line input's cursor
// (the cell inverted in the text's colour) is read as its character in reverse.
#pragma once

#include <cstdint>
#include <vector>

#include "console/display_memory.h"
#include "host/terminal/cell_screen.h"
#include "host/terminal/graphics_display.h"

namespace zept::host::terminal {

inline constexpr int GLYPH_PIXELS = 8;
inline constexpr int TEXT_GRID_COLUMNS = console::GRAPHICS_WIDTH / GLYPH_PIXELS;
inline constexpr int TEXT_GRID_ROWS = console::GRAPHICS_HEIGHT / GLYPH_PIXELS;

// A cell of a run of text: a character of the font in a palette entry, or a blank between
// words (in the colour of the character before it).
struct TextCharacter {
  uint8_t code = ' ';
  uint8_t colour = 0;
  bool inverse = false;  // the line input's cursor stands on it
  uint8_t rowsRead = 0;  // bit y: pixel row y of the cell is the glyph's (not drawn over)
  friend bool operator==(const TextCharacter&, const TextCharacter&) = default;
};

// Characters side by side on one row of the text grid, from column on (0-based).
struct TextRun {
  int row = 0, column = 0;
  std::vector<TextCharacter> characters;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The runs of text on a graphics picture, row by row from the top left: at least two
// characters each (a lone cell that happens to look like a letter is left to the picture), with
// single blanks between words kept inside a run.
std::vector<TextRun> readText(const console::DisplayMemory& memory);

// Takes the runs' glyphs off the picture (their pixels black), leaving what was drawn over
// them.
void eraseText(const std::vector<TextRun>& runs, console::DisplayMemory& memory);

// Writes the runs into grid over the picture's area: each run as characters side by side, in
// its colours on the picture's black, centred on where it stands in the picture (a run keeps
// its row of the text grid, and its place across as near as it fits).
void drawText(const std::vector<TextRun>& runs, const console::DisplayMemory& memory, CellArea area,
              ColourDepth depth, CellGrid& grid);

}  // namespace zept::host::terminal
