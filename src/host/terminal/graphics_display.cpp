#include "host/terminal/graphics_display.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/picture/screenshot.h"

namespace zept::host::terminal {
namespace {

constexpr int PICTURE_ASPECT_WIDTH = 4, PICTURE_ASPECT_HEIGHT = 3;
// The pixel size taken for a cell when the terminal does not tell it.
constexpr CellPixels ASSUMED_CELL{10, 20};
// How much searching chafa does for the best symbol of a cell (0..1).
constexpr float SYMBOL_WORK_FACTOR = 0.5f;
// chafa works a cell out from this many pixels across and down.
constexpr int CHAFA_CELL_PIXELS = 8;
constexpr uint32_t FULL_BLOCK = 0x2588;
// Symbol and sixel canvases of so many sizes are kept at most.
constexpr size_t MAX_SYMBOL_CANVASES = 64;
constexpr size_t MAX_SIXEL_CANVASES = 64;
// The kitty protocol's data comes in chunks of at most this many base64 bytes.
constexpr size_t KITTY_CHUNK = 4096;
constexpr const char* KITTY_IMAGE_ID = "7001";

void appendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 2 < size; i += 3) {
    const uint32_t n = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    out += DIGITS[n >> 18 & 63];
    out += DIGITS[n >> 12 & 63];
    out += DIGITS[n >> 6 & 63];
    out += DIGITS[n & 63];
  }
  if (i < size) {
    const uint32_t n = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    out += DIGITS[n >> 18 & 63];
    out += DIGITS[n >> 12 & 63];
    out += i + 1 < size ? DIGITS[n >> 6 & 63] : '=';
    out += '=';
  }
}

void appendCursorMove(std::string& out, int column, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The symbol that shows the parts a symbol leaves blank (the upper half for the lower one, a
// cell's three quadrants for the fourth, ...); 0 for one that has none.
uint32_t complementSymbol(uint32_t symbol) {
  static constexpr std::pair<uint32_t, uint32_t> PAIRS[] = {
      {' ', FULL_BLOCK}, {0x2580, 0x2584}, {0x258C, 0x2590}, {0x2596, 0x259C},
      {0x2597, 0x259B},  {0x2598, 0x259F}, {0x259D, 0x2599}, {0x259A, 0x259E},
  };
  for (const auto& [one, other] : PAIRS) {
    if (symbol == one) return other;
    if (symbol == other) return one;
  }
  // Sextants: the 6-bit patterns of a cell's parts, from U+1FB00 on, but for the blank, the
  // full block and the two halves (patterns 21 and 42), which are elsewhere.
  constexpr uint32_t FIRST_SEXTANT = 0x1FB00, LAST_SEXTANT = 0x1FB3B;
  constexpr uint32_t LEFT_HALF_PATTERN = 21, RIGHT_HALF_PATTERN = 42, ALL_PARTS = 63;
  if (symbol < FIRST_SEXTANT || symbol > LAST_SEXTANT) return 0;
  uint32_t pattern = symbol - FIRST_SEXTANT + 1;
  if (pattern >= LEFT_HALF_PATTERN) ++pattern;
  if (pattern >= RIGHT_HALF_PATTERN) ++pattern;
  const uint32_t complement = ALL_PARTS - pattern;
  return FIRST_SEXTANT + complement - 1 - (complement > LEFT_HALF_PATTERN ? 1 : 0) -
         (complement > RIGHT_HALF_PATTERN ? 1 : 0);
}

// Row y of the picture now against the same row before: false where they are alike, else
// true with the first and the last column that differ.
bool changedColumns(const console::DisplayMemory& memory, const uint8_t* before, int y, int& first,
                    int& last) {
  const uint8_t* now = memory.pixels.data() + size_t(y) * console::GRAPHICS_WIDTH;
  before += size_t(y) * console::GRAPHICS_WIDTH;
  if (std::memcmp(now, before, console::GRAPHICS_WIDTH) == 0) return false;
  first = 0;
  while (now[first] == before[first]) ++first;
  last = console::GRAPHICS_WIDTH - 1;
  while (now[last] == before[last]) --last;
  return true;
}

// The display's palette as 8-bit RGBA, alpha 255.
using PaletteRgba = std::array<std::array<uint8_t, 4>, 256>;
PaletteRgba paletteRgba(const console::DisplayMemory& memory) {
  PaletteRgba palette;
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {levelTo8Bit(memory.palette[i].red), levelTo8Bit(memory.palette[i].green),
                  levelTo8Bit(memory.palette[i].blue), 255};
  }
  return palette;
}

}  // namespace

