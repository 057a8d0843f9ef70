// Pixels, circle outlines and paths on the graphics display.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace zept::console {

class Console;

class Drawing {
 public:
  explicit Drawing(Console& console);

  void plotPixel(float x, float y, int16_t color, const Where& where);
  void drawCircle(float x, float y, float radius, int16_t color, const Where& where);
  void drawPath(std::string_view path, const Where& where);

 private:
  void requireGraphics(const Where& where) const;
  void setPixel(int x, int y, uint8_t color);
  // Either end may lie off the screen: the line is clipped to 320x200 before memory is touched.
  // Both ends are included, so equal ends draw one pixel; lastPoint is left to drawPath.
  void drawLine(int x0, int y0, int x1, int y1);

  Console& console_;
};

}  // namespace zept::console
