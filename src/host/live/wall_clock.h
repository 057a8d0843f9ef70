// The wall clock, for the front ends that show the game to a person: a monotonic clock in
// nanoseconds, the local time of day, and a sleep until a monotonic time that a stop signal
// cuts short.
#pragma once

#include <cstdint>

#include "console/machine_port.h"

namespace zept::host {

uint64_t monotonicNs();

// The local time of day now (a leap second reads as :59).
console::TimeOfDay localTimeOfDay();

// Sleeps until the monotonic clock reads wakeNs, or until a stop signal arrives.
void sleepUntilMonotonicNs(uint64_t wakeNs);

}  // namespace zept::host
