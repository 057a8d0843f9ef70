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

// The clock reading for a time of day: ((h*60+m)*60+s)*100+c, divided by 100, as a single.
float clockReading(int hours, int minutes, int seconds, int hundredths);

}  // namespace zept::console
