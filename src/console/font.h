// The console's character sets: an 8x8 font for text on the 320x200 graphics display and an
// 8x16 font for the 80x25 text mode. Both are indexed by the console's character code (the
// classic PC code page: ASCII in 32..126, accented letters, box drawing, blocks, Greek and
// maths in 128..255, symbols in 1..31 and 127). Codes 0 and 32 are blank, as is any code the
// source font has no glyph for (the block elements are always present). The glyph tables
// (glyphs/font_data.cpp) were converted from console fonts by tools/psf_to_source; their licence
// notice is glyphs/NOTICE.
#pragma once

#include <cstdint>

namespace zept::console::font {

inline constexpr int GLYPH_WIDTH = 8;
inline constexpr int GLYPH_HEIGHT_SMALL = 8;
inline constexpr int GLYPH_HEIGHT_TALL = 16;

// 8 bytes per glyph, one per pixel row from the top; bit 7 is the leftmost pixel.
const uint8_t* glyph8x8(uint8_t code);
// 16 bytes per glyph, same layout.
const uint8_t* glyph8x16(uint8_t code);

}  // namespace zept::console::font
