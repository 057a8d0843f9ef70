// Display memory for the tests of what is shown: the graphics display with pixel (0, 0) set.
#pragma once

#include <cstdint>

#include "console/display_memory.h"

namespace zept::test {

// generation: display memory's count of writes (what tells a new picture from the last).
inline console::DisplayMemory graphicsWith(uint8_t pixel, uint64_t generation) {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.pixels[0] = pixel;
  memory.generation = generation;
  return memory;
}

}  // namespace zept::test
