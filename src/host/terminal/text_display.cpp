/*
 * Copies the console's text cells into the terminal's grid. The 16 palette colours are worked out
 * once per drawing, and each cell then picks its two by attribute. The same centring offsets place
 * the cells and the returned cursor.
 */
#include "host/terminal/text_display.h"

#include <algorithm>
#include <array>

#include "host/input/pc_keys.h"
#include "host/picture/screenshot.h"

namespace zept::host::terminal {

Colour textColour(const console::DisplayMemory& memory, int pc, ColourDepth depth) {
  // The 16 text colours are the terminal's own 16 where it has no more: the PC's order, not
  // the nearest by level.
  if (depth == ColourDepth::ANSI_16 || depth == ColourDepth::ANSI_8) {
    return Colour::index(ansiOfPcColour(pc));
  }
  const console::Rgb6& level = memory.palette[static_cast<size_t>(pc)];
  return colourOf(levelTo8Bit(level.red), levelTo8Bit(level.green), levelTo8Bit(level.blue), depth);
}

std::optional<CursorPlace> drawTextDisplay(const console::DisplayMemory& memory, ColourDepth depth,
                                           CellGrid& grid) {
  std::array<Colour, 16> colours;
  for (int i = 0; i < 16; ++i) colours[size_t(i)] = textColour(memory, i, depth);
  // Halving rounds down, so an odd spare column falls to the right: 101 columns give left 10 and
  // leave 11 after the text.
  const int left = (grid.columns - console::TEXT_COLUMNS) / 2;
  const int top = (grid.rows - console::TEXT_ROWS) / 2;
  for (int row = 0; row < console::TEXT_ROWS; ++row) {
    for (int column = 0; column < console::TEXT_COLUMNS; ++column) {
      const console::TextCell& text = memory.text[size_t(row * console::TEXT_COLUMNS + column)];
      const bool hidden = (text.attribute & 0x80) != 0 && !memory.blinkVisible;
      Cell& cell = grid.at(left + column, top + row);
      cell.codePoint = hidden ? ' ' : unicodeOfCharacter(text.character);
      cell.foreground = colours[text.attribute & 0x0F];
      // The mask keeps the blink bit out of the background: attribute 0x9E blinks, with background
      // 1 and foreground 14.
      cell.background = colours[text.attribute >> 4 & 0x07];
    }
  }
  if (!memory.cursor.visible) return std::nullopt;
  // The console's cursor counts from 1 and the grid from 0; a position outside the display is held
  // at its edge.
  const int column = std::clamp(int(memory.cursor.column), 1, console::TEXT_COLUMNS);
  const int row = std::clamp(int(memory.cursor.row), 1, console::TEXT_ROWS);
  return CursorPlace{left + column - 1, top + row - 1};
}

}  // namespace zept::host::terminal
