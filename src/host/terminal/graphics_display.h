// The console's 320x200 graphics display in a terminal, drawn with libchafa: as coloured
// symbols in cells (half blocks, quadrants and sextants) that CellScreen then sends as
// differences, or as pixels in the sixel or the kitty graphics protocol. The picture keeps
// the display's 4:3 in the terminal, as large as it fits and centred.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/display_memory.h"
#include "host/terminal/cell_screen.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaCanvasConfig ChafaCanvasConfig;
typedef struct ChafaSymbolMap ChafaSymbolMap;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace zept::host::terminal {

enum class PixelProtocol { NONE, SIXEL, KITTY };

// A block of cells: where the picture goes.
struct CellArea {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// The terminal's cell size in pixels; 0 when the terminal does not say.
struct CellPixels {
  int width = 0, height = 0;
};

// The largest 4:3 area of a terminal of columns x rows cells, centred. A cell is taken as
// cell.height / cell.width times as tall as wide, twice when the terminal does not say. With
// keepLastRow the area leaves the bottom row free (a picture drawn there would scroll the
// screen).
CellArea pictureArea(int columns, int rows, CellPixels cell, bool keepLastRow);

// The palette-indexed picture as 8-bit RGBA bytes, 320 x 200 x 4.
void graphicsRgba(const console::DisplayMemory& memory, std::vector<uint8_t>& rgba);

class GraphicsDisplay {
 public:
  GraphicsDisplay(ColourDepth depth, PixelProtocol protocol);
  ~GraphicsDisplay();
  GraphicsDisplay(const GraphicsDisplay&) = delete;
  GraphicsDisplay& operator=(const GraphicsDisplay&) = delete;

  PixelProtocol protocol() const { return protocol_; }

  // Symbols: draws the picture into the area of grid.
  void drawSymbols(const console::DisplayMemory& memory, CellArea area, CellGrid& grid);

  // Pixels: appends what draws the picture over the area (cells of the given size).
  void drawPixels(const console::DisplayMemory& memory, CellArea area, CellPixels cell,
                  std::string& out);

  // Appends what takes pixels drawn by drawPixels off the screen again (the kitty protocol
  // keeps images above the text until they are deleted).
  void erasePixels(std::string& out) const;

 private:
  void prepareCanvas(CellArea area, CellPixels cell);
  void drawKitty(const console::DisplayMemory& memory, CellArea area, std::string& out);

  ColourDepth depth_;
  PixelProtocol protocol_;
  ChafaSymbolMap* symbols_ = nullptr;
  ChafaTermInfo* termInfo_ = nullptr;
  ChafaCanvasConfig* config_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  CellArea canvasArea_;
  CellPixels canvasCell_;
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> packed_;  // kitty: RGB rows, compressed
};

}  // namespace zept::host::terminal
