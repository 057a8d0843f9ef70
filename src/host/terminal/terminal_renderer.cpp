#include "host/terminal/terminal_renderer.h"

#include <algorithm>

#include "host/terminal/picture_text.h"
#include "host/terminal/text_display.h"

namespace zept::host::terminal {
namespace {

// The status line is shown beside symbols where the picture of the whole terminal leaves at
// least so many columns (or a row) free: the picture then gives up its bottom row for it.
constexpr int STATUS_ROOM_COLUMNS = 8;
constexpr uint8_t STATUS_GREY = 170;

}  // namespace

std::vector<std::string> tooSmallMessage(int columns, int rows) {
  const std::string text = "zept needs at least " + std::to_string(MIN_COLUMNS) + "x" +
                           std::to_string(MIN_ROWS) + "; this terminal is " +
                           std::to_string(columns) + "x" + std::to_string(rows);
  std::vector<std::string> lines;
  if (columns <= 0) return lines;
  std::string line;
  size_t at = 0;
  while (at < text.size() && int(lines.size()) < rows) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && int(line.size() + 1 + word.size()) > columns) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (int(line.size()) > columns) {
      lines.push_back(line.substr(0, size_t(columns)));
      line.erase(0, size_t(columns));
    }
  }
  if (!line.empty()) lines.push_back(line);
  if (int(lines.size()) > rows) lines.resize(size_t(std::max(rows, 0)));
  return lines;
}

std::string statusLine(const RunStatus& status, int columns) {
  constexpr const char* GAP = "   ";
  const std::string state = statusTitle(status, " - ");
  const std::string quit = "F2 or q to quit", steer = "F4/F5 steer", prompt = "F1 play again?";
  for (const std::string& line : {state + GAP + steer + GAP + prompt + GAP + quit,
                                  state + GAP + steer + GAP + quit, state + GAP + quit, state}) {
    if (int(line.size()) <= columns) return line;
  }
  return state.substr(0, size_t(std::max(columns, 0)));
}

TerminalRenderer::TerminalRenderer(ColourDepth depth, PixelProtocol protocol, SymbolSet symbols)
    : depth_(depth), protocol_(protocol), screen_(depth), graphics_(depth, protocol, symbols) {}

void TerminalRenderer::resize(int columns, int rows, CellPixels cell) {
  columns_ = std::min(columns, MAX_DRAWN_COLUMNS);
  rows_ = std::min(rows, MAX_DRAWN_ROWS);
  originColumn_ = (columns - columns_) / 2;
  originRow_ = (rows - rows_) / 2;
  screen_.setOrigin(originColumn_, originRow_);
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

void TerminalRenderer::setStatus(const RunStatus& status) {
  if (status == status_) return;
  status_ = status;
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
    drawPixels(nowNs, out);
  }
  dirty_ = false;
  nextUpdateNs_ = nowNs + MIN_UPDATE_INTERVAL_NS;
}

CellGrid TerminalRenderer::blackGrid() const {
  CellGrid grid(columns_, rows_);
  const Colour black = colourOf(0, 0, 0, depth_);
  for (Cell& cell : grid.cells) cell.foreground = cell.background = black;
  return grid;
}

void TerminalRenderer::drawStatus(CellGrid& grid) const {
  const std::string line = statusLine(status_, grid.columns);
  const int left = (grid.columns - int(line.size())) / 2;
  for (size_t i = 0; i < line.size(); ++i) {
    Cell& cell = grid.at(left + int(i), grid.rows - 1);
    cell.codePoint = static_cast<unsigned char>(line[i]);
    cell.foreground = colourOf(STATUS_GREY, STATUS_GREY, STATUS_GREY, depth_);
  }
}

void TerminalRenderer::drawCells(std::string& out) {
  if (columns_ < MIN_COLUMNS || rows_ < MIN_ROWS) {
    CellGrid grid(columns_, rows_);
    const std::vector<std::string> lines = tooSmallMessage(columns_, rows_);
    for (size_t row = 0; row < lines.size(); ++row) {
      for (size_t i = 0; i < lines[row].size(); ++i) {
        grid.at(int(i), int(row)).codePoint = static_cast<unsigned char>(lines[row][i]);
      }
    }
    screen_.update(grid, std::nullopt, out);
    return;
  }
  CellGrid grid = blackGrid();
  std::optional<CursorPlace> cursor;
  if (!picture_.graphics) {
    cursor = drawTextDisplay(picture_, depth_, grid);
    if (rows_ > MIN_ROWS) drawStatus(grid);
  } else {
    // The bottom row goes to the status line where the picture leaves room beside it.
    const CellArea whole = pictureArea(columns_, rows_, cell_, false);
    const bool status =
        rows_ > MIN_ROWS && (whole.rows < rows_ || columns_ - whole.columns >= STATUS_ROOM_COLUMNS);
    const CellArea area = status ? pictureArea(columns_, rows_, cell_, true) : whole;
    const std::vector<TextRun> runs = readText(picture_);
    console::DisplayMemory picture = picture_;
    eraseText(runs, picture);
    graphics_.drawSymbols(picture, area, grid);
    drawText(runs, picture_, area, depth_, grid);
    if (status) drawStatus(grid);
  }
  screen_.update(grid, cursor, out);
}

void TerminalRenderer::drawPixels(uint64_t nowNs, std::string& out) {
  const size_t before = out.size();
  const CellArea area = pixelPictureArea(columns_, rows_, cell_);
  // The cells under the pixels and around them: the console's black (which shows where sixels
  // leave their black transparent), the text on the picture and the status line.
  CellGrid overlay = blackGrid();
  const Cell black = overlay.cells.front();
  const std::vector<TextRun> runs = readText(picture_);
  console::DisplayMemory picture = picture_;
  eraseText(runs, picture);
  drawText(runs, picture_, area, depth_, overlay);
  drawStatus(overlay);
  const bool whole = shown_ != Shown::PIXELS;
  // Text that goes is written over with black first (a sixel drawn over a character may leave
  // it showing through), and the pixels of its cells are drawn again.
  std::vector<CellArea> redraw;
  if (!whole && overlay_.columns == columns_ && overlay_.rows == rows_) {
    for (int row = area.row; row < area.row + area.rows; ++row) {
      for (int column = area.column; column < area.column + area.columns; ++column) {
        if (!(overlay_.at(column, row) == black) && overlay.at(column, row) == black) {
          redraw.push_back(CellArea{originColumn_ + column, originRow_ + row, 1, 1});
        }
      }
    }
  }
  screen_.update(overlay, std::nullopt, out);
  // The pixels' places are the terminal's, the cells' the drawn grid's. Text under pixels just
  // drawn is written again.
  std::vector<CellArea> drawn;
  graphics_.drawPixels(
      picture,
      CellArea{originColumn_ + area.column, originRow_ + area.row, area.columns, area.rows}, cell_,
      whole, out, redraw, &drawn);
  screen_.cursorMoved();
  for (const CellArea& block : drawn) {
    screen_.coveredByPixels(block.column - originColumn_, block.row - originRow_, block.columns,
                            block.rows, black);
  }
  screen_.update(overlay, std::nullopt, out);
  overlay_ = std::move(overlay);
  nextPixelsNs_ = nowNs + (out.size() - before) * 1'000'000'000 / PIXEL_BYTES_PER_SECOND;
  shown_ = Shown::PIXELS;
}

}  // namespace zept::host::terminal
