// Machine time: the retraces and the blink phase, the cost table at every speed, the host's
// deadlines and pumps, the passes of a wait, and the sound tick's times. The machine runs on a
// port of this test's own that only records what it is asked.
#include "console/machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zept::console {
namespace {

constexpr uint64_t NEVER = UINT64_MAX;

// A port that hands out the deadlines of its list, one per advance, and writes down every call
// of the machine's in one log: "advance@T", "present@T", "pump@T".
class RecordingPort : public MachinePort {
 public:
  std::vector<uint64_t> deadlines;
  std::vector<std::string> log;
  std::vector<bool> blinkAtPresent;  // the blink phase each retrace presented
  bool goOn = true;                  // what pump answers

  TimeOfDay timeOfDay(uint64_t) override { return {}; }
  uint64_t advance(uint64_t machineNs) override {
    log.push_back("advance@" + std::to_string(machineNs));
    return next_ < deadlines.size() ? deadlines[next_++] : NEVER;
  }
  void present(const DisplayMemory& memory, uint64_t machineNs) override {
    log.push_back("present@" + std::to_string(machineNs));
    blinkAtPresent.push_back(memory.blinkVisible);
  }
  bool pump(uint64_t machineNs, KeySink&, const DisplayMemory&) override {
    log.push_back("pump@" + std::to_string(machineNs));
    return goOn;
  }
  void attachSound(SoundTicker&) override {}
  bool inputIsConsole() override { return true; }
  bool outputIsConsole() override { return true; }
  int readInputByte() override { return -1; }
  void writeOutput(std::string_view) override {}
  void writePrinter(std::string_view) override {}