SymbolSet chooseSymbolSet(SymbolSet setting, const char* term, ColourDepth depth) {
  if (setting != SymbolSet::AUTO) return setting;
  const std::string_view name = term == nullptr ? "" : term;
  if (name == "linux" || name.starts_with("linux-") || name.starts_with("cons") ||
      name.starts_with("vt")) {
    return SymbolSet::HALF;
  }
  if (depth == ColourDepth::TRUE_COLOUR || depth == ColourDepth::PALETTE_256) {
    return SymbolSet::SEXTANT;
  }
  return SymbolSet::QUADRANT;
}

bool plausibleCell(CellPixels cell) {
  return plausibleCellSize(Size{cell.width, cell.height});
}

CellPixels plausibleOrNone(CellPixels cell) {
  return plausibleCell(cell) ? cell : CellPixels{};
}

CellArea pixelPictureArea(int columns, int rows, CellPixels cell) {
  if (!plausibleCell(cell)) cell = ASSUMED_CELL;
  const int fitColumns = std::min(columns, MAX_PIXEL_PICTURE_WIDTH / cell.width);
  const int fitRows = std::min(rows - 1, MAX_PIXEL_PICTURE_HEIGHT / cell.height);
  CellArea area = pictureArea(fitColumns, fitRows + 1, cell, true);
  area.column += (columns - fitColumns) / 2;
  area.row += (rows - 1 - fitRows) / 2;
  return area;
}

CellArea pictureArea(int columns, int rows, CellPixels cell, bool keepLastRow) {
  const int usableRows = keepLastRow ? std::max(rows - 1, 1) : rows;
  const int cellWidth = plausibleCell(cell) ? cell.width : 1;
  const int cellHeight = plausibleCell(cell) ? cell.height : 2;
  // Widest first: columns * cellWidth / (height * cellHeight) = 4 / 3.
  CellArea area;
  area.columns = columns;
  area.rows = static_cast<int>(int64_t{columns} * cellWidth * PICTURE_ASPECT_HEIGHT /
                               (int64_t{PICTURE_ASPECT_WIDTH} * cellHeight));
  if (area.rows > usableRows) {
    area.rows = usableRows;
    area.columns = static_cast<int>(int64_t{usableRows} * cellHeight * PICTURE_ASPECT_WIDTH /
                                    (int64_t{PICTURE_ASPECT_HEIGHT} * cellWidth));
  }
  area.columns = std::clamp(area.columns, 1, columns);
  area.rows = std::clamp(area.rows, 1, usableRows);
  area.column = (columns - area.columns) / 2;
  area.row = (usableRows - area.rows) / 2;
  return area;
}

