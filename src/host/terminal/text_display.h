// The console's 80x25 text display as terminal cells: each character through the code page to
// Unicode, its attribute's 16 colours in the terminal's colour depth, blinking characters
// hidden while the console's blink phase hides them, and the console's cursor as the
// terminal's own.
#pragma once

#include <optional>

#include "console/display_memory.h"
#include "host/terminal/cell_screen.h"

namespace zept::host::terminal {

// The colour of entry `pc` (0..15) of the text display's palette for a terminal of the depth.
Colour textColour(const console::DisplayMemory& memory, int pc, ColourDepth depth);

// Draws the text display into grid (at least 80x25 cells), centred, leaving the other cells
// as they are. Returns where the cursor shows, if it does.
std::optional<CursorPlace> drawTextDisplay(const console::DisplayMemory& memory, ColourDepth depth,
                                           CellGrid& grid);

}  // namespace zept::host::terminal
