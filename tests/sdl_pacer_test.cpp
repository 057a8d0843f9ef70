#include "host/sdl/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zept::host::sdl {
namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t START = 1'000'000 * MS;  // an arbitrary monotonic clock reading

TEST(SdlPacer, SleepsOnlyWhenMoreThanAMillisecondAhead) {
  Pacer pacer;
  EXPECT_EQ(pacer.sleepUntil(0, START), 0u) << "the first call anchors";
  EXPECT_EQ(pacer.sleepUntil(1 * MS, START + MS / 5), 0u) << "0.8 ms ahead";
  EXPECT_EQ(pacer.sleepUntil(2 * MS, START + MS / 5), START + 2 * MS) << "1.8 ms ahead";
  EXPECT_EQ(pacer.sleepUntil(3 * MS, START + 2 * MS), 0u);
}

TEST(SdlPacer, CatchesUpShortLagsAndForgivesStalls) {
  Pacer pacer;
  pacer.sleepUntil(0, START);
  // 15 ms behind: the machine runs on without sleeping until it has caught up.
  EXPECT_EQ(pacer.sleepUntil(1 * MS, START + 16 * MS), 0u);
  EXPECT_EQ(pacer.forgivenNs(), 0u);
  EXPECT_EQ(pacer.sleepUntil(18 * MS, START + 16 * MS), START + 18 * MS) << "caught up";

  // A stall of half a second: the lag is forgiven, and the machine at once keeps the wall
  // clock's pace again instead of running half a second in a burst.
  EXPECT_EQ(pacer.sleepUntil(19 * MS, START + 519 * MS), 0u);
  EXPECT_EQ(pacer.forgivenNs(), 500 * MS);
  EXPECT_EQ(pacer.sleepUntil(21 * MS, START + 519 * MS), START + 521 * MS);
}

// Ten minutes of a machine whose steps take a third of their machine time on the CPU, with
// the wall clock jumping on by the sleeps the pacer asks for: machine time stays within a
// couple of milliseconds of the wall clock the whole way.
TEST(SdlPacer, StaysLockedToTheWallClockOverTenMinutes) {
  Pacer pacer;
  uint64_t wall = START;
  uint64_t machine = 0;
  int64_t worstLead = 0, worstLag = 0;
  const uint64_t end = 600'000 * MS;
  while (machine < end) {
    uint64_t wake = pacer.sleepUntil(machine, wall);
    if (wake != 0) wall = std::max(wall, wake) + 50'000;  // wakes 50 us late
    const int64_t lead = static_cast<int64_t>(machine) - static_cast<int64_t>(wall - START);
    worstLead = std::max(worstLead, lead);
    worstLag = std::max(worstLag, -lead);
    machine = Pacer::nextDeadline(machine);
    wall += MS / 3;
  }
  EXPECT_LE(worstLead, static_cast<int64_t>(2 * MS));
  EXPECT_LE(worstLag, static_cast<int64_t>(MS));
  EXPECT_EQ(pacer.forgivenNs(), 0u);
}

}  // namespace
}  // namespace zept::host::sdl
