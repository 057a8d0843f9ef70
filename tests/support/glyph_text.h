// Text on a graphics picture as the console writes it, for the tests of the terminal's reading
// of it: each character's glyph of the 8x8 font in one colour on black.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/display_memory.h"

namespace zept::test {

// Writes text into the 8x8 cells from (row, column) of the 40x25 text grid on, both 0-based.
void printGlyphs(console::DisplayMemory& memory, int row, int column, std::string_view text,
                 uint8_t colour);

}  // namespace zept::test
