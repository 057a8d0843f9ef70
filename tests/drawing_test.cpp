/*
 * Checks pixel plotting, circles and path strings by comparing the lit pixels with expected sets
 * and counts. The three operations share the display's state: each works with the pen colour and
 * last point, and a path begins where the operation before it ended. Clearing the screen resets
 * that state, so several tests clear between steps. The fixture enters graphics mode, and a
 * separate test covers text mode, where drawing is refused.
 */
#include "console/drawing.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "support/console_fixture.h"

namespace zept::console {
namespace {

using test::errorRaisedBy;
using Pixels = std::set<std::pair<int, int>>;  // (dx, dy)

class DrawingTest : public test::ConsoleTest {
 protected:
  void SetUp() override { console.display.setScreenMode(GRAPHICS_MODE_13, Where::current()); }
  Drawing& draw = console.drawing;
  DisplayState& state = console.display.state();

  // Every non-zero pixel, relative to (cx, cy).
  Pixels litAround(int cx, int cy) const {
    // Colour 0 cannot be told from the background, so a drawing in that colour would not be seen
    // here. Coordinates can be negative, as they are offsets from the given centre.
    Pixels lit;
    for (int y = 0; y < GRAPHICS_HEIGHT; ++y) {
      for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
        if (pixel(x, y) != 0) lit.insert({x - cx, y - cy});
      }
    }
    return lit;
  }
};

// Builds a pixel set from rows "dy: dx list".
Pixels rows(std::initializer_list<std::pair<int, std::initializer_list<int>>> spec) {
  // The list gives dy first, so that it reads like a picture from top to bottom, but the stored
  // pairs are (dx, dy).
  Pixels p;
  for (const auto& [dy, dxs] : spec) {
    for (int dx : dxs) p.insert({dx, dy});
  }
  return p;
}

// Circles are flatter than wide because the mode's pixels are taller than wide: the height is the
// radius over 1.2, rounded. Radius 5 reaches 5 across and 4 up (5 / 1.2 = 4.17), radius 3 only 2
// up, since 2.5 rounds to even.
TEST_F(DrawingTest, CircleOutlinesOfTheSmallRadii) {
  const Pixels expected[] = {
      rows({{0, {0}}}),
      rows({{-1, {0}}, {0, {-1, 1}}, {1, {0}}}),
      rows({{-2, {-1, 0, 1}}, {-1, {-2, 2}}, {0, {-2, 2}}, {1, {-2, 2}}, {2, {-1, 0, 1}}}),
      rows({{-2, {-2, -1, 0, 1, 2}},
            {-1, {-3, 3}},
            {0, {-3, 3}},
            {1, {-3, 3}},
            {2, {-2, -1, 0, 1, 2}}}),
      rows({{-3, {-1, 0, 1}},
            {-2, {-3, -2, 2, 3}},
            {-1, {-4, 4}},
            {0, {-4, 4}},
            {1, {-4, 4}},
            {2, {-3, -2, 2, 3}},
            {3, {-1, 0, 1}}}),
      rows({{-4, {-2, -1, 0, 1, 2}},
            {-3, {-3, 3}},
            {-2, {-5, -4, 4, 5}},
            {-1, {-5, 5}},
            {0, {-5, 5}},
            {1, {-5, 5}},
            {2, {-5, -4, 4, 5}},
            {3, {-3, 3}},
            {4, {-2, -1, 0, 1, 2}}}),
  };
  const size_t counts[] = {1, 4, 12, 16, 20, 28};
  for (int r = 0; r <= 5; ++r) {
    console.display.clearScreen();
    draw.drawCircle(160, 100, static_cast<float>(r), 10, Where::current());
    Pixels lit = litAround(160, 100);
    EXPECT_EQ(lit, expected[r]) << "radius " << r;
    EXPECT_EQ(lit.size(), counts[r]);
  }
}

TEST_F(DrawingTest, TheBallsFiveCirclesCoverSeventyPixels) {
  for (int r = 1; r <= 5; ++r)
    draw.drawCircle(100, 50, static_cast<float>(r), 10, Where::current());
  Pixels lit = litAround(100, 50);
  // The five outlines have 4 + 12 + 16 + 20 + 28 = 80 pixels, so ten fall on pixels already lit.
  // The centre stays dark because radius 0 is not drawn.
  EXPECT_EQ(lit.size(), 70u);
  EXPECT_EQ(lit.count({0, 0}), 0u);
  EXPECT_EQ(state.lastPoint.x, 100);
  EXPECT_EQ(state.penColor, 10);
}

TEST_F(DrawingTest, CircleRadiusRoundsHalvesToEvenAndClipsAtTheEdges) {
  draw.drawCircle(160, 100, 2.5f, 10, Where::current());
  EXPECT_EQ(litAround(160, 100).size(), 12u);
  console.display.clearScreen();
  draw.drawCircle(160, 100, 3.5f, 10, Where::current());
  EXPECT_EQ(litAround(160, 100).size(), 20u);
  console.display.clearScreen();
  draw.drawCircle(2, 198, 5, 10, Where::current());
  for (const auto& [dx, dy] : litAround(2, 198)) {
    EXPECT_GE(2 + dx, 0);
    EXPECT_LE(198 + dy, 199);
  }
  // Of the 28 pixels, those with dx from -2 and dy up to 1 remain: 5 + 1 + 2 + 1 + 1 + 1 = 11. A
  // pixel wrapped to the opposite edge would raise the count.
  EXPECT_EQ(litAround(2, 198).size(), 11u);
}

TEST_F(DrawingTest, PlotPixelRoundsHalvesToEvenAndClipsButMovesTheCursor) {
  // The point lies off the screen, so nothing is lit, yet the last point and pen still change, and
  // a path may start from there.
  draw.plotPixel(-3, 50, 4, Where::current());
  EXPECT_EQ(litAround(0, 0).size(), 0u);
  EXPECT_EQ(state.lastPoint.x, -3);
  EXPECT_EQ(state.lastPoint.y, 50);
  EXPECT_EQ(state.penColor, 4);
  draw.plotPixel(100.5f, 20.5f, 1, Where::current());
  draw.plotPixel(101.5f, 21.5f, 1, Where::current());
  EXPECT_EQ(pixel(100, 20), 1);
  EXPECT_EQ(pixel(102, 22), 1);
  EXPECT_EQ(litAround(0, 0).size(), 2u);
}

TEST_F(DrawingTest, TheBorderPathDrawsTheRectangleInThePixelsColour) {
  draw.plotPixel(9, 0, 14, Where::current());
  draw.drawPath("d190r302u190l302", Where::current());
  size_t lit = litAround(0, 0).size();
  // The two upright sides have 191 pixels each, both ends included. The level sides add 301 each,
  // because their corners are already counted.
  EXPECT_EQ(lit, 2u * 191 + 2u * 301);
  EXPECT_EQ(pixel(9, 0), 14);
  EXPECT_EQ(pixel(9, 190), 14);
  EXPECT_EQ(pixel(311, 190), 14);
  EXPECT_EQ(pixel(311, 0), 14);
  EXPECT_EQ(pixel(160, 100), 0);
  EXPECT_EQ(state.lastPoint.x, 9);
  EXPECT_EQ(state.lastPoint.y, 0);
}

TEST_F(DrawingTest, PathMovesBlanksScaleAndMarks) {
  draw.drawCircle(50, 60, 3, 10, Where::current());
  console.display.clearScreen();
  // Clearing has just reset the pen and last point, so they are set again by hand, to the values
  // the circle would leave.
  state.lastPoint = {50, 60};
  state.penColor = 10;
  draw.drawPath("r2", Where::current());
  // A move of 2 lights three pixels, as the starting point is drawn too.
  EXPECT_EQ(litAround(0, 0), (Pixels{{50, 60}, {51, 60}, {52, 60}}));

  console.display.clearScreen();  // lastPoint (160, 100)
  draw.drawPath("U", Where::current());
  EXPECT_EQ(litAround(0, 0), (Pixels{{160, 100}, {160, 99}}));

  console.display.clearScreen();
  draw.drawPath("B R 10 d 5", Where::current());
  // B moves without drawing and holds for one move only: r goes blank to x 170, then d draws six
  // pixels. Spaces are skipped, and both cases of letters work.
  EXPECT_EQ(litAround(0, 0).size(), 6u);
  EXPECT_EQ(pixel(170, 100), 15);
  EXPECT_EQ(pixel(170, 105), 15);
  EXPECT_EQ(state.lastPoint.y, 105);

  console.display.clearScreen();
  draw.drawPath("NR5 S8 D+2; c3 F-1 e1", Where::current());
  // From (160, 100), D+2 at double scale goes four down to (160, 104). F-1 then goes from there to
  // (158, 102), through (159, 103).
  EXPECT_EQ(pixel(165, 100), 15);  // N: drawn, cursor stays
  EXPECT_EQ(pixel(160, 103), 15);  // S8: twice as far
  EXPECT_EQ(pixel(159, 103), 3);   // F with -1: (-1, -1), scaled to (-2, -2)
  EXPECT_EQ(state.penColor, 3);
}

// The string is carried out as it is read, so r5 is already drawn when z is refused. c and s need
// a number, and s takes 1 to 255. A move far beyond the screen is no error: it is clipped.
TEST_F(DrawingTest, PathErrorsKeepTheMovesBeforeThem) {
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("r5 z", Where::current()); }), 5);
  EXPECT_EQ(pixel(165, 100), 15);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("c", Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("s", Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("s0", Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("s256", Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("m10,10", Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawPath("u1234", Where::current()); }), 0);
}

TEST_F(DrawingTest, CircleArgumentErrors) {
  EXPECT_EQ(errorRaisedBy([&] { draw.drawCircle(1, 1, -1, 10, Where::current()); }), 5);
  // Negative zero is refused although it compares equal to zero, so the check has to look at the
  // sign itself.
  EXPECT_EQ(errorRaisedBy([&] { draw.drawCircle(1, 1, -0.0f, 10, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { draw.drawCircle(1, 1, 1, -2, Where::current()); }), 5);
  // The radius is converted to 16 bits, and 40000 does not fit: that is error 6 instead of 5.
  EXPECT_EQ(errorRaisedBy([&] { draw.drawCircle(1, 1, 40000, 10, Where::current()); }), 6);
  // A colour of -1 stands for the current text colour, as the pen shows afterwards.
  EXPECT_EQ(errorRaisedBy([&] { draw.drawCircle(1, 1, 1, -1, Where::current()); }), 0);
  EXPECT_EQ(state.penColor, state.foregroundColor);
}

TEST(DrawingInTextMode, EveryOperationRaisesIllegalFunctionCall) {
  // DrawingTest would switch to graphics in SetUp, so this test makes its own console. The host is
  // declared first and therefore outlives it.
  test::TestHost host;
  Console console(host);
  EXPECT_EQ(errorRaisedBy([&] { console.drawing.plotPixel(1, 1, 4, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { console.drawing.drawCircle(1, 1, 1, 4, Where::current()); }), 5);
  EXPECT_EQ(errorRaisedBy([&] { console.drawing.drawPath("r1", Where::current()); }), 5);
}

}  // namespace
}  // namespace zept::console
