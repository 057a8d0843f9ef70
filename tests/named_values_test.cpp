// Values by their names: every table reads both ways, refuses other words (case counts), and
// lists its names in a refusal.
#include "host/settings/named_values.h"

#include <gtest/gtest.h>

#include "host/input/key_bindings.h"
#include "host/picture/scaling.h"
#include "host/picture/steady_frames.h"
#include "host/settings/options.h"
#include "host/sound/synth.h"

namespace zept::host {
namespace {

// Taking the table as a reference to an array lets N be deduced, so the loop covers the whole
// table whatever its length.
template <typename T, size_t N>
void expectBothWays(const Named<T> (&table)[N]) {
  for (const Named<T>& entry : table) {
    EXPECT_EQ(valueNamed(table, entry.name), entry.value) << entry.name;
    EXPECT_EQ(nameOf(table, entry.value), entry.name);
    // The changed word differs from the name by case alone, as 's' becomes 'S' in 'Steady'. The
    // arithmetic needs a name that starts with a letter from a to z.
    std::string upper(entry.name);
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(valueNamed(table, upper), std::nullopt) << upper;
  }
  EXPECT_EQ(valueNamed(table, ""), std::nullopt);
}

TEST(NamedValues, EveryTableReadsBothWays) {
  expectBothWays(SCALE_FILTER_NAMES);
  expectBothWays(PICTURE_MODE_NAMES);
  expectBothWays(SPEAKER_RESPONSE_NAMES);
  expectBothWays(KEY_LAYOUT_NAMES);
  expectBothWays(SYMBOL_SET_NAMES);
}

TEST(NamedValues, ARefusalListsTheNames) {
  // The wording depends on the count: two names take neither and nor, three or four take none of.
  EXPECT_EQ(noneOfNames(PICTURE_MODE_NAMES), "neither 'steady' nor 'retrace'");
  EXPECT_EQ(noneOfNames(SCALE_FILTER_NAMES), "none of 'sharp', 'nearest' and 'linear'");
  EXPECT_EQ(noneOfNames(SYMBOL_SET_NAMES), "none of 'auto', 'sextant', 'quadrant' and 'half'");
}

}  // namespace
}  // namespace zept::host
