// Keeps machine time locked to the wall clock. The host is advanced about every millisecond
// of machine time; when machine time has run more than a millisecond ahead of the wall clock
// the host sleeps until the wall clock has caught up. When the machine falls behind (a slow
// step, a stall of the whole process) it catches up by running without sleeping, but by at
// most about 20 ms: a longer lag is forgiven by moving the anchor, so a stall is never
// followed by a burst of machine time. Pure arithmetic on a monotonic clock in nanoseconds.
#pragma once

#include <cstdint>

namespace zept::host::sdl {

class Pacer {
 public:
  static constexpr uint64_t HOST_PERIOD_NS = 1'000'000;    // how often the host is advanced
  static constexpr uint64_t MAX_LEAD_NS = 1'000'000;       // ahead by more than this: sleep
  static constexpr uint64_t MAX_CATCH_UP_NS = 20'000'000;  // behind by more: re-anchor

  // Machine time has reached machineNs at wall time wallNowNs. Returns the wall time to sleep
  // until, or 0 when the machine may go on at once. The first call anchors machine time to
  // the wall clock.
  uint64_t sleepUntil(uint64_t machineNs, uint64_t wallNowNs);

  // The host's next deadline after machineNs.
  static uint64_t nextDeadline(uint64_t machineNs) { return machineNs + HOST_PERIOD_NS; }

  // Wall time given up after stalls, in total.
  uint64_t forgivenNs() const { return forgivenNs_; }

 private:
  bool anchored_ = false;
  uint64_t anchorWallNs_ = 0;  // wall time of machine time 0, moved on by forgiven stalls
  uint64_t forgivenNs_ = 0;
};

}  // namespace zept::host::sdl