GraphicsDisplay::GraphicsDisplay(ColourDepth depth, PixelProtocol protocol, SymbolSet symbols)
    : depth_(depth), protocol_(protocol) {
  // A frame's few changed cells, or rows of pixels, are too little work to hand to other
  // threads: handing it over would cost more than it saves.
  chafa_set_n_threads(1);
  symbolMap_ = chafa_symbol_map_new();
  int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
  if (symbols != SymbolSet::HALF) tags |= CHAFA_SYMBOL_TAG_QUAD;
  if (symbols == SymbolSet::SEXTANT || symbols == SymbolSet::AUTO) tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  chafa_symbol_map_add_by_tags(symbolMap_, static_cast<ChafaSymbolTags>(tags));
  if (protocol_ == PixelProtocol::SIXEL) {
    // The sequences that start and end sixel data, whatever the environment says of the
    // terminal: the terminal answered that it has sixels.
    termInfo_ = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
}

GraphicsDisplay::~GraphicsDisplay() {
  for (auto& [size, canvas] : symbolCanvases_) chafa_canvas_unref(canvas);
  if (symbolConfig_) chafa_canvas_config_unref(symbolConfig_);
  for (auto& [size, canvas] : sixelCanvases_) chafa_canvas_unref(canvas);
  if (termInfo_) chafa_term_info_unref(termInfo_);
  chafa_symbol_map_unref(symbolMap_);
}

ChafaCanvas* GraphicsDisplay::sixelCanvas(int columns, int rows, CellPixels cell) {
  if (!(cell.width == sixelCell_.width && cell.height == sixelCell_.height) ||
      sixelCanvases_.size() >= MAX_SIXEL_CANVASES) {
    for (auto& [size, canvas] : sixelCanvases_) chafa_canvas_unref(canvas);
    sixelCanvases_.clear();
    sixelCell_ = cell;
  }
  const auto size = std::make_pair(columns, rows);
  if (auto found = sixelCanvases_.find(size); found != sixelCanvases_.end()) {
    return found->second;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_cell_geometry(config, cell.width, cell.height);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  sixelCanvases_[size] = canvas;
  return canvas;
}

void GraphicsDisplay::drawSixelBlock(const console::DisplayMemory& memory, CellArea area,
                                     CellPixels cell, CellArea block, std::string& out) {
  // The block at the terminal's own pixel size, each pixel the picture's nearest, so that
  // chafa scales nothing and blocks drawn apart meet without a seam.
  const int width = block.columns * cell.width, height = block.rows * cell.height;
  const int pictureWidth = area.columns * cell.width, pictureHeight = area.rows * cell.height;
  const PaletteRgba palette = paletteRgba(memory);
  scaled_.resize(size_t(width) * size_t(height) * 4);
  std::vector<int> across(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    across[size_t(x)] = (block.column * cell.width + x) * console::GRAPHICS_WIDTH / pictureWidth;
  }
  uint8_t* pixel = scaled_.data();
  for (int y = 0; y < height; ++y) {
    const int sourceY = (block.row * cell.height + y) * console::GRAPHICS_HEIGHT / pictureHeight;
    const uint8_t* source = memory.pixels.data() + size_t(sourceY) * console::GRAPHICS_WIDTH;
    for (int x = 0; x < width; ++x, pixel += 4) {
      std::memcpy(pixel, palette[source[across[size_t(x)]]].data(), 4);
    }
  }
  ChafaCanvas* canvas = sixelCanvas(block.columns, block.rows, cell);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, scaled_.data(), width,
                               height, width * 4);
  GString* printed = chafa_canvas_print(canvas, termInfo_);
  appendCursorMove(out, area.column + block.column, area.row + block.row);
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
}

void GraphicsDisplay::drawSixels(const console::DisplayMemory& memory, CellArea area,
                                 CellPixels cell, bool whole, const std::vector<CellArea>& redraw,
                                 std::vector<CellArea>* drawn, std::string& out) {
  whole = whole || !haveSixels_ || !(area == sixelArea_) || memory.palette != sixelPalette_;
  auto draw = [&](CellArea block) {
    drawSixelBlock(memory, area, cell, block, out);
    if (drawn) {
      drawn->push_back(
          CellArea{area.column + block.column, area.row + block.row, block.columns, block.rows});
    }
  };
  if (whole) {
    draw(CellArea{0, 0, area.columns, area.rows});
  } else {
    // Each row of cells: the span of its cells whose pixels changed since the last picture.
    std::vector<int> first(size_t(area.rows), area.columns), last(size_t(area.rows), -1);
    for (const CellArea& cells : redraw) {
      for (int row = std::max(cells.row - area.row, 0);
           row < std::min(cells.row + cells.rows - area.row, area.rows); ++row) {
        const int left = std::max(cells.column - area.column, 0);
        const int right = std::min(cells.column + cells.columns - area.column, area.columns) - 1;
        if (right < left) continue;
        first[size_t(row)] = std::min(first[size_t(row)], left);
        last[size_t(row)] = std::max(last[size_t(row)], right);
      }
    }
    for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
      int left = 0, right = 0;
      if (!changedColumns(memory, sixelPixels_.data(), y, left, right)) continue;
      // The cells that show picture row y and columns left..right.
      const int firstRow = y * area.rows / console::GRAPHICS_HEIGHT;
      const int lastRow =
          std::min(((y + 1) * area.rows - 1) / console::GRAPHICS_HEIGHT, area.rows - 1);
      const int firstColumn = left * area.columns / console::GRAPHICS_WIDTH;
      const int lastColumn =
          std::min(((right + 1) * area.columns - 1) / console::GRAPHICS_WIDTH, area.columns - 1);
      for (int row = firstRow; row <= lastRow; ++row) {
        first[size_t(row)] = std::min(first[size_t(row)], firstColumn);
        last[size_t(row)] = std::max(last[size_t(row)], lastColumn);
      }
    }
    for (int row = 0; row < area.rows; ++row) {
      if (last[size_t(row)] < 0) continue;
      draw(CellArea{first[size_t(row)], row, last[size_t(row)] - first[size_t(row)] + 1, 1});
    }
  }
  sixelPixels_ = memory.pixels;
  sixelPalette_ = memory.palette;
  sixelArea_ = area;
  haveSixels_ = true;
}

