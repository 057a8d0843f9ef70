// Pictures and dumps of display memory.
// - renderPicture: what a user sees, at native size: 720x400 in the text mode (80x25 cells of
//   9x16 pixels: the 8x16 glyph and a blank ninth column), 320x200 in the graphics mode;
//   colour levels 0..63 become 0..255 as round(level * 255 / 63).
// - textDump: the exact contents of display memory as text (see below).
// - writeScreenshot: a .png of the picture or a .txt dump, chosen by the file's extension,
//   written whole beside its place and then put there (output_files.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display_memory.h"

namespace zept::host {

inline constexpr int CELL_WIDTH = 9;
inline constexpr int CELL_HEIGHT = 16;
inline constexpr int TEXT_PICTURE_WIDTH = console::TEXT_COLUMNS * CELL_WIDTH;  // 720
inline constexpr int TEXT_PICTURE_HEIGHT = console::TEXT_ROWS * CELL_HEIGHT;   // 400

// A display level 0..63 as an 8-bit intensity.
constexpr uint8_t levelTo8Bit(uint8_t level) {
  return static_cast<uint8_t>(((level & 63) * 255 + 31) / 63);
}

// Pixels are packed 0xRRGGBBAA (alpha always 255), row by row from the top left.
inline constexpr uint32_t packRgba(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} << 24 | uint32_t{green} << 16 | uint32_t{blue} << 8 | 0xFF;
}

// The picture as the beam shows it: blinking characters and the text cursor as
// memory.blinkVisible says. rgba is resized to width * height.
void renderPicture(const console::DisplayMemory& memory, std::vector<uint32_t>& rgba, int& width,
                   int& height);

// Text mode: 25 lines of 80 characters (codes 32..126 as themselves, any other as '?'), an
// empty line, then 25 lines of the 80 attribute bytes as two upper-case hex digits each.
// Graphics mode: 200 lines of 320 palette indices as two upper-case hex digits each.
// Every line ends with '\n'.
std::string textDump(const console::DisplayMemory& memory);

enum class ShotFormat { PNG, TXT };
// The format a screenshot path asks for by its extension (.png or .txt, any letter case).
std::optional<ShotFormat> shotFormatOf(std::string_view path);

// Writes an RGBA picture (packed as above) as an 8-bit RGB PNG file.
bool writePng(const std::string& path, const std::vector<uint32_t>& rgba, int width, int height,
              std::string& error);

// A .png shows `presented` (the last picture presented), a .txt dumps `current` (display
// memory now). Returns false with a reason when the file cannot be written.
bool writeScreenshot(const std::string& path, const console::DisplayMemory& presented,
                     const console::DisplayMemory& current, std::string& error);

}  // namespace zept::host
