// The clock reading and the pseudo-random generator.
#pragma once

#include <cstdint>

namespace zept::console {

class Console;

inline constexpr uint32_t RANDOM_START_STATE = 0x050000;

struct RandomState {
  uint32_t s = RANDOM_START_STATE;  // 24 bits
};

class ClockRandom {
 public:
  explicit ClockRandom(Console& console);

  float secondsSinceMidnight();
  void reseedRandom(double x);
  float nextRandom();

  RandomState& state() { return random_; }

 private:
  Console& console_;
  RandomState random_;
};

// x rounded to the nearest whole number, halves to even, for |x| below 2^51 (and x itself
// beyond, where every double is whole already). Adding and taking away 1.5 * 2^52 leaves the
// rounding to the addition, which rounds to nearest, ties to even.
inline double roundHalfEven(double x) {
  constexpr double SHIFT = 6755399441055744.0;  // 1.5 * 2^52
  if (!(x > -2251799813685248.0 && x < 2251799813685248.0)) return x;
  return x >= 0 ? (x + SHIFT) - SHIFT : (x - SHIFT) + SHIFT;
}

// The clock reading for a time of day: ((h*60+m)*60+s)*100+c, divided by 100, as a single.
float clockReading(int hours, int minutes, int seconds, int hundredths);

}  // namespace zept::console
