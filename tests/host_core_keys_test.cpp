// The host core's live keys: a front end's key events through the key bindings, and held keys
// repeated from machine time, each at a pump of its own and into the recording.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_system.h"
#include "console/scan_codes.h"
#include "console/timebase.h"
#include "host/core/host_core.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

constexpr uint64_t MS = 1'000'000;
using console::KeyEvent;
namespace scan = console::scan;

// Hands over the keyboard's and the pad's events once machine time has reached theirs (as a
// person's come in while the machine runs; it learns machine time at its pace points, every
// millisecond, where it never waits); remembers the status it was told.
class LiveFrontEnd final : public FrontEnd {
 public:
  std::deque<std::pair<uint64_t, KeyEvent>> keys, pad;  // by time
  std::vector<RunStatus> statuses;
  FrontEndTraits traits() const override { return {.pace = PacePolicy{MS, 0, 0, 0, false}}; }
  bool waitUntil(uint64_t, uint64_t machineNs) override {
    nowNs_ = machineNs;
    return true;
  }
  bool collectKeys(console::KeySink& sink, console::KeySink& padSink) override {
    take(pad, padSink);
    return take(keys, sink);
  }
  void statusChanged(const RunStatus& status) override { statuses.push_back(status); }

 private:
  bool take(std::deque<std::pair<uint64_t, KeyEvent>>& queue, console::KeySink& sink) {
    while (!queue.empty() && queue.front().first <= nowNs_) {
      sink.keyEvent(queue.front().second);
      queue.pop_front();
    }
    return true;
  }
  uint64_t nowNs_ = 0;
};

struct Delivered : console::KeySink {
  uint64_t nowNs = 0;
  std::vector<std::string> list;  // "MS +3F" for a press, "MS -3F" for a release
  void keyEvent(const KeyEvent& e) override {
    char text[32];
    std::snprintf(text, sizeof text, "%llu %c%02X", static_cast<unsigned long long>(nowNs / MS),
                  e.release ? '-' : '+', e.scanCode);
    list.emplace_back(text);
  }
};

constexpr KeyEvent RIGHT{scan::RIGHT, true, false, 0, 0};
constexpr KeyEvent RIGHT_UP{scan::RIGHT, true, true, 0, 0};
constexpr KeyEvent F5{scan::F5, false, false, 0, 0};
constexpr KeyEvent F5_UP{scan::F5, false, true, 0, 0};

// Pumps at every deadline the core asks for, up to endNs; pump number i hands over the front
// end's i-th entries.
void runCore(HostCore& core, uint64_t endNs, Delivered& out) {
  console::DisplayMemory memory;
  uint64_t now = 0;
  while (now <= endNs) {
    out.nowNs = now;
    core.pump(now, out, memory);
    now = core.advance(now);
  }
}

Options options(std::string_view extra) {
  Options o;
  o.mode = RunMode::HEADLESS;
  o.keys = KeyLayout::ARROWS;
  if (extra == "repeat") {
    o.repeatDelayMs = 200;
    o.repeatRate = 20;
  }
  return o;
}

// The events without their times.
std::vector<std::string> keysOnly(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& entry : list) out.push_back(entry.substr(entry.find(' ') + 1));
  return out;
}

TEST(HostCoreKeys, BoundKeysWithTheDesktopsRepeatWhenNoneIsSet) {
  LiveFrontEnd frontEnd;
  StandardStreams streams;
  RunPlan plan;
  plan.options = options("");
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  frontEnd.keys = {{0, RIGHT}, {500 * MS, RIGHT}, {600 * MS, RIGHT_UP}};
  Delivered out;
  runCore(core, 1000 * MS, out);
  EXPECT_EQ(keysOnly(out.list), (std::vector<std::string>{"+3F", "+3F", "-3F"}));
}

TEST(HostCoreKeys, HeldKeysRepeatAtTheirOwnPaceAndGoIntoTheRecording) {
  zept::test::TempDir dir;
  LiveFrontEnd frontEnd;
  StandardStreams streams;
  RunPlan plan;
  plan.options = options("repeat");
  plan.options.recordPath = dir.file("run.rec");
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  ASSERT_FALSE(frontEnd.statuses.empty());
  EXPECT_TRUE(frontEnd.statuses.back().recording);
  // Right held, with the desktop's repeat at 100 ms (dropped), released at 320 ms.
  frontEnd.keys = {{0, RIGHT}, {100 * MS, RIGHT}, {320 * MS, RIGHT_UP}};
  Delivered out;
  runCore(core, 1000 * MS, out);
  // The repeats come at their very times; the release at the first pump after it came.
  ASSERT_EQ(out.list.size(), 5u);
  out.list.back().replace(0, 3, "3xx");
  EXPECT_EQ(out.list,
            (std::vector<std::string>{"0 +3F", "200 +3F", "250 +3F", "300 +3F", "3xx -3F"}));
  core.finish(0);
  const std::string recording = zept::test::readFile(dir.file("run.rec")).value_or("");
  EXPECT_NE(recording.find("@0.200000000 press F5"), std::string::npos) << recording;
  EXPECT_NE(recording.find("@0.250000000 press F5"), std::string::npos) << recording;
}

