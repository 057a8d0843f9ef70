#include "host/picture/scaling.h"

#include "host/picture/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace zept::host {
namespace {

TEST(Scaling, LetterboxIsTheLargestCentred43Rectangle) {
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

TEST(Scaling, PlansPerFilter) {
  struct Case {
    Size picture, destination;
    ScaleFilter filter;
    Size sharp;
    bool smooth;
  };
  constexpr ScaleFilter SHARP = ScaleFilter::SHARP, NEAREST = ScaleFilter::NEAREST,
                        LINEAR = ScaleFilter::LINEAR;
  const Case cases[] = {
      // sharp: the next whole multiple at or above, per axis, then down
      {{320, 200}, {960, 720}, SHARP, {960, 800}, true},      // graphics at 960x720: 3x and 4x
      {{320, 200}, {960, 600}, SHARP, {960, 600}, false},     // a whole multiple: nearest only
      {{320, 200}, {1440, 1080}, SHARP, {1600, 1200}, true},  // 5x and 6x
      {{720, 400}, {960, 720}, SHARP, {1440, 800}, true},     // text: 2x both ways
      {{720, 400}, {1280, 960}, SHARP, {1440, 1200}, true},   // 2x and 3x
      {{720, 400}, {640, 480}, SHARP, {720, 800}, true},      // smaller than the picture across
      {{320, 200}, {320, 240}, SHARP, {320, 400}, true},
      // nearest: straight to the destination; linear: straight from the picture
      {{720, 400}, {1280, 960}, NEAREST, {1280, 960}, false},
      {{720, 400}, {1280, 960}, LINEAR, {720, 400}, true},
      {{320, 200}, {320, 200}, LINEAR, {320, 200}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.picture.width << "x" << c.picture.height << " to " << c.destination.width
                 << "x" << c.destination.height << " filter " << static_cast<int>(c.filter));
    ScalePlan plan = scalePlan(c.picture, c.destination, c.filter);
    EXPECT_EQ(plan.sharp, c.sharp);
    EXPECT_EQ(plan.smooth, c.smooth);
  }
}

TEST(Scaling, InitialWindowSize) {
  struct Case {
    int scale;
    Size usable;
    WindowSize expected;
    const char* what;
  };
  const Case cases[] = {
      {1, {1920, 1080}, {{320, 240}, 0, 1}, "--scale is obeyed"},
      {4, {1920, 1080}, {{1280, 960}, 0, 4}, "--scale is obeyed"},
      {5, {1920, 1080}, {{1280, 960}, 5, 4}, "a --scale larger than the desktop is reduced"},
      {16, {300, 200}, {{320, 240}, 16, 1}, "but never below 1"},
      {0, {1920, 1080}, {{1280, 960}, 0, 0}, "a whole multiple that loses less than a tenth"},
      {0, {1920, 1050}, {{1280, 960}, 0, 0}, "the same under a panel"},
      {0, {2560, 1440}, {{1832, 1374}, 0, 0}, "a multiple would lose more: the largest fit"},
      {0, {1366, 740}, {{900, 675}, 0, 0}, "a small laptop screen"},
      {0, {300, 200}, {{320, 240}, 0, 0}, "never below 320x240"},
  };
  for (const Case& c : cases) {
    const WindowSize got = initialWindowSize(c.scale, c.usable);
    EXPECT_EQ(got.size, c.expected.size) << c.what;
    EXPECT_EQ(got.reducedFrom, c.expected.reducedFrom) << c.what;
    if (c.scale != 0) {
      EXPECT_EQ(got.scale, c.expected.scale) << c.what;
    }
  }
}

}  // namespace
}  // namespace zept::host

