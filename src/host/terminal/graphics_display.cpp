#include "host/terminal/graphics_display.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>

#include "host/screenshot.h"

namespace zept::host::terminal {
namespace {

constexpr int PICTURE_ASPECT_WIDTH = 4, PICTURE_ASPECT_HEIGHT = 3;
// The pixel size taken for a cell when the terminal does not tell it.
constexpr CellPixels ASSUMED_CELL{10, 20};
// How much searching chafa does for the best symbol of a cell (0..1): little, to stay light.
constexpr float SYMBOL_WORK_FACTOR = 0.1f;
// The kitty protocol's data comes in chunks of at most this many base64 bytes.
constexpr size_t KITTY_CHUNK = 4096;
constexpr const char* KITTY_IMAGE_ID = "7001";

ChafaCanvasMode canvasMode(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::TRUE_COLOUR:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::PALETTE_256:
      return CHAFA_CANVAS_MODE_INDEXED_240;  // the cube and greys, not the themed 16
    case ColourDepth::ANSI_16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::ANSI_8:
      break;
  }
  return CHAFA_CANVAS_MODE_INDEXED_8;
}

Colour cellColour(int raw, ColourDepth depth) {
  if (raw < 0) return Colour{};
  if (depth == ColourDepth::TRUE_COLOUR) {
    const auto value = static_cast<uint32_t>(raw);
    return Colour::rgb(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
  }
  if (raw >= 256) return Colour{};  // chafa's transparent, foreground or background
  return Colour::index(raw);
}

void appendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 2 < size; i += 3) {
    const uint32_t n = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += kDigits[n >> 6 & 63];
    out += kDigits[n & 63];
  }
  if (i < size) {
    const uint32_t n = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
    out += '=';
  }
}

void appendCursorMove(std::string& out, int column, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

CellArea pictureArea(int columns, int rows, CellPixels cell, bool keepLastRow) {
  const int usableRows = keepLastRow ? std::max(rows - 1, 1) : rows;
  const int cellWidth = cell.width > 0 && cell.height > 0 ? cell.width : 1;
  const int cellHeight = cell.width > 0 && cell.height > 0 ? cell.height : 2;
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

void graphicsRgba(const console::DisplayMemory& memory, std::vector<uint8_t>& rgba) {
  std::array<std::array<uint8_t, 3>, 256> colours;
  for (size_t i = 0; i < 256; ++i) {
    colours[i] = {levelTo8Bit(memory.palette[i].red), levelTo8Bit(memory.palette[i].green),
                  levelTo8Bit(memory.palette[i].blue)};
  }
  rgba.resize(memory.pixels.size() * 4);
  uint8_t* out = rgba.data();
  for (uint8_t index : memory.pixels) {
    const auto& c = colours[index];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 255;
    out += 4;
  }
}

GraphicsDisplay::GraphicsDisplay(ColourDepth depth, PixelProtocol protocol)
    : depth_(depth), protocol_(protocol) {
  symbols_ = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                             CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                             CHAFA_SYMBOL_TAG_SEXTANT));
  if (protocol_ == PixelProtocol::SIXEL) {
    // The sequences that start and end sixel data, whatever the environment says of the
    // terminal: the terminal answered that it has sixels.
    termInfo_ = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
}

GraphicsDisplay::~GraphicsDisplay() {
  if (canvas_) chafa_canvas_unref(canvas_);
  if (config_) chafa_canvas_config_unref(config_);
  if (termInfo_) chafa_term_info_unref(termInfo_);
  chafa_symbol_map_unref(symbols_);
}

void GraphicsDisplay::prepareCanvas(CellArea area, CellPixels cell) {
  if (canvas_ && area.columns == canvasArea_.columns && area.rows == canvasArea_.rows &&
      cell.width == canvasCell_.width && cell.height == canvasCell_.height) {
    return;
  }
  if (canvas_) chafa_canvas_unref(canvas_);
  if (config_) chafa_canvas_config_unref(config_);
  config_ = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config_, area.columns, area.rows);
  chafa_canvas_config_set_canvas_mode(config_, canvasMode(depth_));
  chafa_canvas_config_set_dither_mode(config_, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
  if (protocol_ == PixelProtocol::SIXEL) {
    chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_cell_geometry(config_, cell.width, cell.height);
  } else {
    chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(config_, symbols_);
    chafa_canvas_config_set_work_factor(config_, SYMBOL_WORK_FACTOR);
  }
  canvas_ = chafa_canvas_new(config_);
  canvasArea_ = area;
  canvasCell_ = cell;
}

void GraphicsDisplay::drawSymbols(const console::DisplayMemory& memory, CellArea area,
                                  CellGrid& grid) {
  prepareCanvas(area, CellPixels{});
  graphicsRgba(memory, rgba_);
  chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                               console::GRAPHICS_WIDTH, console::GRAPHICS_HEIGHT,
                               console::GRAPHICS_WIDTH * 4);
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      gint foreground = -1, background = -1;
      chafa_canvas_get_raw_colors_at(canvas_, column, row, &foreground, &background);
      Cell& cell = grid.at(area.column + column, area.row + row);
      cell.codePoint = chafa_canvas_get_char_at(canvas_, column, row);
      cell.foreground = cellColour(foreground, depth_);
      cell.background = cellColour(background, depth_);
      if (cell.codePoint == 0) cell.codePoint = ' ';
    }
  }
}

void GraphicsDisplay::drawPixels(const console::DisplayMemory& memory, CellArea area,
                                 CellPixels cell, std::string& out) {
  if (cell.width <= 0 || cell.height <= 0) cell = ASSUMED_CELL;
  if (protocol_ == PixelProtocol::KITTY) {
    drawKitty(memory, area, out);
    return;
  }
  prepareCanvas(area, cell);
  graphicsRgba(memory, rgba_);
  chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                               console::GRAPHICS_WIDTH, console::GRAPHICS_HEIGHT,
                               console::GRAPHICS_WIDTH * 4);
  GString* printed = chafa_canvas_print(canvas_, termInfo_);
  appendCursorMove(out, area.column, area.row);
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
}

// The kitty protocol scales an image to the cells it is put on: the picture goes at its own
// size, as compressed RGB, and replaces the one before (the same image id).
void GraphicsDisplay::drawKitty(const console::DisplayMemory& memory, CellArea area,
                                std::string& out) {
  graphicsRgba(memory, rgba_);
  std::vector<uint8_t> rgb(size_t(console::GRAPHICS_WIDTH) * console::GRAPHICS_HEIGHT * 3);
  for (size_t i = 0, o = 0; i < rgba_.size(); i += 4, o += 3) {
    rgb[o] = rgba_[i];
    rgb[o + 1] = rgba_[i + 1];
    rgb[o + 2] = rgba_[i + 2];
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  packed_.resize(packedSize);
  if (compress2(packed_.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 6) !=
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
      out += std::string("a=T,f=24,o=z,q=2,C=1,i=") + KITTY_IMAGE_ID +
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
