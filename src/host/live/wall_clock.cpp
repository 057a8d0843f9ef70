/*
 * Reads the system's clocks and sleeps. Readings and sleeps share the monotonic clock, so a wake
 * time can be worked out from a reading and isn't moved when the system's time is set.
 */
#include "host/live/wall_clock.h"

#include <cerrno>
#include <ctime>

#include "console/timebase.h"
#include "host/core/stop_signals.h"

namespace zept::host {

using console::NS_PER_SECOND;

uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * NS_PER_SECOND + static_cast<uint64_t>(ts.tv_nsec);
}

console::TimeOfDay localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  console::TimeOfDay t;
  t.hours = local.tm_hour;
  t.minutes = local.tm_min;
  t.seconds = local.tm_sec < 60 ? local.tm_sec : 59;  // a leap second
  // Rounded down: 999,999,999 ns gives 99, never 100.
  t.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return t;
}

// The deadline is absolute, so sleeping again after a signal doesn't lengthen the wait.
void sleepUntilMonotonicNs(uint64_t wakeNs) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(wakeNs / NS_PER_SECOND);
  ts.tv_nsec = static_cast<long>(wakeNs % NS_PER_SECOND);
  // A signal cuts the sleep short; the next pump then ends the program.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR &&
         !StopSignals::raised()) {
  }
}

}  // namespace zept::host
