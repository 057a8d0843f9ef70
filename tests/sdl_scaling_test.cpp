#include "host/sdl/scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zept::host::sdl {
namespace {

TEST(SdlScaling, LetterboxIsTheLargestCentred43Rectangle) {
  struct Case {
    Size output;
    Rect expected;
  };
  const Case cases[] = {
      {{960, 720}, {0, 0, 960, 720}},        // exactly 4:3
      {{1920, 1080}, {240, 0, 1440, 1080}},  // wide: bars left and right
      {{800, 800}, {0, 100, 800, 600}},      // tall: bars above and below
      {{1001, 750}, {0, 0, 1000, 750}},      // odd spare column goes to the right
      {{1000, 751}, {0, 0, 1000, 750}},
      {{2560, 1600}, {213, 0, 2133, 1600}},  // a HiDPI output: its real pixels
      {{1, 1}, {0, 0, 1, 1}},
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output.width << "x" << c.output.height);
    EXPECT_EQ(letterbox(c.output), c.expected);
  }
}

TEST(SdlScaling, SharpPassToTheLargestWholeMultipleThenSmooth) {
  struct Case {
    Size picture, destination, sharp;
    bool smooth;
  };
  const Case cases[] = {
      {{320, 200}, {960, 720}, {960, 600}, true},      // graphics at 960x720: 3x, then rows
      {{320, 200}, {960, 600}, {960, 600}, false},     // a whole multiple: nearest only
      {{320, 200}, {1440, 1080}, {1280, 1000}, true},  // per axis: 4x and 5x
      {{720, 400}, {960, 720}, {720, 400}, true},      // text: below 2x in width
      {{720, 400}, {1440, 1080}, {1440, 800}, true},
      {{720, 400}, {640, 480}, {720, 400}, true},  // smaller than the picture
      {{320, 200}, {320, 240}, {320, 200}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " to "
                                    << c.destination.width << "x" << c.destination.height);
    ScalePlan plan = scalePlan(c.picture, c.destination);
    EXPECT_EQ(plan.sharp, c.sharp);
    EXPECT_EQ(plan.smooth, c.smooth);
  }
}

TEST(SdlScaling, InitialWindowSize) {
  EXPECT_EQ(initialWindowSize(1, {1920, 1080}), (Size{320, 240}));
  EXPECT_EQ(initialWindowSize(4, {1920, 1080}), (Size{1280, 960})) << "--scale is obeyed";
  EXPECT_EQ(initialWindowSize(0, {1920, 1050}), (Size{960, 720}));
  EXPECT_EQ(initialWindowSize(0, {1366, 740}), (Size{901, 676})) << "a small laptop screen";
  EXPECT_EQ(initialWindowSize(0, {300, 200}), (Size{320, 240})) << "never below 320x240";
}

}  // namespace
}  // namespace zept::host::sdl