namespace zept::host {
namespace {

constexpr uint32_t BLACK = 0x000000FF;  // 0xRRGGBBAA, as pictures are rendered
constexpr uint32_t WHITE = 0xFFFFFFFF;

uint32_t argbOf(uint32_t rgba) {
  return rgba >> 8 | 0xFF000000u;
}
int redOf(uint32_t argb) {
  return static_cast<int>(argb >> 16 & 0xFF);
}

TEST(Scaling, EnlargeMakesBlocksInTheRenderersPixelOrder) {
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
  scalePicture(rgba.data(), picture, destination, ScaleFilter::SHARP, out);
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
TEST(Scaling, SharpScaleKeepsEdgesSharp) {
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
TEST(Scaling, SharpScaleGivesEveryRowAnEvenShare) {
  const Size picture{320, 200}, destination{960, 720};
  for (int row : {1, 2, 3, 4, 5, 57, 100, 133, 198}) {
    std::vector<uint32_t> rgba(static_cast<size_t>(picture.width * picture.height), BLACK);
    std::fill_n(rgba.begin() + row * picture.width, picture.width, WHITE);
    std::vector<uint32_t> out;
    scalePicture(rgba.data(), picture, destination, ScaleFilter::SHARP, out);
    double share = 0;
    for (int y = 0; y < destination.height; ++y) {
      share += redOf(out[static_cast<size_t>(y * destination.width)]) / 255.0;
    }
    EXPECT_NEAR(share, 3.6, 0.2) << "row " << row;
  }
}

// Against a plain floating-point model of the same two passes, on random colours and widths
// that are not multiples of four (the vectorised rows have a scalar tail).
TEST(Scaling, SharpScaleMatchesAFloatingPointModel) {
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
    scalePicture(rgba.data(), picture, destination, ScaleFilter::SHARP, out);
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

// A text page like the title page: a frame of line-drawing characters and rows of text.
std::vector<uint32_t> textPage() {
  console::DisplayMemory memory;
  for (int i = 0; i < 16; ++i) memory.palette[static_cast<size_t>(i)] = {42, 42, 42};
  memory.palette[4] = {42, 0, 0};
  memory.palette[14] = {63, 63, 21};
  const std::string line = "ZEPT v2.0 - F4 left, F5 right, F1 play again, any key to start";
  for (int row = 0; row < console::TEXT_ROWS; ++row) {
    for (int column = 0; column < console::TEXT_COLUMNS; ++column) {
      console::TextCell& cell = memory.text[static_cast<size_t>(row * 80 + column)];
      const bool frame = row == 0 || row == 24 || column == 0 || column == 79;
      cell.character =
          frame ? 0xDB : static_cast<uint8_t>(line[static_cast<size_t>(column) % line.size()]);
      cell.attribute = frame ? 0x04 : (row % 3 == 0 ? 0x0E : 0x07);
    }
  }
  std::vector<uint32_t> rgba;
  int width = 0, height = 0;
  renderPicture(memory, rgba, width, height);
  EXPECT_EQ(width, TEXT_PICTURE_WIDTH);
  return rgba;
}

// Mean absolute difference per channel between two pictures of 0xAARRGGBB pixels.
double meanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {16, 8, 0}) {
      sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
    }
  }
  return sum / (3.0 * double(a.size()));
}

// The sharp filter keeps text close to its nearest-neighbour enlargement (crisp, if uneven),
// far closer than plain linear scaling, which blurs every glyph edge; nearest is exact.
TEST(Scaling, SharpTextIsCloseToTheNearestEnlargement) {
  const std::vector<uint32_t> page = textPage();
  const Size picture{TEXT_PICTURE_WIDTH, TEXT_PICTURE_HEIGHT};
  for (Size destination : {Size{1280, 960}, Size{960, 720}, Size{1440, 1080}}) {
    std::vector<uint32_t> nearest, sharp, linear;
    scalePicture(page.data(), picture, destination, ScaleFilter::NEAREST, nearest);
    scalePicture(page.data(), picture, destination, ScaleFilter::SHARP, sharp);
    scalePicture(page.data(), picture, destination, ScaleFilter::LINEAR, linear);
    const double sharpError = meanError(sharp, nearest), linearError = meanError(linear, nearest);
    EXPECT_LE(sharpError, 0.7 * linearError)
        << destination.width << "x" << destination.height << ": sharp " << sharpError << ", linear "
        << linearError;
    // nearest: each pixel is the picture pixel under its centre
    for (int y = 0; y < destination.height; y += 37) {
      for (int x = 0; x < destination.width; x += 29) {
        const int px = (2 * x + 1) * picture.width / (2 * destination.width);
        const int py = (2 * y + 1) * picture.height / (2 * destination.height);
        ASSERT_EQ(nearest[static_cast<size_t>(y * destination.width + x)],
                  argbOf(page[static_cast<size_t>(py * picture.width + px)]));
      }
    }
  }
}

}  // namespace
}  // namespace zept::host