ChafaCanvas* GraphicsDisplay::symbolCanvas(int columns, int rows) {
  const auto size = std::make_pair(columns, rows);
  if (auto found = symbolCanvases_.find(size); found != symbolCanvases_.end()) {
    return found->second;
  }
  if (symbolCanvases_.size() >= MAX_SYMBOL_CANVASES) {
    for (auto& [key, canvas] : symbolCanvases_) chafa_canvas_unref(canvas);
    symbolCanvases_.clear();
  }
  if (!symbolConfig_) {
    symbolConfig_ = chafa_canvas_config_new();
    // 24-bit, whatever the terminal shows: the colours are snapped and converted afterwards.
    chafa_canvas_config_set_canvas_mode(symbolConfig_, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(symbolConfig_, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(symbolConfig_, FALSE);
    chafa_canvas_config_set_pixel_mode(symbolConfig_, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(symbolConfig_, symbolMap_);
    chafa_canvas_config_set_work_factor(symbolConfig_, SYMBOL_WORK_FACTOR);
  }
  chafa_canvas_config_set_geometry(symbolConfig_, columns, rows);
  ChafaCanvas* canvas = chafa_canvas_new(symbolConfig_);
  symbolCanvases_[size] = canvas;
  return canvas;
}

int GraphicsDisplay::nearestPresent(uint32_t rgb, const std::vector<uint8_t>& present,
                                    int except) const {
  const int red = int(rgb >> 16 & 0xFF), green = int(rgb >> 8 & 0xFF), blue = int(rgb & 0xFF);
  int best = -1, bestDistance = 0;
  for (uint8_t index : present) {
    if (index == except) continue;
    const std::array<uint8_t, 4>& colour = symbolPalette_[index];
    const int distance = (colour[0] - red) * (colour[0] - red) +
                         (colour[1] - green) * (colour[1] - green) +
                         (colour[2] - blue) * (colour[2] - blue);
    if (best < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

Colour GraphicsDisplay::paletteColour(int index, uint32_t rgb) const {
  if (index < 0) {
    return colourOf(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), depth_);
  }
  const std::array<uint8_t, 4>& colour = symbolPalette_[size_t(index)];
  return colourOf(colour[0], colour[1], colour[2], depth_);
}

void GraphicsDisplay::workOut(int column, int row, int columns, int rows) {
  const int width = columns * CHAFA_CELL_PIXELS, height = rows * CHAFA_CELL_PIXELS;
  scaled_.resize(size_t(width) * size_t(height) * 4);
  uint8_t* out = scaled_.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* source =
        symbolPixels_.data() +
        size_t(sourceY_[size_t(row * CHAFA_CELL_PIXELS + y)]) * console::GRAPHICS_WIDTH;
    const int* across = sourceX_.data() + column * CHAFA_CELL_PIXELS;
    for (int x = 0; x < width; ++x, out += 4) {
      std::memcpy(out, symbolPalette_[source[across[x]]].data(), 4);
    }
  }
  ChafaCanvas* canvas = symbolCanvas(columns, rows);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, scaled_.data(), width,
                               height, width * 4);
  std::vector<uint8_t> present;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // The palette entries among the cell's pixels: its colours are snapped to them, so that
      // a thin line keeps its colour rather than chafa's blend of it with the ground.
      present.clear();
      for (int py = 0; py < CHAFA_CELL_PIXELS; ++py) {
        const uint8_t* source =
            symbolPixels_.data() +
            size_t(sourceY_[size_t((row + y) * CHAFA_CELL_PIXELS + py)]) * console::GRAPHICS_WIDTH;
        for (int px = 0; px < CHAFA_CELL_PIXELS; ++px) {
          const uint8_t index = source[sourceX_[size_t((column + x) * CHAFA_CELL_PIXELS + px)]];
          if (std::find(present.begin(), present.end(), index) == present.end()) {
            present.push_back(index);
          }
        }
      }
      gint foreground = 0, background = 0;
      chafa_canvas_get_raw_colors_at(canvas, x, y, &foreground, &background);
      Cell& cell = symbolCells_.at(column + x, row + y);
      cell.codePoint = chafa_canvas_get_char_at(canvas, x, y);
      if (cell.codePoint == 0) cell.codePoint = ' ';
      const int backgroundIndex = nearestPresent(uint32_t(background), present, -1);
      int foregroundIndex = nearestPresent(uint32_t(foreground), present, -1);
      // Two colours in the cell and a symbol with two parts: the parts in two of them, so that
      // a line thinner than the symbol's part still shows.
      if (foregroundIndex == backgroundIndex && present.size() > 1 && cell.codePoint != ' ' &&
          cell.codePoint != FULL_BLOCK) {
        foregroundIndex = nearestPresent(uint32_t(foreground), present, backgroundIndex);
      }
      cell.foreground = paletteColour(foregroundIndex, uint32_t(foreground));
      cell.background = paletteColour(backgroundIndex, uint32_t(background));
      // The colour a cell does not show is made the one it shows: no colour change is sent
      // for it, and a cell worked out alone comes out as one worked out with the rest.
      if (cell.codePoint == ' ') cell.foreground = cell.background;
      if (cell.codePoint == FULL_BLOCK) cell.background = cell.foreground;
      // Eight colours show the bright ones in the foreground only (as bold): a bright
      // background goes to the foreground, with the symbol of the other parts (two bright
      // colours in one cell cannot both show).
      if (depth_ == ColourDepth::ANSI_8 && cell.background.value >= 8 &&
          cell.foreground == cell.background) {
        cell.codePoint = FULL_BLOCK;
      } else if (depth_ == ColourDepth::ANSI_8 && cell.background.value >= 8 &&
                 cell.foreground.value < 8) {
        if (const uint32_t complement = complementSymbol(cell.codePoint); complement != 0) {
          cell.codePoint = complement;
          std::swap(cell.foreground, cell.background);
          if (cell.codePoint == FULL_BLOCK) cell.background = cell.foreground;
        }
      }
    }
  }
  cellsWorkedOut_ += columns * rows;
}

void GraphicsDisplay::drawSymbols(const console::DisplayMemory& memory, CellArea area,
                                  CellGrid& grid) {
  cellsWorkedOut_ = 0;
  const PaletteRgba palette = paletteRgba(memory);
  const bool anew = !haveSymbols_ || !(area == symbolsArea_) || palette != symbolPalette_;
  // The rows and columns of the picture that changed since the cells were worked out.
  int firstChangedY = console::GRAPHICS_HEIGHT, lastChangedY = -1;
  std::array<int, console::GRAPHICS_HEIGHT> firstChangedX{}, lastChangedX{};
  if (!anew) {
    for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
      firstChangedX[size_t(y)] = console::GRAPHICS_WIDTH;
      lastChangedX[size_t(y)] = -1;
      if (!changedColumns(memory, symbolPixels_.data(), y, firstChangedX[size_t(y)],
                          lastChangedX[size_t(y)])) {
        continue;
      }
      firstChangedY = std::min(firstChangedY, y);
      lastChangedY = y;
    }
  }
  symbolPixels_ = memory.pixels;
  symbolPalette_ = palette;
  if (anew) {
    symbolsArea_ = area;
    symbolCells_ = CellGrid(area.columns, area.rows);
    sourceX_.resize(size_t(area.columns) * CHAFA_CELL_PIXELS);
    sourceY_.resize(size_t(area.rows) * CHAFA_CELL_PIXELS);
    for (size_t x = 0; x < sourceX_.size(); ++x) {
      sourceX_[x] = static_cast<int>(x * console::GRAPHICS_WIDTH / sourceX_.size());
    }
    for (size_t y = 0; y < sourceY_.size(); ++y) {
      sourceY_[y] = static_cast<int>(y * console::GRAPHICS_HEIGHT / sourceY_.size());
    }
    workOut(0, 0, area.columns, area.rows);
    haveSymbols_ = true;
  } else if (lastChangedY >= 0) {
    // Each row of cells: the span of its cells whose pixels changed.
    for (int row = 0; row < area.rows; ++row) {
      int firstX = console::GRAPHICS_WIDTH, lastX = -1;
      const int top = sourceY_[size_t(row * CHAFA_CELL_PIXELS)];
      const int bottom = sourceY_[size_t((row + 1) * CHAFA_CELL_PIXELS - 1)];
      if (bottom < firstChangedY || top > lastChangedY) continue;
      for (int y = top; y <= bottom; ++y) {
        firstX = std::min(firstX, firstChangedX[size_t(y)]);
        lastX = std::max(lastX, lastChangedX[size_t(y)]);
      }
      if (lastX < 0) continue;
      int first = 0;
      while (sourceX_[size_t((first + 1) * CHAFA_CELL_PIXELS - 1)] < firstX) ++first;
      int last = first;
      while (last + 1 < area.columns && sourceX_[size_t((last + 1) * CHAFA_CELL_PIXELS)] <= lastX) {
        ++last;
      }
      workOut(first, row, last - first + 1, 1);
    }
  }
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      grid.at(area.column + column, area.row + row) = symbolCells_.at(column, row);
    }
  }
}