namespace zept::host::sdl {
namespace {

constexpr uint32_t BLACK = 0x000000FF;  // 0xRRGGBBAA, as pictures are rendered
constexpr uint32_t WHITE = 0xFFFFFFFF;

uint32_t argbOf(uint32_t rgba) {
  return rgba >> 8 | 0xFF000000u;
}
int redOf(uint32_t argb) {
  return static_cast<int>(argb >> 16 & 0xFF);
}

TEST(SdlScaling, EnlargeMakesBlocksInTheRenderersPixelOrder) {
  const uint32_t picture[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};  // 2x2
  std::vector<uint32_t> out;
  enlarge(picture, {2, 2}, 3, 2, out);
  ASSERT_EQ(out.size(), 6u * 4u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(out[y * 6 + x], argbOf(picture[(y / 2) * 2 + x / 3])) << x << "," << y;
    }
  }
  EXPECT_EQ(out[0], 0xFF112233u) << "alpha is opaque, the colour moves down a byte";
}

// A picture split into a black top half and a white bottom half, scaled to a column of the
// given height: how many output rows are neither black nor white.
int blendedRows(Size picture, Size destination) {
  std::vector<uint32_t> rgba(static_cast<size_t>(picture.width * picture.height), BLACK);
  std::fill(rgba.begin() + picture.width * (picture.height / 2), rgba.end(), WHITE);
  std::vector<uint32_t> out;
  sharpScale(rgba.data(), picture, destination, out);
  EXPECT_EQ(out.size(), static_cast<size_t>(destination.width * destination.height));
  int blended = 0;
  for (int y = 0; y < destination.height; ++y) {
    const int red = redOf(out[static_cast<size_t>(y * destination.width)]);
    if (red != 0 && red != 255) ++blended;
    if (y > 0) {
      EXPECT_GE(red, redOf(out[static_cast<size_t>((y - 1) * destination.width)]))
          << "the edge runs one way only, row " << y;
    }
  }
  return blended;
}

// After the whole multiple, the smooth pass enlarges by less than 2 (or shrinks), so an edge
// is smoothed over at most two rows.
TEST(SdlScaling, SharpScaleKeepsEdgesSharp) {
  EXPECT_EQ(blendedRows({320, 200}, {960, 600}), 0) << "a whole multiple is nearest only";
  EXPECT_LE(blendedRows({320, 200}, {960, 720}), 2);
  EXPECT_LE(blendedRows({720, 400}, {960, 720}), 2);
  EXPECT_LE(blendedRows({720, 400}, {2133, 1600}), 2);
  EXPECT_LE(blendedRows({320, 200}, {320, 240}), 2);
  EXPECT_LE(blendedRows({720, 400}, {400, 300}), 1) << "shrinking";
}

// Every picture row gets the same share of the output: one white row among black ones adds
// up to destination / picture rows of white wherever it lies (nearest-neighbour scaling
// alone would give some rows 3 output rows and others 4).
TEST(SdlScaling, SharpScaleGivesEveryRowAnEvenShare) {
  const Size picture{320, 200}, destination{960, 720};
  for (int row : {1, 2, 3, 4, 5, 57, 100, 133, 198}) {
    std::vector<uint32_t> rgba(static_cast<size_t>(picture.width * picture.height), BLACK);
    std::fill_n(rgba.begin() + row * picture.width, picture.width, WHITE);
    std::vector<uint32_t> out;
    sharpScale(rgba.data(), picture, destination, out);
    double share = 0;
    for (int y = 0; y < destination.height; ++y) {
      share += redOf(out[static_cast<size_t>(y * destination.width)]) / 255.0;
    }
    EXPECT_NEAR(share, 3.6, 0.2) << "row " << row;
  }
}

// Against a plain floating-point model of the same two passes, on random colours and widths
// that are not multiples of four (the vectorised rows have a scalar tail).
TEST(SdlScaling, SharpScaleMatchesAFloatingPointModel) {
  const Size picture{7, 5};
  std::vector<uint32_t> rgba(static_cast<size_t>(picture.width * picture.height));
  uint32_t seed = 12345;
  for (uint32_t& p : rgba) {
    seed = seed * 1103515245u + 12345u;
    p = seed | 0xFF;
  }
  for (Size destination : {Size{30, 23}, Size{13, 9}, Size{5, 4}, Size{21, 15}}) {
    SCOPED_TRACE(testing::Message() << destination.width << "x" << destination.height);
    std::vector<uint32_t> out;
    sharpScale(rgba.data(), picture, destination, out);
    const ScalePlan plan = scalePlan(picture, destination);
    const int fx = plan.sharp.width / picture.width, fy = plan.sharp.height / picture.height;
    auto position = [](int i, int n, int sharp) {
      double u = (i + 0.5) * sharp / n - 0.5;
      return std::clamp(u, 0.0, sharp - 1.0);
    };
    for (int y = 0; y < destination.height; ++y) {
      const double v = position(y, destination.height, plan.sharp.height);
      const int y0 = static_cast<int>(v), y1 = std::min(y0 + 1, plan.sharp.height - 1);
      for (int x = 0; x < destination.width; ++x) {
        const double u = position(x, destination.width, plan.sharp.width);
        const int x0 = static_cast<int>(u), x1 = std::min(x0 + 1, plan.sharp.width - 1);
        auto at = [&](int sx, int sy) {
          return rgba[static_cast<size_t>((sy / fy) * picture.width + sx / fx)];
        };
        for (int shift : {24, 16, 8}) {
          auto channel = [&](int sx, int sy) { return double(at(sx, sy) >> shift & 0xFF); };
          const double top = channel(x0, y0) + (channel(x1, y0) - channel(x0, y0)) * (u - x0);
          const double bottom = channel(x0, y1) + (channel(x1, y1) - channel(x0, y1)) * (u - x0);
          const double expected = top + (bottom - top) * (v - y0);
          const uint32_t got = out[static_cast<size_t>(y * destination.width + x)];
          EXPECT_NEAR(double(got >> (shift - 8) & 0xFF), expected, 2.5)
              << "pixel " << x << "," << y << " channel " << shift;
          EXPECT_EQ(got >> 24, 0xFFu);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zept::host::sdl
