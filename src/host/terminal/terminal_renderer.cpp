#include "host/terminal/terminal_renderer.h"

#include <algorithm>

#include "host/terminal/text_display.h"

namespace zept::host::terminal {

std::string tooSmallMessage(int columns, int rows) {
  return "zept needs at least " + std::to_string(MIN_COLUMNS) + "x" + std::to_string(MIN_ROWS) +
         "; this terminal is " + std::to_string(columns) + "x" + std::to_string(rows);
}

TerminalRenderer::TerminalRenderer(ColourDepth depth, PixelProtocol protocol)
    : depth_(depth), protocol_(protocol), screen_(depth), graphics_(depth, protocol) {}

void TerminalRenderer::resize(int columns, int rows, CellPixels cell) {
  columns_ = columns;
  rows_ = rows;
  cell_ = cell;
  invalidate();
}

void TerminalRenderer::invalidate() {
  // Pixels that outlive a cleared screen (kitty's images) go with the next update.
  erasePixels_ = erasePixels_ || shown_ == Shown::PIXELS;
  screen_.invalidate();
  shown_ = Shown::NOTHING;
  dirty_ = true;
  nextUpdateNs_ = 0;
  nextPixelsNs_ = 0;
}

void TerminalRenderer::retrace(const console::DisplayMemory& memory) {
  // Blinking shows in the text mode only; a picture like the last is not drawn again.
  const bool changed = !havePicture_ || memory.generation != picture_.generation ||
                       memory.graphics != picture_.graphics ||
                       (!memory.graphics && memory.blinkVisible != picture_.blinkVisible);
  if (!changed) return;
  picture_ = memory;
  havePicture_ = true;
  dirty_ = true;
}

void TerminalRenderer::update(uint64_t nowNs, std::string& out) {
  if (!dirty_ || !havePicture_ || columns_ <= 0 || rows_ <= 0 || nowNs < nextUpdateNs_) return;
  const bool tooSmall = columns_ < MIN_COLUMNS || rows_ < MIN_ROWS;
  const bool pixels = picture_.graphics && protocol_ != PixelProtocol::NONE && !tooSmall;
  if (erasePixels_) {
    graphics_.erasePixels(out);
    erasePixels_ = false;
  }
  if (!pixels) {
    if (shown_ == Shown::PIXELS) {
      graphics_.erasePixels(out);
      screen_.invalidate();  // the cells' clearing takes sixels away as well
    }
    drawCells(out);
    shown_ = Shown::CELLS;
  } else {
    if (nowNs < nextPixelsNs_) return;  // still within the byte rate of the last picture
    if (shown_ != Shown::PIXELS) {
      // The text that was there goes; the cells stay blank under the pixels.
      screen_.update(CellGrid(columns_, rows_), std::nullopt, out);
    }
    const size_t before = out.size();
    graphics_.drawPixels(picture_, pictureArea(columns_, rows_, cell_, true), cell_,
                         shown_ != Shown::PIXELS, out);
    nextPixelsNs_ = nowNs + (out.size() - before) * 1'000'000'000 / PIXEL_BYTES_PER_SECOND;
    shown_ = Shown::PIXELS;
  }
  dirty_ = false;
  nextUpdateNs_ = nowNs + MIN_UPDATE_INTERVAL_NS;
}

void TerminalRenderer::drawCells(std::string& out) {
  CellGrid grid(columns_, rows_);
  std::optional<CursorPlace> cursor;
  if (columns_ < MIN_COLUMNS || rows_ < MIN_ROWS) {
    const std::string message = tooSmallMessage(columns_, rows_);
    for (int i = 0; i < columns_ && i < int(message.size()); ++i) {
      grid.at(i, 0).codePoint = static_cast<unsigned char>(message[size_t(i)]);
    }
  } else if (!picture_.graphics) {
    cursor = drawTextDisplay(picture_, depth_, grid);
  } else {
    graphics_.drawSymbols(picture_, pictureArea(columns_, rows_, cell_, false), grid);
  }
  screen_.update(grid, cursor, out);
}

}  // namespace zept::host::terminal
