// The console's 320x200 graphics display in a terminal, drawn with libchafa: as coloured
// symbols in cells (half blocks, quadrants and sextants) that CellScreen then sends as
// differences, or as pixels in the sixel or the kitty graphics protocol. The picture keeps
// the display's 4:3 in the terminal, as large as it fits and centred.
//
// For symbols the picture is first scaled to chafa's own 8x8 pixels a cell by taking the
// nearest pixel, so that thin lines keep their colours and each cell depends on its own pixels
// only: then only the cells whose pixels changed since the last picture are worked out again
// (a frame of play changes a few dozen of them), which keeps the processor nearly idle.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/display_memory.h"
#include "host/settings/options.h"
#include "host/terminal/cell_screen.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaCanvasConfig ChafaCanvasConfig;
typedef struct ChafaSymbolMap ChafaSymbolMap;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace zept::host::terminal {

enum class PixelProtocol { NONE, SIXEL, KITTY };

// The symbols the picture is drawn with in cells, for a terminal (setting AUTO: by its name
// and colours): half blocks on the consoles
// of the system (TERM linux, cons..., vt...), sextants where it shows 24-bit colour or at
// least 256 colours (newer terminals), quadrants on the rest.
SymbolSet chooseSymbolSet(SymbolSet setting, const char* term, ColourDepth depth);

// A block of cells: where the picture goes.
struct CellArea {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// The terminal's cell size in pixels; 0 when the terminal does not say.
struct CellPixels {
  int width = 0, height = 0;
  friend bool operator==(const CellPixels&, const CellPixels&) = default;
};

// A cell size is taken as it is said only where it is one that a terminal's font has
// (plausibleCellSize).
bool plausibleCell(CellPixels cell);
// The cell size said where it is plausible, else none (0x0: cells taken as twice as high as
// wide).
CellPixels plausibleOrNone(CellPixels cell);

// Pixels are sent for a picture of at most this many pixels across and down (a larger
// terminal shows it smaller, centred).
inline constexpr int MAX_PIXEL_PICTURE_WIDTH = 3840, MAX_PIXEL_PICTURE_HEIGHT = 2880;

// The largest 4:3 area of a terminal of columns x rows cells, centred. A cell is taken as
// cell.height / cell.width times as tall as wide, twice when the terminal does not say or says
// what is not plausible. With
// keepLastRow the area leaves the bottom row free (a picture drawn there would scroll the
// screen).
CellArea pictureArea(int columns, int rows, CellPixels cell, bool keepLastRow);
// The area pixels are drawn in: pictureArea with the bottom row free, and no more pixels
// across and down than the largest picture sent.
CellArea pixelPictureArea(int columns, int rows, CellPixels cell);

class GraphicsDisplay {
 public:
  // symbols: SEXTANT, QUADRANT or HALF.
  GraphicsDisplay(ColourDepth depth, PixelProtocol protocol, SymbolSet symbols);
  ~GraphicsDisplay();
  GraphicsDisplay(const GraphicsDisplay&) = delete;
  GraphicsDisplay& operator=(const GraphicsDisplay&) = delete;

  // Symbols: draws the picture into the area of grid.
  void drawSymbols(const console::DisplayMemory& memory, CellArea area, CellGrid& grid);
  // How many cells the last drawSymbols worked out anew.
  int cellsWorkedOut() const { return cellsWorkedOut_; }

  // Pixels: appends what draws the picture over the area (cells of the given size). Sixels
  // are sent for the cells whose pixels changed since the last picture and for the cells of
  // redraw (a block of them in each row of cells), unless whole (the screen holds no earlier
  // picture); drawn (when given) gets the blocks of cells sent.
  void drawPixels(const console::DisplayMemory& memory, CellArea area, CellPixels cell, bool whole,
                  std::string& out, const std::vector<CellArea>& redraw = {},
                  std::vector<CellArea>* drawn = nullptr);

  // Appends what takes pixels drawn by drawPixels off the screen again (the kitty protocol
  // keeps images above the text until they are deleted).
  void erasePixels(std::string& out) const;

 private:
  void drawSixels(const console::DisplayMemory& memory, CellArea area, CellPixels cell, bool whole,
                  const std::vector<CellArea>& redraw, std::vector<CellArea>* drawn,
                  std::string& out);
  // The cells of block (within the area) as one sixel image.
  void drawSixelBlock(const console::DisplayMemory& memory, CellArea area, CellPixels cell,
                      CellArea block, std::string& out);
  // A sixel canvas of the size, made once.
  ChafaCanvas* sixelCanvas(int columns, int rows, CellPixels cell);
  void drawKitty(const console::DisplayMemory& memory, CellArea area, std::string& out);
  // A symbols canvas of the size, made once.
  ChafaCanvas* symbolCanvas(int columns, int rows);
  // The palette entry among the present ones (but `except`) nearest to rgb (0xRRGGBB); -1 for
  // none.
  int nearestPresent(uint32_t rgb, const std::vector<uint8_t>& present, int except) const;
  // A palette entry's colour in the terminal's colour depth; rgb's where index is -1.
  Colour paletteColour(int index, uint32_t rgb) const;
  // Works out the cells [column, column + columns) x [row, row + rows) of symbolCells_.
  void workOut(int column, int row, int columns, int rows);

  ColourDepth depth_;
  PixelProtocol protocol_;
  ChafaSymbolMap* symbolMap_ = nullptr;
  ChafaTermInfo* termInfo_ = nullptr;
  // Sixels: canvases by their size, and the picture last sent.
  std::map<std::pair<int, int>, ChafaCanvas*> sixelCanvases_;
  CellPixels sixelCell_;
  bool haveSixels_ = false;
  CellArea sixelArea_;
  std::array<uint8_t, console::GRAPHICS_WIDTH * console::GRAPHICS_HEIGHT> sixelPixels_{};
  std::array<console::Rgb6, 256> sixelPalette_{};
  // Symbols: the cells as last worked out, from which pixels and palette, and the source
  // pixel of each of chafa's pixels across and down.
  std::map<std::pair<int, int>, ChafaCanvas*> symbolCanvases_;
  ChafaCanvasConfig* symbolConfig_ = nullptr;
  CellGrid symbolCells_;
  CellArea symbolsArea_;
  bool haveSymbols_ = false;
  std::array<uint8_t, console::GRAPHICS_WIDTH * console::GRAPHICS_HEIGHT> symbolPixels_{};
  std::array<std::array<uint8_t, 4>, 256> symbolPalette_{};
  std::vector<int> sourceX_, sourceY_;
  std::vector<uint8_t> scaled_;
  int cellsWorkedOut_ = 0;
  std::vector<uint8_t> rgb_, packed_;  // kitty: RGB rows, and compressed
};

}  // namespace zept::host::terminal