void GraphicsDisplay::drawPixels(const console::DisplayMemory& memory, CellArea area,
                                 CellPixels cell, bool whole, std::string& out,
                                 const std::vector<CellArea>& redraw,
                                 std::vector<CellArea>* drawn) {
  if (!plausibleCell(cell)) cell = ASSUMED_CELL;
  if (protocol_ == PixelProtocol::KITTY) {
    drawKitty(memory, area, out);
    return;
  }
  drawSixels(memory, area, cell, whole, redraw, drawn, out);
}

// The kitty protocol scales an image to the cells it is put on: the picture goes at its own
// size, as compressed RGB, and replaces the one before (the same image id). It lies below the
// text (z=-1), so that characters written over it show.
void GraphicsDisplay::drawKitty(const console::DisplayMemory& memory, CellArea area,
                                std::string& out) {
  const PaletteRgba palette = paletteRgba(memory);
  rgb_.resize(memory.pixels.size() * 3);
  uint8_t* pixel = rgb_.data();
  for (uint8_t index : memory.pixels) {
    std::memcpy(pixel, palette[index].data(), 3);
    pixel += 3;
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rgb_.size()));
  packed_.resize(packedSize);
  if (compress2(packed_.data(), &packedSize, rgb_.data(), static_cast<uLong>(rgb_.size()), 6) !=
      Z_OK) {
    return;
  }
  std::string data;
  appendBase64(data, packed_.data(), packedSize);
  appendCursorMove(out, area.column, area.row);
  for (size_t start = 0; start < data.size(); start += KITTY_CHUNK) {
    const bool last = start + KITTY_CHUNK >= data.size();
    out += "\x1b_G";
    if (start == 0) {
      out += std::string("a=T,f=24,o=z,q=2,C=1,z=-1,i=") + KITTY_IMAGE_ID +
             ",s=" + std::to_string(console::GRAPHICS_WIDTH) +
             ",v=" + std::to_string(console::GRAPHICS_HEIGHT) +
             ",c=" + std::to_string(area.columns) + ",r=" + std::to_string(area.rows) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, start, KITTY_CHUNK);
    out += "\x1b\\";
  }
}

void GraphicsDisplay::erasePixels(std::string& out) const {
  if (protocol_ == PixelProtocol::KITTY) {
    out += std::string("\x1b_Ga=d,d=I,q=2,i=") + KITTY_IMAGE_ID + "\x1b\\";
  }
}

}  // namespace zept::host::terminal
