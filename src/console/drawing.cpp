#include "console/drawing.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <optional>

#include "console/console_system.h"
#include "console/errors.h"
#include "console/number_model.h"

namespace zept::console {
namespace {

// The vertical scale of the 320x200 display: 213/256, rounded to nearest, halves upwards.
constexpr int verticalScale(int v) {
  return (213 * v + 128) / 256;
}

// Path counts are read in full; a count this large already moves any point off the screen.
constexpr long PATH_COUNT_LIMIT = 1'000'000;

// A coordinate rounded to the nearest whole pixel, halves to even, as a 16-bit integer.
inline int16_t coordinate(float v, const Where& where) {
  std::optional<int16_t> r = roundHalfEven<int16_t>(v);
  if (!r) raiseError(ERROR_OVERFLOW, where);
  return *r;
}

// The midpoint outline of a circle of radius r, in eight symmetric points per step, the
// vertical offsets scaled to the display's aspect; plot(x, y) takes offsets from the centre.
// Returns the number of points plotted.
template <typename Plot>
inline uint32_t circleOutline(int r, Plot plot) {
  int a = 0, b = r, d = 1 - r;
  uint32_t points = 0;
  for (;;) {
    int sa = verticalScale(a), sb = verticalScale(b);
    plot(b, -sa);
    plot(-a, -sb);
    plot(-b, sa);
    plot(a, sb);
    plot(a, -sb);
    plot(-b, -sa);
    plot(-a, sb);
    plot(b, sa);
    points += 8;
    if (a >= b) break;
    if (d >= 0) {
      d += 2 * (a - b) + 5;
      --b;
    } else {
      d += 2 * a + 3;
    }
    ++a;
  }
  return points;
}

}  // namespace

Drawing::Drawing(Console& console) : console_(console) {}

void Drawing::requireGraphics(const Where& where) const {
  if (console_.display.state().mode != GRAPHICS_MODE_13) {
    raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  }
}

void Drawing::setPixel(int x, int y, uint8_t color) {
  if (static_cast<unsigned>(x) < GRAPHICS_WIDTH && static_cast<unsigned>(y) < GRAPHICS_HEIGHT) {
    console_.memory.pixels[static_cast<size_t>(y) * GRAPHICS_WIDTH + static_cast<size_t>(x)] =
        color;
  }
}

void Drawing::plotPixel(float x, float y, int16_t color, const Where& where) {
  console_.machine.charge(Cost::PIXEL);
  requireGraphics(where);
  uint8_t pen = static_cast<uint8_t>(color);
  if (pen == 0) console_.machine.erasing();
  int16_t px = coordinate(x, where);
  int16_t py = coordinate(y, where);
  DisplayState& state = console_.display.state();
  DisplayMemory& memory = console_.memory;
  state.penColor = pen;
  state.lastPoint = {px, py};
  memory.changed = true;
  if (static_cast<unsigned>(px) < GRAPHICS_WIDTH && static_cast<unsigned>(py) < GRAPHICS_HEIGHT) {
    memory.pixels[static_cast<size_t>(py) * GRAPHICS_WIDTH + static_cast<size_t>(px)] = pen;
  }
}

void Drawing::drawCircle(float x, float y, float radius, int16_t color, const Where& where) {
  console_.machine.charge(Cost::CIRCLE);
  requireGraphics(where);
  int16_t cx = coordinate(x, where);
  int16_t cy = coordinate(y, where);
  if (std::signbit(radius) || color < -1) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  std::optional<int16_t> rounded = roundHalfEven<int16_t>(radius);
  if (!rounded) raiseError(ERROR_OVERFLOW, where);
  int r = *rounded;

  DisplayState& state = console_.display.state();
  state.lastPoint = {cx, cy};
  state.penColor = color == -1 ? state.foregroundColor : static_cast<uint8_t>(color);
  uint8_t pen = state.penColor;
  if (pen == 0) console_.machine.erasing();

  // A circle wholly on the screen (the usual case) needs no test per point.
  uint32_t points;
  int sr = verticalScale(r);
  if (cx - r >= 0 && cx + r < GRAPHICS_WIDTH && cy - sr >= 0 && cy + sr < GRAPHICS_HEIGHT) {
    uint8_t* centre =
        &console_.memory.pixels[static_cast<size_t>(cy) * GRAPHICS_WIDTH + static_cast<size_t>(cx)];
    points =
        circleOutline(r, [centre, pen](int dx, int dy) { centre[dy * GRAPHICS_WIDTH + dx] = pen; });
  } else {
    points =
        circleOutline(r, [this, cx, cy, pen](int dx, int dy) { setPixel(cx + dx, cy + dy, pen); });
  }
  console_.memory.changed = true;
  console_.machine.charge(Cost::CIRCLE_POINT, points);
}

void Drawing::drawLine(int x0, int y0, int x1, int y1) {
  uint8_t pen = console_.display.state().penColor;
  int dx = x1 - x0, dy = y1 - y0;
  int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  int steps = std::max(std::abs(dx), std::abs(dy));
  // Only the part of the line that lies on the screen is visited: i runs over the steps whose
  // point has x in 0..319 and y in 0..199.
  long first = 0, last = steps;
  auto clip = [&](int start, int step, int limit) {
    if (step == 0) {
      if (start < 0 || start >= limit) last = -1;
      return;
    }
    long lo = step > 0 ? -static_cast<long>(start) : static_cast<long>(start) - (limit - 1);
    long hi = step > 0 ? static_cast<long>(limit - 1) - start : static_cast<long>(start);
    first = std::max(first, lo);
    last = std::min(last, hi);
  };
  clip(x0, sx, GRAPHICS_WIDTH);
  clip(y0, sy, GRAPHICS_HEIGHT);
  // Every point from first to last is on the screen: one step through display memory each.
  uint32_t drawn = 0;
  if (first <= last) {
    int x = x0 + static_cast<int>(first) * sx, y = y0 + static_cast<int>(first) * sy;
    uint8_t* p =
        &console_.memory.pixels[static_cast<size_t>(y) * GRAPHICS_WIDTH + static_cast<size_t>(x)];
    const ptrdiff_t step = static_cast<ptrdiff_t>(sy) * GRAPHICS_WIDTH + sx;
    drawn = static_cast<uint32_t>(last - first + 1);
    for (uint32_t i = 0; i < drawn; ++i, p += step) *p = pen;
  }
  console_.memory.changed = true;
  console_.machine.charge(Cost::PATH_PIXEL, drawn);
}

void Drawing::drawPath(std::string_view path, const Where& where) {
  requireGraphics(where);
  DisplayState& state = console_.display.state();
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < path.size() && (path[pos] == ' ' || path[pos] == '\t')) ++pos;
  };
  // Reads an optional count: a sign and digits, then an optional ";". Returns false when no
  // count follows.
  auto readCount = [&](long& count) {
    skipBlanks();
    if (pos >= path.size()) return false;
    bool negative = false;
    if (path[pos] == '+' || path[pos] == '-') {
      negative = path[pos] == '-';
      ++pos;
      skipBlanks();
      if (pos >= path.size() || !std::isdigit(static_cast<unsigned char>(path[pos]))) {
        raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
      }
    }
    if (!std::isdigit(static_cast<unsigned char>(path[pos]))) return false;
    long value = 0;
    while (pos < path.size()) {
      char c = path[pos];
      if (c == ' ' || c == '\t') {
        ++pos;
        continue;
      }
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      value = std::min(PATH_COUNT_LIMIT, value * 10 + (c - '0'));
      ++pos;
    }
    skipBlanks();
    if (pos < path.size() && path[pos] == ';') ++pos;
    count = negative ? -value : value;
    return true;
  };

  bool noDraw = false, noMove = false;
  for (;;) {
    skipBlanks();
    if (pos >= path.size()) break;
    char command = static_cast<char>(std::toupper(static_cast<unsigned char>(path[pos++])));
    console_.machine.charge(Cost::PATH_COMMAND);
    long n = 1;
    int ux = 0, uy = 0;
    switch (command) {
      case 'U':
        uy = -1;
        break;
      case 'D':
        uy = 1;
        break;
      case 'L':
        ux = -1;
        break;
      case 'R':
        ux = 1;
        break;
      case 'E':
        ux = 1, uy = -1;
        break;
      case 'F':
        ux = 1, uy = 1;
        break;
      case 'G':
        ux = -1, uy = 1;
        break;
      case 'H':
        ux = -1, uy = -1;
        break;
      case 'B':
        noDraw = true;
        continue;
      case 'N':
        noMove = true;
        continue;
      case 'C':
        if (!readCount(n)) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
        state.penColor = static_cast<uint8_t>(n);
        continue;
      case 'S':
        if (!readCount(n) || n < 1 || n > 255) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
        state.pathScale = static_cast<uint8_t>(n);
        continue;
      default:
        raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
    }
    if (!readCount(n)) n = 1;
    long mx = ux * n, my = uy * n;
    if (state.pathScale != 0) {
      mx = mx * state.pathScale / 4;
      my = my * state.pathScale / 4;
    }
    int x0 = state.lastPoint.x, y0 = state.lastPoint.y;
    int x1 = static_cast<int16_t>(x0 + mx), y1 = static_cast<int16_t>(y0 + my);
    if (!noDraw) drawLine(x0, y0, x0 + static_cast<int>(mx), y0 + static_cast<int>(my));
    if (!noMove) state.lastPoint = {static_cast<int16_t>(x1), static_cast<int16_t>(y1)};
    noDraw = noMove = false;
  }
}

}  // namespace zept::console
