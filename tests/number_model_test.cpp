// The console's one rounding to a whole number: to nearest, halves to even, within the range of
// the integer asked for.
#include "console/number_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

namespace zept::console {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbourWithinTheRange) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::optional<int16_t> rounded;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {-0.0, 0},
      {32767.0, 32767},
      {32767.49, 32767},
      {32767.5, std::nullopt},
      {-32768.5, -32768},
      {-32768.51, std::nullopt},
      {65536.0, std::nullopt},
      {1e19, std::nullopt},
      {-1e300, std::nullopt},
      {INF, std::nullopt},
      {-INF, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven<int16_t>(c.x), c.rounded) << c.x;
  // A single goes its own way to the same result, where the case is a single.
  for (const Case& c : cases) {
    const auto single = static_cast<float>(c.x);
    if (static_cast<double>(single) == c.x || std::isnan(c.x)) {
      EXPECT_EQ(roundHalfEven<int16_t>(single), c.rounded) << c.x;
    }
  }
  EXPECT_EQ(roundHalfEven<int16_t>(3e9F), std::nullopt);  // beyond 32 bits
  EXPECT_EQ(roundHalfEven<int16_t>(-2147483648.0F), std::nullopt);
  EXPECT_EQ(roundHalfEven<int32_t>(2147483647.4), 2147483647);
  EXPECT_EQ(roundHalfEven<int32_t>(2147483647.5), std::nullopt);
  EXPECT_EQ(roundHalfEven<int32_t>(-2147483648.5), -2147483647 - 1);
}

TEST(RoundHalfEven, AgreesWithTheDefaultRoundingModeEverywhereInRange) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> wide(-3e9, 3e9);
  for (int i = 0; i < 100'000; ++i) {
    // Whole numbers, halves and arbitrary values, near and far from zero.
    double x = wide(random);
    if (i % 3 == 0) x = std::floor(x / 1e5) + 0.5;
    if (i % 3 == 1) x /= 1e5;
    double expected = std::nearbyint(x);
    std::optional<int32_t> r = roundHalfEven<int32_t>(x);
    if (expected >= -2147483648.0 && expected <= 2147483647.0) {
      ASSERT_EQ(r, static_cast<int32_t>(expected)) << x;
    } else {
      ASSERT_EQ(r, std::nullopt) << x;
    }
  }
}

}  // namespace
}  // namespace zept::console