 private:
  size_t next_ = 0;
};

struct NoKeys : KeySink {
  void keyEvent(const KeyEvent&) override {}
};

std::vector<std::string> entries(std::initializer_list<std::pair<const char*, uint64_t>> list) {
  std::vector<std::string> out;
  for (const auto& [what, atNs] : list)
    out.push_back(std::string(what) + "@" + std::to_string(atNs));
  return out;
}

class MachineTest : public ::testing::Test {
 protected:
  RecordingPort port;
  DisplayMemory memory;
  NoKeys keys;
};

TEST_F(MachineTest, RetracesComeSeventyTimesASecondAtTheirOwnTimes) {
  Machine machine(port, memory);
  port.log.clear();
  machine.charge(Cost::MODE_SWITCH, 1000);  // one second in one charge
  ASSERT_EQ(machine.nowNs(), NS_PER_SECOND);
  EXPECT_EQ(machine.retraceCount(), 70u);
  ASSERT_EQ(port.log.size(), 70u);
  for (uint64_t k = 1; k <= 70; ++k) {
    EXPECT_EQ(port.log[k - 1], "present@" + std::to_string(retraceTimeNs(k))) << k;
  }
  EXPECT_EQ(retraceTimeNs(1), 14'285'714u);
  EXPECT_EQ(retraceTimeNs(2), 28'571'428u);
  EXPECT_EQ(retraceTimeNs(70), NS_PER_SECOND);
  // A year of retraces, exact to the nanosecond.
  EXPECT_EQ(retraceTimeNs(70ull * 86'400 * 365), NS_PER_SECOND * 86'400 * 365);
}

TEST_F(MachineTest, BlinkingTextTurnsEverySixteenRetraces) {
  Machine machine(port, memory);
  machine.charge(Cost::MODE_SWITCH, 1000);
  ASSERT_EQ(port.blinkAtPresent.size(), 70u);
  for (size_t k = 1; k <= 70; ++k) {
    EXPECT_EQ(port.blinkAtPresent[k - 1], (k / 16) % 2 == 0) << "retrace " << k;
  }
}

TEST_F(MachineTest, CostsAreDividedByTheSpeed) {
  struct Case {
    int speedPercent;
    uint64_t pixelNs, pollNs, pathPixelNs;
  };
  const Case cases[] = {
      {100, 5'700, 2'280, 150}, {10, 57'000, 22'800, 1'500},
      {1000, 570, 228, 15},     {5, 57'000, 22'800, 1'500},  // held to the slowest speed
      {5000, 570, 228, 15},                                  // and to the fastest
  };
  for (const Case& c : cases) {
    Machine machine(port, memory, c.speedPercent);
    machine.charge(Cost::PIXEL);
    EXPECT_EQ(machine.nowNs(), c.pixelNs) << c.speedPercent;
    machine.charge(Cost::PATH_PIXEL, 4);
    EXPECT_EQ(machine.nowNs(), c.pixelNs + 4 * c.pathPixelNs) << c.speedPercent;
    EXPECT_EQ(machine.pollGate().pollCostNs, c.pollNs) << c.speedPercent;
  }
}

TEST_F(MachineTest, TheHostIsAdvancedAtTheDeadlineItAskedForInTimeOrder) {
  // A deadline that does not lie ahead is taken as the next nanosecond.
  port.deadlines = {1'000, 5'000, 5'000, 20'000'000};
  Machine machine(port, memory);
  machine.charge(Cost::PIXEL);  // 5,700 ns: three deadlines passed in one charge
  EXPECT_EQ(port.log,
            entries({{"advance", 0}, {"advance", 1'000}, {"advance", 5'000}, {"advance", 5'001}}));
  port.log.clear();
  machine.charge(Cost::MODE_SWITCH, 30);  // past a retrace, the host's deadline, a retrace
  EXPECT_EQ(port.log, entries({{"present", retraceTimeNs(1)},
                               {"advance", 20'000'000},
                               {"present", retraceTimeNs(2)}}));
  EXPECT_EQ(port.log.size(), 3u);  // no pump without a service
}

TEST_F(MachineTest, ServicePumpsOnlyWhenAHostDeadlinePassed) {
  port.deadlines = {1'000'000};
  Machine machine(port, memory);
  port.log.clear();
  EXPECT_TRUE(machine.service(keys));  // the first service pumps
  EXPECT_EQ(port.log, entries({{"pump", 0}}));
  EXPECT_FALSE(machine.attention());
  machine.charge(Cost::PIXEL);
  EXPECT_FALSE(machine.attention());
  EXPECT_TRUE(machine.service(keys));
  EXPECT_EQ(port.log.size(), 1u);  // no deadline passed: no pump
  machine.charge(Cost::MODE_SWITCH);
  EXPECT_TRUE(machine.attention());
  EXPECT_TRUE(machine.service(keys));
  EXPECT_EQ(port.log, entries({{"pump", 0}, {"advance", 1'000'000}, {"pump", 1'005'700}}));
  EXPECT_FALSE(machine.attention());
  // A port that asks to end is pumped no more, and the machine says so from then on.
  port.goOn = false;
  machine.waitPass();
  EXPECT_FALSE(machine.service(keys));
  machine.waitPass();
  const size_t pumps = port.log.size();
  EXPECT_FALSE(machine.service(keys));
  EXPECT_EQ(port.log.size(), pumps);
}

TEST_F(MachineTest, AWaitPassRunsToTheNextSoundTickOrTheHostsEarlierDeadline) {
  port.deadlines = {5'000'000, NEVER};
  Machine machine(port, memory);
  machine.waitPass();
  EXPECT_EQ(machine.nowNs(), soundTickTimeNs(1));
  machine.waitPass();  // from a tick's own time to the next
  EXPECT_EQ(machine.nowNs(), soundTickTimeNs(2));
  machine.waitPass();  // the host's deadline comes before tick 3
  EXPECT_EQ(machine.nowNs(), 5'000'000u);
  machine.waitPass();
  EXPECT_EQ(machine.nowNs(), soundTickTimeNs(3));
  // Every pass leaves a pump due, deadline or not.
  port.log.clear();
  EXPECT_TRUE(machine.service(keys));
  EXPECT_EQ(port.log, entries({{"pump", soundTickTimeNs(3)}}));
}

TEST(SoundTicks, TimesAndCountsAtAndAroundTickBoundaries) {
  EXPECT_EQ(soundTickTimeNs(0), 0u);
  EXPECT_EQ(soundTickTimeNs(1), 1'716'421u);  // 2048 / 1193180 s, rounded down
  EXPECT_EQ(soundTickTimeNs(2), 3'432'843u);
  EXPECT_EQ(soundTickTimeNs(298'295), 512 * NS_PER_SECOND);  // exactly 512 s
  EXPECT_EQ(soundTicksUpTo(0), 1u);                          // tick 0 comes at time 0
  EXPECT_EQ(soundTicksUpTo(NS_PER_SECOND), 583u);            // 582.6 a second
  std::mt19937_64 random(11);
  std::vector<uint64_t> ticks = {1, 2, 582, 583, 298'294, 298'295, 298'296, 1ull << 32};
  for (int i = 0; i < 1000; ++i) ticks.push_back(random() % (1ull << 40));
  for (uint64_t k : ticks) {
    const uint64_t t = soundTickTimeNs(k);
    __extension__ using Wide = unsigned __int128;
    ASSERT_EQ(t, static_cast<uint64_t>(Wide{k} * PIT_CLOCKS_PER_SOUND_TICK * NS_PER_SECOND /
                                       PIT_CLOCK_HZ))
        << k;
    ASSERT_EQ(soundTicksUpTo(t - 1), k) << k;
    ASSERT_EQ(soundTicksUpTo(t), k + 1) << k;
    ASSERT_EQ(soundTicksUpTo(t + 1), k + 1) << k;
  }
}

}  // namespace
}  // namespace zept::console
