/*
 * Expands font bitmaps into pixels directly; callers must keep text within its row.
 */
#include "support/glyph_text.h"

#include "console/font.h"

namespace zept::test {

void printGlyphs(console::DisplayMemory& memory, int row, int column, std::string_view text,
                 uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = console::font::glyph8x8(static_cast<uint8_t>(text[i]));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost pixel, and clear bits overwrite with 0; row 1, column 2 starts at
        // x 16, y 8.
        memory.pixels[size_t((row * 8 + y) * console::GRAPHICS_WIDTH + (column + int(i)) * 8 + x)] =
            (glyph[y] & (0x80 >> x)) ? colour : 0;
      }
    }
  }
}

}  // namespace zept::test
