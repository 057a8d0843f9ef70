#include "host/sdl/scaling.h"

#include <gtest/gtest.h>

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
