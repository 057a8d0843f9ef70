#include "host/live/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zept::host {
namespace {

constexpr uint64_t MS = PACE_MS;
constexpr uint64_t START = 1'000'000 * MS;  // an arbitrary monotonic clock reading

// Each paced policy: no wait within its lead, a wait until machine time is due beyond it.
TEST(Pacer, WaitsOnlyWhenMoreThanTheLeadAhead) {
  for (const PacePolicy& policy : {WINDOW_PACE, TERMINAL_PACE, PAGE_PACE}) {
    Pacer pacer(policy);
    EXPECT_EQ(pacer.waitUntil(0, START), 0u) << "the first call anchors";
    EXPECT_EQ(pacer.waitUntil(1 * MS, START + MS / 5), 0u) << "0.8 ms ahead";
    EXPECT_EQ(pacer.waitUntil(2 * MS, START + MS / 5), START + 2 * MS) << "1.8 ms ahead";
    EXPECT_EQ(pacer.waitUntil(3 * MS, START + 2 * MS), 0u);
    EXPECT_EQ(pacer.nextDeadline(3 * MS), 4 * MS);
  }
}

// A lag within the policy's catch-up is run off without waiting; a longer stall is forgiven,
// and the machine at once keeps the wall clock's pace again instead of running the stall off in
// a burst. The window catches up 20 ms, the page a quarter of a second.
TEST(Pacer, CatchesUpShortLagsAndForgivesStalls) {
  struct Case {
    PacePolicy policy;
    uint64_t lagNs;    // caught up
    uint64_t stallNs;  // forgiven
  };
  for (const Case& c :
       {Case{WINDOW_PACE, 15 * MS, 500 * MS}, Case{PAGE_PACE, 200 * MS, 500 * MS}}) {
    Pacer pacer(c.policy);
    pacer.waitUntil(0, START);
    uint64_t wall = START + MS + c.lagNs;
    // Behind by the lag: the machine runs on without a wait for the clock (the page may still
    // give its thread back for a moment: a wait until now).
    const uint64_t behind = pacer.waitUntil(1 * MS, wall);
    EXPECT_TRUE(behind == 0 || behind == wall) << behind;
    EXPECT_EQ(pacer.forgivenNs(), 0u);
    EXPECT_EQ(pacer.waitUntil(c.lagNs + 3 * MS, wall), START + c.lagNs + 3 * MS) << "caught up";

    wall = START + c.lagNs + 3 * MS + c.stallNs;
    const uint64_t stalled = pacer.waitUntil(c.lagNs + 4 * MS, wall);
    EXPECT_TRUE(stalled == 0 || stalled == wall) << stalled;
    EXPECT_EQ(pacer.forgivenNs(), c.stallNs - MS);
    EXPECT_EQ(pacer.waitUntil(c.lagNs + 6 * MS, wall), wall + 2 * MS);
  }
}

// The page gives the browser its thread back at least every 8 ms of wall time, even while the
// machine is behind and would run on; the window waits for the clock alone.
TEST(Pacer, ThePageGivesItsThreadBackAfterItsLongestRun) {
  struct Case {
    PacePolicy policy;
    uint64_t lagNs;  // within the policy's catch-up
    int waits;       // in 25 ms of wall time after the stall
  };
  for (const Case& c : {Case{PAGE_PACE, 240 * MS, 4}, Case{WINDOW_PACE, 19 * MS, 0}}) {
    Pacer pacer(c.policy);
    pacer.waitUntil(0, START);
    // A stall of the lag, then each millisecond of machine time taking 0.1 ms to run: the page
    // stays behind for 25 ms of wall time, and lets the browser in at once (it has not since
    // the stall began), then after 8, 16 and 24 ms.
    uint64_t machine = 0, wall = START + c.lagNs, lastWait = START;
    int waits = 0;
    for (int i = 0; i < 250; ++i) {
      machine += MS;
      wall += MS / 10;
      if (machine + MS > wall - START) break;  // caught up
      if (const uint64_t until = pacer.waitUntil(machine, wall); until != 0) {
        EXPECT_EQ(until, wall) << "a wait that only lets the browser in";
        EXPECT_GE(wall - lastWait, 8 * MS);
        lastWait = wall;
        ++waits;
      }
    }
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(pacer.forgivenNs(), 0u);
  }
}

// A timedemo in the page never waits for the clock, however far ahead machine time is, but
// gives the browser its thread back every 250 ms; its host is advanced every 50 ms.
TEST(Pacer, TheTimedemoRunsAheadAndYieldsEveryQuarterSecond) {
  Pacer pacer(PAGE_TIMEDEMO_PACE);
  pacer.waitUntil(0, START);
  uint64_t machine = 0, wall = START;
  int waits = 0;
  while (wall < START + 1000 * MS) {
    machine = pacer.nextDeadline(machine);
    wall += MS;  // 50 ms of machine time in 1 ms
    if (const uint64_t until = pacer.waitUntil(machine, wall); until != 0) {
      EXPECT_EQ(until, wall);
      ++waits;
    }
  }
  EXPECT_EQ(machine, 1000 * 50 * MS);
  EXPECT_EQ(waits, 4);
  EXPECT_EQ(pacer.forgivenNs(), 0u);
}

// A wait may end later than planned (a page's short sleep ends at the browser's next refresh).
// The longest run is counted from the actual wake: the machine, behind after a late wake, runs
// its 8 ms before it lets the browser in again, not a moment after the wake.
TEST(Pacer, CountsTheLongestRunFromTheActualWake) {
  Pacer pacer(PAGE_PACE);
  pacer.waitUntil(0, START);
  EXPECT_EQ(pacer.waitUntil(2 * MS, START), START + 2 * MS);
  uint64_t wall = START + 15 * MS;  // woken at the refresh, 13 ms late
  pacer.woke(wall);
  uint64_t machine = 2 * MS;
  while (machine + MS < wall - START) {  // behind: runs on, a millisecond in 0.9 ms
    machine += MS;
    wall += 9 * MS / 10;
    if (const uint64_t until = pacer.waitUntil(machine, wall); until != 0) {
      EXPECT_EQ(until, wall);
      EXPECT_GE(wall, START + 23 * MS) << "8 ms after the wake";
      return;
    }
  }
  ADD_FAILURE() << "caught up without letting the browser in";
}

// Ten minutes of a machine whose steps take a third of their machine time on the CPU, with
// the wall clock jumping on by the waits the pacer asks for: under each paced policy machine
// time stays within a couple of milliseconds of the wall clock the whole way.
TEST(Pacer, StaysLockedToTheWallClockOverTenMinutes) {
  for (const PacePolicy& policy : {WINDOW_PACE, PAGE_PACE}) {
    Pacer pacer(policy);
    uint64_t wall = START;
    uint64_t machine = 0;
    int64_t worstLead = 0, worstLag = 0;
    const uint64_t end = 600'000 * MS;
    while (machine < end) {
      const uint64_t wake = pacer.waitUntil(machine, wall);
      if (wake != 0) wall = std::max(wall, wake) + 50'000;  // wakes 50 us late
      const int64_t lead = static_cast<int64_t>(machine) - static_cast<int64_t>(wall - START);
      worstLead = std::max(worstLead, lead);
      worstLag = std::max(worstLag, -lead);
      machine = pacer.nextDeadline(machine);
      wall += MS / 3;
    }
    EXPECT_LE(worstLead, static_cast<int64_t>(2 * MS));
    EXPECT_LE(worstLag, static_cast<int64_t>(MS));
    EXPECT_EQ(pacer.forgivenNs(), 0u);
  }
}

}  // namespace
}  // namespace zept::host
