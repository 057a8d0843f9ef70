// Where the picture goes on a screen or in a video frame, and how it gets there: a 4:3
// rectangle letterboxed in the output's real pixels, reached (with the sharp filter) by a
// nearest-neighbour enlargement to the next whole multiple of the picture at or above that
// size, then a linear pass down to the final size, so that text is as crisp as the graphics
// page. Pure arithmetic; the window's presenter and the video writer do the drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "host/settings/named_values.h"

namespace zept::host {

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

// How the picture is scaled (--filter).
enum class ScaleFilter : uint8_t {
  SHARP,    // nearest to the next whole multiple at or above the destination, then linear
  NEAREST,  // nearest neighbour straight to the destination
  LINEAR,   // linear straight to the destination
};
inline constexpr Named<ScaleFilter> SCALE_FILTER_NAMES[] = {{"sharp", ScaleFilter::SHARP},
                                                            {"nearest", ScaleFilter::NEAREST},
                                                            {"linear", ScaleFilter::LINEAR}};

struct ScalePlan {
  Size sharp;           // the picture after the nearest-neighbour pass
  bool smooth = false;  // a linear pass from `sharp` to the destination follows
};

// SHARP: the whole multiple is taken per axis, the smallest at or above the destination and
// at least 1, so the linear pass only ever shrinks, by less than half; a destination at a
// whole multiple in both axes needs no linear pass. NEAREST: `sharp` is the destination
// itself. LINEAR: `sharp` is the picture, smoothed to any other size.
ScalePlan scalePlan(Size picture, Size destination, ScaleFilter filter = ScaleFilter::SHARP);

// The nearest-neighbour pass done by the CPU: every pixel of a picture of the given size
// becomes a block of factorX x factorY pixels of `out` (resized to fit). The pixels go from
// 0xRRGGBBAA to 0xAARRGGBB on the way, the order renderers take without a conversion.
void enlarge(const uint32_t* picture, Size size, int factorX, int factorY,
             std::vector<uint32_t>& out);

// The plan's passes done by the CPU: the picture enlarged by its whole multiple (nearest),
// then resampled linearly to `destination`, into `out` (resized to fit) in 0xAARRGGBB. Where
// the multiple already is the destination's size in an axis, that axis is not resampled.
void scalePicture(const uint32_t* picture, Size size, Size destination, ScaleFilter filter,
                  std::vector<uint32_t>& out);

// The window's size at start.
struct WindowSize {
  Size size;
  int reducedFrom = 0;  // the --scale asked for when it did not fit the desktop, else 0
  int scale = 0;        // the --scale used then
};
// For --scale N: N times 320x240, or the largest N that fits the usable desktop with room for
// the window's frame (at least 1). Without it: the largest 4:3 size that fits, taken down to
// a whole multiple of 320x240 where that loses at most a tenth of its height, and at least
// 320x240.
WindowSize initialWindowSize(int scale, Size usableDesktop);

}  // namespace zept::host
