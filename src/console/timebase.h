// The machine's timebase: machine time in nanoseconds, the PC's timer clock that paces the
// sound, the sound tick and the vertical retrace, and the exact times of each tick and retrace.
#pragma once

#include <cstdint>
#include <numeric>

namespace zept::console {

inline constexpr uint64_t NS_PER_SECOND = 1'000'000'000;
// The PC's timer clock, which paces the sound: the sound tick comes once every 2048 of its
// cycles (1193180/2048 Hz, about 582.6 a second), and the tone generator divides it down to the
// tone's frequency.
inline constexpr uint64_t PIT_CLOCK_HZ = 1'193'180;
inline constexpr uint64_t PIT_CLOCKS_PER_SOUND_TICK = 2048;
inline constexpr int RETRACE_HZ = 70;
// The sound tick in nanoseconds, PIT_CLOCKS_PER_SOUND_TICK * 1e9 / PIT_CLOCK_HZ, as a reduced
// fraction (512e9 / 298295).
inline constexpr uint64_t SOUND_TICK_NS_NUM =
    PIT_CLOCKS_PER_SOUND_TICK * NS_PER_SECOND /
    std::gcd(PIT_CLOCKS_PER_SOUND_TICK * NS_PER_SECOND, PIT_CLOCK_HZ);
inline constexpr uint64_t SOUND_TICK_NS_DEN =
    PIT_CLOCK_HZ / std::gcd(PIT_CLOCKS_PER_SOUND_TICK * NS_PER_SECOND, PIT_CLOCK_HZ);

// Machine time of sound tick k, exact (floor), without overflow for any run length.
constexpr uint64_t soundTickTimeNs(uint64_t k) {
  return k / SOUND_TICK_NS_DEN * SOUND_TICK_NS_NUM +
         k % SOUND_TICK_NS_DEN * SOUND_TICK_NS_NUM / SOUND_TICK_NS_DEN;
}
// Number of sound ticks whose time is at or before t.
constexpr uint64_t soundTicksUpTo(uint64_t t) {
  // The largest k with soundTickTimeNs(k) <= t, counting tick 0 at time 0.
  uint64_t k = t / SOUND_TICK_NS_NUM * SOUND_TICK_NS_DEN +
               t % SOUND_TICK_NS_NUM * SOUND_TICK_NS_DEN / SOUND_TICK_NS_NUM;
  while (soundTickTimeNs(k + 1) <= t) ++k;
  while (k > 0 && soundTickTimeNs(k) > t) --k;
  return k + 1;
}
// Machine time of retrace k.
constexpr uint64_t retraceTimeNs(uint64_t k) {
  return k / RETRACE_HZ * NS_PER_SECOND + k % RETRACE_HZ * NS_PER_SECOND / RETRACE_HZ;
}

}  // namespace zept::console
