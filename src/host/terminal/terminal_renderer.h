// What the terminal front end writes to bring the terminal up to the picture a person is to see
// (host/steady_frames.h: the latest whole frame, or the retrace picture). Shown are the text
// display as characters, the graphics display as symbols (cells sent as differences) or as pixels
// (only when the picture changed, at a bounded byte rate), and in a terminal too small for the
// picture one line that says what size is needed. At most one update per retrace period of wall
// time; pictures that come faster are folded into the next update. Pure: time is a number passed
// in, output a string, so a benchmark can drive it as the front end does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/display_memory.h"
#include "host/terminal/cell_screen.h"
#include "host/terminal/graphics_display.h"

namespace zept::host::terminal {

inline constexpr int MIN_COLUMNS = console::TEXT_COLUMNS;
inline constexpr int MIN_ROWS = console::TEXT_ROWS;
// Pixels are sent at most at this rate (bytes per second), to stay playable over a slow link.
inline constexpr uint64_t PIXEL_BYTES_PER_SECOND = 56 * 1024;
// Updates come at most this often (ns of wall time): the display's own refresh.
inline constexpr uint64_t MIN_UPDATE_INTERVAL_NS = 1'000'000'000 / 70;

// The line a terminal smaller than MIN_COLUMNS x MIN_ROWS shows.
std::string tooSmallMessage(int columns, int rows);

class TerminalRenderer {
 public:
  TerminalRenderer(ColourDepth depth, PixelProtocol protocol);

  // The terminal's size (cells, and pixels when it says): everything is drawn anew.
  void resize(int columns, int rows, CellPixels cell);
  // What is on the terminal was lost (it was given away and taken back): draw it all anew.
  void invalidate();

  // The picture to show now: drawn at the next update unless it is like the last.
  void retrace(const console::DisplayMemory& memory);

  // An update is waiting for its time.
  bool pending() const { return dirty_; }
  // Appends what brings the terminal up to date at wall time nowNs, if it is time for it.
  void update(uint64_t nowNs, std::string& out);

 private:
  enum class Shown { NOTHING, CELLS, PIXELS };
  void drawCells(std::string& out);

  ColourDepth depth_;
  PixelProtocol protocol_;
  CellScreen screen_;
  GraphicsDisplay graphics_;
  int columns_ = 0, rows_ = 0;
  CellPixels cell_;
  console::DisplayMemory picture_;
  bool havePicture_ = false;
  bool dirty_ = false;
  Shown shown_ = Shown::NOTHING;
  bool erasePixels_ = false;  // pixels from before an invalidate are still to be taken off
  uint64_t nextUpdateNs_ = 0;
  uint64_t nextPixelsNs_ = 0;
};

}  // namespace zept::host::terminal