TEST(HostCoreKeys, APadsHeldKeyRepeatsAndIsNotBound) {
  LiveFrontEnd frontEnd;
  StandardStreams streams;
  RunPlan plan;
  plan.options = options("");
  plan.options.bindings.bind("F5", "F6");  // the keyboard's F5 only
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  frontEnd.pad = {{0, F5}, {270 * MS, F5_UP}};
  Delivered out;
  runCore(core, 1000 * MS, out);
  // The default pace: 200 ms, then 20 a second.
  ASSERT_EQ(out.list.size(), 4u);
  out.list.back().replace(0, 3, "2xx");
  EXPECT_EQ(out.list, (std::vector<std::string>{"0 +3F", "200 +3F", "250 +3F", "2xx -3F"}));
}

TEST(HostCoreKeys, AReplaysProgressReachesTheStatusInWholeSeconds) {
  RecordingParse parsed = parseRecording(
      "zept-recording 1 speed=100 speaker=filtered clock=12:00:00.00 input=console "
      "output=console\n"
      "@2.500000000 end\n"
      "@2.500000000 exit frames=175 picture=0000000000000000 sound=0000000000000000\n",
      "r.rec");
  ASSERT_EQ(parsed.error, "");
  LiveFrontEnd frontEnd;
  StandardStreams streams;
  RunPlan plan;
  plan.options = options("");
  plan.replay = std::move(parsed.recording);
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  Delivered out;
  runCore(core, 2400 * MS, out);
  // One change a second, however many pumps come in between.
  ASSERT_EQ(frontEnd.statuses.size(), 3u);
  for (size_t i = 0; i < frontEnd.statuses.size(); ++i) {
    const RunStatus& status = frontEnd.statuses[i];
    EXPECT_TRUE(status.replaying);
    EXPECT_FALSE(status.recording);
    EXPECT_EQ(status.replayLengthNs, 2500 * MS);
    EXPECT_EQ(status.replayNs, i * console::NS_PER_SECOND);
  }
}

TEST(HostCoreKeys, ThePauseReachesTheStatusAndTheTitleSaysWhatTheRunDoes) {
  LiveFrontEnd frontEnd;
  StandardStreams streams;
  HostCore core(RunPlan{}, frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  frontEnd.keys = {{10 * MS, KeyEvent{scan::CTRL, false, false, console::CTRL, 0}},
                   {10 * MS, KeyEvent{scan::NUM_LOCK, false, false, console::CTRL, 0}},
                   {10 * MS, KeyEvent{scan::NUM_LOCK, false, true, console::CTRL, 0}},
                   {10 * MS, KeyEvent{scan::CTRL, false, true, 0, 0}},
                   {80 * MS, KeyEvent{scan::SPACE, false, false, 0, ' '}}};
  console::Console console(core);
  while (console.machine.nowNs() < 200 * MS) console::pollEvents();
  ASSERT_EQ(frontEnd.statuses.size(), 3u);
  EXPECT_FALSE(frontEnd.statuses[0].paused || frontEnd.statuses[0].recording);
  EXPECT_TRUE(frontEnd.statuses[1].paused);
  EXPECT_FALSE(frontEnd.statuses[2].paused);

  RunStatus replay;
  replay.replaying = true;
  replay.replayNs = 83 * console::NS_PER_SECOND;
  replay.replayLengthNs = 296'500 * MS;
  EXPECT_EQ(statusTitle(replay), "zept \u2014 replay 1:23 / 4:56");
  replay.paused = true;
  replay.replayLengthNs = 3725 * console::NS_PER_SECOND;
  EXPECT_EQ(statusTitle(replay), "zept \u2014 replay 1:23 / 1:02:05 \u2014 paused");
  EXPECT_EQ(statusTitle(RunStatus{}), "zept");
  RunStatus recording;
  recording.recording = true;
  EXPECT_EQ(statusTitle(recording), "zept \u2014 recording");
}

}  // namespace
}  // namespace zept::host
