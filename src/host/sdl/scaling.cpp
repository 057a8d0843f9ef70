/*
 * Works out, in integers and without any stored state, how large the window starts, where the 4:3
 * picture sits in it and how far the picture is enlarged first. initialWindowSize reuses letterbox
 * to fit a small desktop.
 */
#include "host/sdl/scaling.h"

#include <algorithm>
#include <cstdint>

namespace zept::host::sdl {
namespace {
constexpr int BASE_WIDTH = 320;
constexpr int BASE_HEIGHT = 240;
constexpr int DEFAULT_MAX_FACTOR = 3;  // 960x720
constexpr int FRAME_ALLOWANCE = 64;    // title bar and borders
}  // namespace

Rect letterbox(Size output) {
  if (output.width <= 0 || output.height <= 0) return Rect{};
  Rect r;
  // Compare width/height with 4/3 in integers.
  if (int64_t{output.width} * 3 >= int64_t{output.height} * 4) {
    r.height = output.height;
    // Adding 1 before dividing by 3 rounds to nearest: height 500 gives 2001 / 3 = 667.
    r.width = static_cast<int>((int64_t{output.height} * 4 + 1) / 3);  // nearest
    r.width = std::min(r.width, output.width);
  } else {
    r.width = output.width;
    r.height = static_cast<int>((int64_t{output.width} * 3 + 2) / 4);
    r.height = std::min(r.height, output.height);
  }
  // An odd spare pixel goes to the right or bottom bar.
  r.x = (output.width - r.width) / 2;
  r.y = (output.height - r.height) / 2;
  return r;
}

ScalePlan scalePlan(Size picture, Size destination) {
  ScalePlan plan;
  if (picture.width <= 0 || picture.height <= 0) return plan;
  // A 320x200 picture for 960x720 gets factors 3 and 3: sharp is 960x600, so a smooth pass
  // follows.
  const int fx = std::max(1, destination.width / picture.width);
  const int fy = std::max(1, destination.height / picture.height);
  plan.sharp = Size{picture.width * fx, picture.height * fy};
  plan.smooth = plan.sharp != destination;
  return plan;
}

Size initialWindowSize(int scale, Size usableDesktop) {
  if (scale > 0) return Size{BASE_WIDTH * scale, BASE_HEIGHT * scale};
  const Size room{usableDesktop.width - FRAME_ALLOWANCE / 2,
                  usableDesktop.height - FRAME_ALLOWANCE};
  const Size largest{BASE_WIDTH * DEFAULT_MAX_FACTOR, BASE_HEIGHT * DEFAULT_MAX_FACTOR};
  if (room.width >= largest.width && room.height >= largest.height) return largest;
  // A smaller desktop: the largest 4:3 size that fits, but never below 320x240.
  Rect fit = letterbox(room);
  // Room of zero or less gives an empty rectangle, which also ends up at the minimum here.
  if (fit.width < BASE_WIDTH || fit.height < BASE_HEIGHT) return Size{BASE_WIDTH, BASE_HEIGHT};
  return Size{fit.width, fit.height};
}

}  // namespace zept::host::sdl
