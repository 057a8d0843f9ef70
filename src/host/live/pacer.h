// Keeps machine time locked to the wall clock, by a policy of the front end's. The host is
// advanced every period of machine time; when machine time has run more than the policy's
// lead ahead of the wall clock, the front end waits until the wall clock has caught up. When
// the machine falls behind (a slow step, a stall of the whole process) it catches up by
// running without waiting, but by at most the policy's catch-up: a longer lag is forgiven by
// moving the anchor, so a stall is never followed by a burst of machine time. A front end that
// shares its thread with others (the page) also waits, if only for a moment, whenever it has
// run for the policy's longest run without one. Pure arithmetic on a monotonic clock in
// nanoseconds.
#pragma once

#include <cstdint>

namespace zept::host {

struct PacePolicy {
  uint64_t periodNs;      // how often the host is advanced (and the pacer asked)
  uint64_t maxLeadNs;     // ahead by more than this: wait
  uint64_t maxCatchUpNs;  // behind by more than this: the lag is forgiven
  uint64_t maxRunNs;      // the longest run without a wait; 0: no limit
  bool paced = true;      // false: never waits for the wall clock, only after the longest run
};

inline constexpr uint64_t PACE_MS = 1'000'000;
// The window and the terminal: their own thread, a millisecond's lead, 20 ms of catch-up.
inline constexpr PacePolicy WINDOW_PACE{PACE_MS, PACE_MS, 20 * PACE_MS, 0};
inline constexpr PacePolicy TERMINAL_PACE = WINDOW_PACE;
// The page shares the browser's thread: it gives it back at least every 8 ms, and catches up
// a quarter of a second (a page's timers are coarser than a thread's sleep).
inline constexpr PacePolicy PAGE_PACE{PACE_MS, PACE_MS, 250 * PACE_MS, 8 * PACE_MS};
// A timedemo in the page: as fast as it goes, giving the browser its thread back every 250 ms.
inline constexpr PacePolicy PAGE_TIMEDEMO_PACE{50 * PACE_MS, 0, 0, 250 * PACE_MS, false};

class Pacer {
 public:
  explicit Pacer(PacePolicy policy) : policy_(policy) {}

  // Machine time has reached machineNs at wall time wallNowNs. Returns the wall time to wait
  // until (wallNowNs itself: a wait that only lets others run), or 0 when the machine may go
  // on at once. The first call anchors machine time to the wall clock.
  uint64_t waitUntil(uint64_t machineNs, uint64_t wallNowNs);

  // The host's next deadline after machineNs.
  uint64_t nextDeadline(uint64_t machineNs) const { return machineNs + policy_.periodNs; }

  // The wait the last call asked for ended at wall time wallNowNs, which may be later than
  // planned (a page's short wait ends at the browser's next refresh): the longest run is
  // counted from there.
  void woke(uint64_t wallNowNs) { lastWaitNs_ = wallNowNs; }

  // Wall time given up after stalls, in total.
  uint64_t forgivenNs() const { return forgivenNs_; }

  const PacePolicy& policy() const { return policy_; }

 private:
  uint64_t wait(uint64_t untilNs) {
    lastWaitNs_ = untilNs;
    return untilNs;
  }

  PacePolicy policy_;
  bool anchored_ = false;
  uint64_t anchorWallNs_ = 0;  // wall time of machine time 0, moved on by forgiven stalls
  uint64_t forgivenNs_ = 0;
  uint64_t lastWaitNs_ = 0;  // wall time at which the last wait ended (as planned, until woke)
};

}  // namespace zept::host
