// The recorder and the replayer around a scripted stand-in for a real host.
#include <gtest/gtest.h>

#include <vector>

#include "console/machine.h"
#include "host/recorder.h"
#include "host/replayer.h"
#include "host/script.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

using console::KeyEvent;

// A real host as the wrapped ones see it: deadlines every 1 ms, a clock of its own, live keys
// at chosen polls, and, like the SDL host, keys that arrive while input is being read.
class StandIn : public console::MachinePort {
 public:
  std::vector<std::pair<uint64_t, KeyEvent>> liveKeys;  // handed over at the first pump at/after
  KeyEvent keyDuringInput{0x3C, false, false, 0, 0};
  uint64_t endAtNs = UINT64_MAX;
  int advances = 0;

  console::TimeOfDay timeOfDay(uint64_t machineNs) override {
    return console::TimeOfDay{1, 2, 3, int(machineNs / 10'000'000 % 100)};
  }
  uint64_t advance(uint64_t machineNs) override {
    ++advances;
    return machineNs + 1'000'000;
  }
  void present(const console::DisplayMemory&, uint64_t) override {}
  bool pump(uint64_t machineNs, console::KeySink& keys, const console::DisplayMemory&) override {
    sink_ = &keys;
    while (!liveKeys.empty() && liveKeys.front().first <= machineNs) {
      keys.keyEvent(liveKeys.front().second);
      liveKeys.erase(liveKeys.begin());
    }
    return machineNs < endAtNs;
  }
  void attachSound(console::SoundTicker&) override {}
  bool inputIsConsole() override { return false; }
  bool outputIsConsole() override { return true; }
  int readInputByte() override {
    if (sink_) sink_->keyEvent(keyDuringInput);
    return 'y';
  }
  void writeOutput(std::string_view) override {}
  void writePrinter(std::string_view) override {}

 private:
  console::KeySink* sink_ = nullptr;
};

class Collect : public console::KeySink {
 public:
  std::vector<KeyEvent> keys;
  void keyEvent(const KeyEvent& event) override { keys.push_back(event); }
};

TEST(Recorder, EveryEventAtItsPollAndKeysFromOutsideAPollAtTheNext) {
  test::TempDir dir;
  const std::string path = dir.file("r.rec");
  StandIn real;
  real.liveKeys = {{5'000'000, KeyEvent{0x3F, false, false, 0, 0}}};
  real.endAtNs = 6'000'000;
  std::string error;
  RecordingHeader header;
  header.speedPercent = 200;
  auto recorder = Recorder::create(real, path, header, error);
  ASSERT_TRUE(recorder) << error;
  console::DisplayMemory memory;
  console::Machine machine(*recorder, memory);
  recorder->watch(machine);
  Collect console;

  EXPECT_TRUE(recorder->pump(machine.nowNs(), console, memory));
  EXPECT_TRUE(console.keys.empty());
  while (machine.nowNs() < 5'000'000) machine.waitOneSoundTick();
  const uint64_t first = machine.nowNs();
  EXPECT_TRUE(recorder->pump(first, console, memory));
  ASSERT_EQ(console.keys.size(), 1u);
  EXPECT_EQ(recorder->timeOfDay(first).hundredths, 0);
  EXPECT_EQ(recorder->readInputByte(), 'y');
  EXPECT_EQ(console.keys.size(), 1u) << "a key during the read waits for the next poll";
  machine.waitOneSoundTick();
  const uint64_t second = machine.nowNs();
  EXPECT_FALSE(recorder->pump(second, console, memory)) << "the real host's end";
  ASSERT_EQ(console.keys.size(), 2u);
  EXPECT_EQ(console.keys[1].scanCode, 0x3C);
  ASSERT_TRUE(recorder->finish(RunSummary{3, 4, 5}, second + 1, error)) << error;

  const std::string text = test::readFile(path).value_or("");
  const std::string at1 = "@" + formatMachineSeconds(first, true);
  const std::string at2 = "@" + formatMachineSeconds(second, true);
  EXPECT_EQ(text,
            "zept-recording 1 speed=200 speaker=filtered clock=01:02:03.00 input=redirected "
            "output=console\n" +
                at1 + " press F5 shift=00 char=00\n" + at1 + " clock 01:02:03.00\n" + at1 +
                " input 79\n" + at2 + " press F2 shift=00 char=00\n" + at2 + " end\n@" +
                formatMachineSeconds(second + 1, true) +
                " exit frames=3 picture=0000000000000004 sound=0000000000000005\n");
  RecordingParse parsed = parseRecording(text, path);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.recording.events.size(), 6u);
}

