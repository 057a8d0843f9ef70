/*
 * Pins the pseudo-random sequence, its reseeding, the clock reading and the number rules to exact
 * values. RandomTest keeps a reference into the fixture's console, so each draw or reseed shows at
 * once in state().s, and the next draw starts from there. The comparisons are exact, so a change
 * in the precision or order of the arithmetic can fail them.
 */
#include "console/clock_random.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"

namespace zept::console {
namespace {

using test::errorRaisedBy;

TEST(Clock, ReadingCoversTheDay) {
  EXPECT_EQ(clockReading(0, 0, 0, 0), 0.0f);
  // From 65536 on, singles are 1/128 s apart, so .99 s reads as 127/128 = .9921875.
  EXPECT_EQ(clockReading(23, 59, 59, 99), 86399.9921875f);
  EXPECT_EQ(clockReading(12, 0, 0, 50), 43200.5f);
  EXPECT_EQ(clockReading(0, 0, 1, 25), 1.25f);
  // From 09:06:08 on, singles are 1/256 s apart: .01 s reads as 3/256 s.
  EXPECT_EQ(clockReading(9, 6, 8, 1), 32768.01171875f);
}

class RandomTest : public test::ConsoleTest {
 protected:
  ClockRandom& random = console.clockRandom;
};

TEST_F(RandomTest, FirstDrawsFromTheStartState) {
  EXPECT_EQ(random.state().s, 0x050000u);
  // A draw is the new state over 2^24: 11837123 / 16777216 = 0.70554751.
  EXPECT_EQ(random.nextRandom(), 0.7055475115776062f);
  EXPECT_EQ(random.state().s, 11837123u);
  EXPECT_EQ(random.nextRandom(), 0.5334240198135376f);
  EXPECT_EQ(random.state().s, 8949370u);
}

TEST_F(RandomTest, FirstServeIsAtThirtyFiveFiftyFive) {
  EXPECT_EQ(floor(static_cast<Working>(random.nextRandom()) * 50), 35);
  EXPECT_EQ(floor(static_cast<Working>(random.nextRandom()) * 10) + 50, 55);
}

TEST_F(RandomTest, ReseedReplacesTheUpperSixteenBits) {
  random.state().s = 0x1234AB;
  random.reseedRandom(43200.5);
  // The new bits equal the double's two upper words XORed: 43200.5 is 0x40E51810 followed by
  // zeros, and 0x40E5 ^ 0x1810 = 0x58F5. The low byte AB survives.
  EXPECT_EQ(random.state().s, 0x58F5ABu);
  random.reseedRandom(43200.5);  // the same value twice changes nothing more
  EXPECT_EQ(random.state().s, 0x58F5ABu);
  random.reseedRandom(0.0);
  EXPECT_EQ(random.state().s, 0x0000ABu);
  random.reseedRandom(1.0);
  EXPECT_EQ(random.state().s, 0x3FF0ABu);

  random.state().s = 0;
  random.reseedRandom(43200.5);
  EXPECT_EQ(random.state().s, 5829888u);
  EXPECT_EQ(random.nextRandom(), 0.7998010516166687f);
  EXPECT_EQ(random.state().s, 13418435u);
}

TEST_F(RandomTest, ClockFollowsTheHostsTimeOfDay) {
  EXPECT_EQ(random.secondsSinceMidnight(), 43200.0f);
  host.setClock({23, 59, 59, 99});
  EXPECT_EQ(random.secondsSinceMidnight(), 86399.9921875f);
}

TEST(Numbers, RoundingFloorAndComparison) {
  const std::pair<Working, int> rounding[] = {{0.5, 0},   {1.5, 2},           {2.5, 2},
                                              {-2.5, -2}, {3.5, 4},           {-0.5, 0},
                                              {2.4, 2},   {-32768.5, -32768}, {32767.4, 32767}};
  for (auto [x, r] : rounding) EXPECT_EQ(roundToInt16(x), r) << x;
  EXPECT_EQ(errorRaisedBy([] { roundToInt16(32767.5); }), 6);
  EXPECT_EQ(errorRaisedBy([] { roundToInt16(-32769.0); }), 6);
  EXPECT_EQ(floor(-0.5), -1);
  // This value has to stay wider than a single, where it would round to 50 and give 50.
  EXPECT_EQ(floor(49.99999997), 49);
  EXPECT_EQ(compareNumbers(304.5, 304), Comparison::GREATER);
  EXPECT_EQ(compareNumbers(304, 304), Comparison::EQUAL);
  EXPECT_EQ(compareNumbers(15.5, 16), Comparison::LESS);
}

}  // namespace
}  // namespace zept::console
