// Display memory as the beam sees it: what a host presents at a vertical retrace.
#pragma once

#include <array>
#include <cstdint>

namespace zept::console {

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_ROWS = 25;
inline constexpr int GRAPHICS_WIDTH = 320;
inline constexpr int GRAPHICS_HEIGHT = 200;

struct Rgb6 {
  uint8_t red = 0, green = 0, blue = 0;  // display levels 0..63
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
};

// The text mode's hardware cursor.
struct TextCursor {
  bool visible = false;
  uint8_t row = 1, column = 1;            // 1-based
  uint8_t firstLine = 14, lastLine = 15;  // scan lines of the 16-line cell it covers
};

struct DisplayMemory {
  bool graphics = false;  // false: the 80x25 text mode; true: 320x200 with 256 colours
  std::array<TextCell, TEXT_COLUMNS * TEXT_ROWS> text{};
  std::array<uint8_t, GRAPHICS_WIDTH * GRAPHICS_HEIGHT> pixels{};
  std::array<Rgb6, 256> palette{};  // graphics mode: the loaded palette; text mode: entries 0..15
  TextCursor cursor;
  bool blinkVisible = true;  // blinking characters (and the cursor) shown at this moment
  bool changed = false;      // set by every write; folded into generation at each retrace
                             // (and, where the host wants whole frames, at each one)
  uint64_t generation = 0;   // differs between two retraces whose pictures may differ
};

}  // namespace zept::console