TEST(Replayer, RecordedKeysAtTheirPollsLiveKeysIgnoredDeadlinesAdded) {
  RecordingParse parsed = parseRecording(
      "zept-recording 1 speed=100 speaker=filtered clock=01:02:03.00 input=redirected "
      "output=console\n"
      "@0.002500000 press F5 shift=00 char=00\n"
      "@0.002500000 release F5 shift=00 char=00\n"
      "@0.003000000 clock 23:00:00.00\n"
      "@0.004000000 end\n"
      "@0.004000000 exit frames=0 picture=0000000000000000 sound=0000000000000000\n",
      "r.rec");
  ASSERT_EQ(parsed.error, "");
  StandIn real;
  real.liveKeys = {{1'000'000, KeyEvent{0x3B, false, false, 0, 0}}};
  Replayer replayer(real, parsed.recording);
  console::DisplayMemory memory;
  Collect console;
  EXPECT_FALSE(replayer.inputIsConsole()) << "the streams are the recording's";

  EXPECT_EQ(replayer.advance(2'000'000), 2'500'000u) << "the recorded poll is a deadline";
  EXPECT_EQ(replayer.advance(2'500'000), 3'500'000u) << "the real host's deadline";
  EXPECT_TRUE(replayer.pump(1'000'000, console, memory));
  EXPECT_TRUE(console.keys.empty()) << "live keys are ignored";
  EXPECT_TRUE(replayer.pump(2'500'000, console, memory));
  ASSERT_EQ(console.keys.size(), 2u);
  EXPECT_TRUE(console.keys[1].release);
  EXPECT_EQ(replayer.timeOfDay(3'000'000).hours, 23);
  EXPECT_FALSE(replayer.pump(4'000'000, console, memory)) << "the recorded end";
  std::string error;
  EXPECT_TRUE(replayer.finish(RunSummary{}, 4'000'000, error)) << error;

  // A poll past a recorded event that did not happen ends the run with the reason.
  Replayer late(real, parsed.recording);
  EXPECT_FALSE(late.pump(2'600'000, console, memory));
  EXPECT_FALSE(late.finish(RunSummary{}, 2'600'000, error));
  EXPECT_EQ(error,
            "replay of r.rec: the run left the recording at machine time 0.002600000 s: it "
            "polled after a key event at 0.002500000 s (line 2) had not happened");

  // A clock read at another time.
  Replayer early(real, parsed.recording);
  EXPECT_TRUE(early.pump(2'500'000, console, memory));
  EXPECT_EQ(early.timeOfDay(2'900'000).hours, 1) << "the real clock once off the recording";
  EXPECT_FALSE(early.pump(2'950'000, console, memory));
  EXPECT_FALSE(early.finish(RunSummary{}, 2'950'000, error));
  EXPECT_NE(error.find("at machine time 0.002900000 s: it read the clock where the recording "
                       "has a clock reading at 0.003000000 s (line 4)"),
            std::string::npos)
      << error;

  // The real host ending the run early is no failure.
  StandIn closing;
  closing.endAtNs = 1'000'000;
  Replayer closed(closing, parsed.recording);
  EXPECT_FALSE(closed.pump(1'500'000, console, memory));
  EXPECT_TRUE(closed.endedEarly());
  EXPECT_TRUE(closed.finish(RunSummary{}, 1'600'000, error));
}

}  // namespace
}  // namespace zept::host
