#include "console/clock_random.h"

#include <cmath>
#include <cstring>

#include "console/console.h"
#include "console/console_system.h"
#include "console/errors.h"
#include "console/number_model.h"

namespace zept::console {

namespace {
constexpr uint32_t RANDOM_MULTIPLIER = 0xFD43FD;
constexpr uint32_t RANDOM_INCREMENT = 0xC39EC3;
constexpr uint32_t RANDOM_MASK = 0xFFFFFF;
}  // namespace

float clockReading(int hours, int minutes, int seconds, int hundredths) {
  long hundredthsSinceMidnight = ((hours * 60L + minutes) * 60L + seconds) * 100L + hundredths;
  // The quotient is formed in double and then rounded once to the nearest single: the double
  // holds hundredths/100 to within half an ulp of 2^-53, far below the single's spacing, and a
  // quotient of whole hundredths never lies exactly halfway between two singles.
  return static_cast<float>(static_cast<double>(hundredthsSinceMidnight) / 100.0);
}

ClockRandom::ClockRandom(Console& console) : console_(console) {}

float ClockRandom::secondsSinceMidnight() {
  console_.machine.charge(Cost::NUMBER);
  TimeOfDay t = console_.port.timeOfDay(console_.machine.nowNs());
  return clockReading(t.hours, t.minutes, t.seconds, t.hundredths);
}

void ClockRandom::reseedRandom(double x) {
  console_.machine.charge(Cost::NUMBER);
  uint64_t bits;  // the double's bit pattern (std::memcpy: not every library has bit_cast)
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  uint32_t hi = static_cast<uint32_t>(bits >> 48) & 0xFFFF;
  uint32_t mid = static_cast<uint32_t>(bits >> 32) & 0xFFFF;
  random_.s = ((hi ^ mid) << 8) | (random_.s & 0xFF);
}

float ClockRandom::nextRandom() {
  console_.machine.charge(Cost::NUMBER);
  random_.s = (random_.s * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_MASK;
  return static_cast<float>(random_.s) / 16777216.0f;
}

Working floor(Working x) {
  return std::floor(x);
}

int16_t roundToInt16(Working x, Where where) {
  std::optional<int16_t> r = roundHalfEven<int16_t>(x);
  if (!r) raiseError(ERROR_OVERFLOW, where);
  return *r;
}

Comparison compareNumbers(Working a, Working b) {
  if (a < b) return Comparison::LESS;
  if (a > b) return Comparison::GREATER;
  return Comparison::EQUAL;
}

}  // namespace zept::console
