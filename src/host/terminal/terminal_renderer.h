// What the terminal front end writes to bring the terminal up to the picture a person is to see
// (host/picture/steady_frames.h: the latest whole frame, or the retrace picture). Shown are the
// text display as characters, the graphics display as symbols (cells sent as differences) or as
// pixels (only when the picture changed, at a bounded byte rate) with the text on it as characters
// (picture_text.h), on the console's black; a status line with the keys and what the run is
// doing where the terminal has a row to spare; in a terminal too small for the picture what
// size is needed. A terminal larger than MAX_DRAWN_COLUMNS x MAX_DRAWN_ROWS is drawn in that
// many cells in its middle. At most one update per retrace period of wall
// time; pictures that come faster are folded into the next update. Pure: time is a number passed
// in, output a string, so a benchmark can drive it as the front end does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display_memory.h"
#include "host/core/run_status.h"
#include "host/terminal/cell_screen.h"
#include "host/terminal/graphics_display.h"

namespace zept::host::terminal {

inline constexpr int MIN_COLUMNS = console::TEXT_COLUMNS;
inline constexpr int MIN_ROWS = console::TEXT_ROWS;
inline constexpr int MAX_DRAWN_COLUMNS = 512;
inline constexpr int MAX_DRAWN_ROWS = 256;
// Pixels are sent at most at this rate (bytes per second), to stay playable over a slow link.
inline constexpr uint64_t PIXEL_BYTES_PER_SECOND = 56 * 1024;
// Updates come at most this often (ns of wall time): the display's own refresh.
inline constexpr uint64_t MIN_UPDATE_INTERVAL_NS = 1'000'000'000 / 70;

// The lines a terminal smaller than MIN_COLUMNS x MIN_ROWS shows: what it needs, wrapped
// between words to the terminal's width (a word longer than that cut), as many as it has rows.
std::vector<std::string> tooSmallMessage(int columns, int rows);

// The status line: what the run is doing and the keys, in at most columns characters (the
// keys that matter least left out first).
std::string statusLine(const RunStatus& status, int columns);

class TerminalRenderer {
 public:
  // symbols: SEXTANT, QUADRANT or HALF.
  TerminalRenderer(ColourDepth depth, PixelProtocol protocol, SymbolSet symbols);

  // The terminal's size (cells, and pixels when it says): everything is drawn anew.
  void resize(int columns, int rows, CellPixels cell);
  // What is on the terminal was lost (it was given away and taken back): draw it all anew.
  void invalidate();

  // The picture to show now: drawn at the next update unless it is like the last.
  void retrace(const console::DisplayMemory& memory);
  // What the run is doing, for the status line.
  void setStatus(const RunStatus& status);

  // An update is waiting for its time.
  bool pending() const { return dirty_; }
  // Appends what brings the terminal up to date at wall time nowNs, if it is time for it.
  void update(uint64_t nowNs, std::string& out);

 private:
  enum class Shown { NOTHING, CELLS, PIXELS };
  void drawCells(std::string& out);
  void drawPixels(uint64_t nowNs, std::string& out);
  // The status line into the bottom row of grid, when showStatus.
  void drawStatus(CellGrid& grid) const;
  // A grid of the drawn size, all of it the console's black.
  CellGrid blackGrid() const;

  ColourDepth depth_;
  PixelProtocol protocol_;
  CellScreen screen_;
  GraphicsDisplay graphics_;
  int columns_ = 0, rows_ = 0;            // what is drawn: the terminal's size, at most the largest
  int originColumn_ = 0, originRow_ = 0;  // where that is in the terminal
  CellPixels cell_;
  RunStatus status_;
  CellGrid overlay_;  // pixels: the cells written over them last
  console::DisplayMemory picture_;
  bool havePicture_ = false;
  bool dirty_ = false;
  Shown shown_ = Shown::NOTHING;
  bool erasePixels_ = false;  // pixels from before an invalidate are still to be taken off
  uint64_t nextUpdateNs_ = 0;
  uint64_t nextPixelsNs_ = 0;
};

}  // namespace zept::host::terminal
