// The display and its text output: the two modes, the display record, clearing, colours,
// the text cursor, printing text and numbers, and the return to the start mode at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/display_memory.h"

namespace zept::console {

class Console;

struct Point16 {
  int16_t x = 0, y = 0;
};

struct DisplayState {
  ScreenMode mode = TEXT_MODE;
  uint8_t columns = 80;
  uint8_t rows = 25;
  uint8_t cursorRow = 1;     // 1-based
  uint8_t cursorColumn = 1;  // 1-based; columns + 1 means a pending wrap
  uint8_t foregroundColor = 7;
  uint8_t backgroundColor = 0;
  uint8_t textAttribute = 7;
  uint8_t penColor = 15;
  Point16 lastPoint{160, 100};
  uint8_t pathScale = 0;
};

// The standard 256-colour palette loaded whenever the graphics mode is entered.
extern const std::array<Rgb6, 256> GRAPHICS_PALETTE;

// The number format of printNumber, without the trailing blank: sign place, then digits.
// Values no arithmetic of the game makes print in a fixed form: infinity as " INF" or "-INF",
// a NaN (whatever its sign bit) as " NAN".
std::string formatNumber(float value);

class Display {
 public:
  explicit Display(Console& console);

  DisplayState& state() { return state_; }
  const DisplayState& state() const { return state_; }

  void setScreenMode(int16_t mode, const Where& where);
  void clearScreen();
  void setTextColor(int16_t color, const Where& where);
  void locateCursor(int16_t row, int16_t column, const Where& where);
  void printText(std::string_view text, bool endLine);
  void printNumber(float value, bool endLine);

  // The two steps of all text output.
  void writeChar(uint8_t c);
  void newLine();
  // Start a new line first when an item of this many characters does not fit on the row.
  void fitItem(size_t length);

  // Cursor of the line input: in the graphics mode the 8x8 cell at (row, column) is inverted
  // (exclusive-or with the text colour), all rows or the lower four; in the text mode the
  // display's own cursor is shown there, as a bottom line or a lower half block.
  void showInputCursor(uint8_t row, uint8_t column, bool insertShape);
  void hideInputCursor();

  // Shut-down step: back to the start mode if the mode or size differs from program start.
  void shutDown();

 private:
  void scrollWindow();
  void putCell(uint8_t row, uint8_t column, uint8_t c);
  void enterGraphicsMode();
  void enterTextMode();
  void touch() { memory_.changed = true; }

  Console& console_;
  DisplayMemory& memory_;
  DisplayState state_;
  DisplayState startState_;
  struct InputCursor {
    bool shown = false;
    uint8_t row = 0, column = 0;
    bool insertShape = false;
    uint8_t color = 0;  // graphics mode: the colour the cell was inverted with
  } inputCursor_;
  void invertCell(const InputCursor& cursor);
};

}  // namespace zept::console
