// Where the picture goes in the window, and how it gets there: a 4:3 rectangle letterboxed
// in the window's real pixels, reached by a nearest-neighbour enlargement to the largest
// whole multiple of the picture that fits, then a smooth pass to the final size. Pure
// arithmetic; the presenter does the drawing.
#pragma once

#include <cstdint>
#include <vector>

namespace zept::host::sdl {

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle centred in an output of the given size (empty for an empty one).
Rect letterbox(Size output);

struct ScalePlan {
  Size sharp;           // the picture after the nearest-neighbour pass
  bool smooth = false;  // a smooth pass from `sharp` to the destination follows
};

// The whole multiple is taken per axis and is at least 1, so a destination smaller than the
// picture is reached by the smooth pass alone; a destination at a whole multiple in both axes
// needs no smooth pass.
ScalePlan scalePlan(Size picture, Size destination);

// The nearest-neighbour pass done by the CPU: every pixel of a picture of the given size
// becomes a block of factorX x factorY pixels of `out` (resized to fit). The pixels go from
// 0xRRGGBBAA to 0xAARRGGBB on the way, the order renderers take without a conversion.
void enlarge(const uint32_t* picture, Size size, int factorX, int factorY,
             std::vector<uint32_t>& out);

// Both passes done by the CPU: the picture enlarged by the plan's whole multiple, then
// resampled linearly to `destination`, into `out` (resized to fit) in 0xAARRGGBB. Where the
// multiple already is the destination's size in an axis, that axis is not resampled.
void sharpScale(const uint32_t* picture, Size size, Size destination, std::vector<uint32_t>& out);

// The window's size at start: N times 320x240 for --scale N; otherwise 960x720 where that
// fits the usable desktop with room for the window's frame, else the largest 4:3 size that
// fits, and at least 320x240.
Size initialWindowSize(int scale, Size usableDesktop);

}  // namespace zept::host::sdl
