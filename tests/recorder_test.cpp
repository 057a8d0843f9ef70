// Recording through the host core on a stand-in front end, and the replayer on its own.
#include <gtest/gtest.h>

#include <vector>

#include "console/machine.h"
#include "host/core/host_core.h"
#include "host/input/script.h"
#include "host/record/recorder.h"
#include "host/record/replayer.h"
#include "support/run_zept.h"
#include "support/test_host.h"

namespace zept::host {
namespace {

using console::KeyEvent;

// A front end as a person uses one: deadlines every 1 ms and live keys, handed over at the
// first pump at or after their times (its clock is the run's: the test sets it).
class StandIn : public FrontEnd {
 public:
  // Must be in order of time: only the front is looked at, so a key behind a later one would be
  // held up.
  std::vector<std::pair<uint64_t, KeyEvent>> liveKeys;
  uint64_t nowNs = 0;  // machine time, as the test moves it

  FrontEndTraits traits() const override { return {.pace = PacePolicy{1'000'000, 0, 0, 0, false}}; }
  // Hands over every key that is due, so several with one time arrive in the same pump. It returns
  // true throughout, which means that a pump returning false in the test below owes this to the
  // run's end and not to the front end.
  bool collectKeys(console::KeySink& keys, console::KeySink&) override {
    while (!liveKeys.empty() && liveKeys.front().first <= nowNs) {
      keys.keyEvent(liveKeys.front().second);
      liveKeys.erase(liveKeys.begin());
    }
    return true;
  }
};

// Redirected input whose one byte comes only after the front end was looked at once, as a
// pipe's writer takes its time.
class SlowInput : public test::TestStreams {
 public:
  // The one call lets the core look at the front end in the middle of a read. That is how a key
  // can turn up outside a pump.
  int readInputByte(const std::function<bool()>& keepWaiting) override {
    keepWaiting();
    return 'y';
  }
};

// Keeps the events of all pumps in order of arrival and never clears them, so the tests count
// totals.
class Collect : public console::KeySink {
 public:
  std::vector<KeyEvent> keys;
  void keyEvent(const KeyEvent& event) override { keys.push_back(event); }
};

// Follows one short run: an empty pump, a pump with F5, a clock reading, an input byte during
// which F2 arrives, and the pump that ends the run. The file must then show these in the order in
// which the console met them.
TEST(Recorder, EveryEventAtItsPumpAndKeysFromOutsideAPumpAtTheNext) {
  test::TempDir dir;
  const std::string path = dir.file("r.rec");
  StandIn frontEnd;
  frontEnd.liveKeys = {{5'000'000, KeyEvent{0x3F, false, false, 0, 0}}};
  SlowInput streams;
  streams.inputConsole = false;
  RunPlan plan;
  plan.options.speedPercent = 200;
  plan.options.recordPath = path;
  plan.options.clock = console::TimeOfDay{1, 2, 3, 0};
  // The pump that reaches 6 ms is the run's last.
  plan.options.maxMachineNs = 6'000'000;
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  console::DisplayMemory memory;
  console::Machine machine(core, memory);
  // The machine is built on the core, so the core can only be told of it afterwards.
  core.watch(machine, memory);
  Collect console;

  EXPECT_TRUE(core.pump(machine.nowNs(), console, memory));
  EXPECT_TRUE(console.keys.empty());
  while (machine.nowNs() < 5'000'000) machine.waitPass();
  const uint64_t first = frontEnd.nowNs = machine.nowNs();
  EXPECT_TRUE(core.pump(first, console, memory));
  ASSERT_EQ(console.keys.size(), 1u);
  // A few milliseconds after 01:02:03.00 do not yet fill a hundredth. The call matters for more
  // than its result: it puts the clock line into the recording.
  EXPECT_EQ(core.timeOfDay(first).hundredths, 0);
  // Time 0 makes the key due at once, so the look taken during the read below picks it up.
  frontEnd.liveKeys = {{0, KeyEvent{0x3C, false, false, 0, 0}}};
  EXPECT_EQ(core.readInputByte(), 'y');
  EXPECT_EQ(console.keys.size(), 1u) << "a key during the read waits for the next pump";
  machine.waitPass();
  const uint64_t second = frontEnd.nowNs = machine.nowNs();
  // The last pump still delivers the waiting key before it reports the end, or the recording would
  // lack a key that was pressed.
  EXPECT_FALSE(core.pump(second, console, memory)) << "the end of the run";
  ASSERT_EQ(console.keys.size(), 2u);
  EXPECT_EQ(console.keys[1].scanCode, 0x3C);
  // The summary returned here supplies the expected exit line, and the file is read only after
  // this call.
  const RunEnd end = core.finish(0);
  EXPECT_EQ(end.status, 0);

  const std::string text = test::readFile(path).value_or("");
  const std::string at1 = "@" + formatMachineSeconds(first, true);
  const std::string at2 = "@" + formatMachineSeconds(second, true);
  // F5, the clock reading and the byte share one time, so only the order of the lines tells which
  // came first. F2 carries the time of the pump that delivered it, not of the read during which it
  // came. The byte 'y' is written in hex, as 79.
  EXPECT_EQ(text,
            "zept-recording 2 speed=200 speaker=filtered clock=01:02:03.00 input=redirected "
            "output=console\n" +
                at1 + " press F5 shift=00 char=00\n" + at1 + " clock 01:02:03.00\n" + at1 +
                " input 79\n" + at2 + " press F2 shift=00 char=00\n" + at2 + " end\n@" +
                formatMachineSeconds(second, true) +
                " exit frames=" + std::to_string(end.summary.frames) +
                " picture=" + formatHash(end.summary.pictureHash) +
                " sound=" + formatHash(end.summary.soundHash) + "\n");
  RecordingParse parsed = parseRecording(text, path);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.recording.events.size(), 6u);
}

Recording recordingOf(const std::string& events) {
  RecordingParse parsed = parseRecording(
      "zept-recording 2 speed=100 speaker=filtered clock=01:02:03.00 input=redirected "
      "output=console\n" +
          events,
      "r.rec");
  EXPECT_EQ(parsed.error, "");
  return parsed.recording;
}

TEST(Replayer, RecordedKeysAtTheirPumpsAndTheirTimesAsDeadlines) {
  const Recording recording = recordingOf(
      "@0.002500000 press F5 shift=00 char=00\n"
      "@0.002500000 release F5 shift=00 char=00\n"
      "@0.003000000 clock 23:00:00.00\n"
      "@0.004000000 end\n"
      "@0.004000000 exit frames=0 picture=0000000000000000 sound=0000000000000000\n");
  Collect console;
  Replayer replayer(recording);
  EXPECT_FALSE(replayer.header().inputIsConsole) << "the streams are the recording's";
  EXPECT_EQ(replayer.nextDeadline(2'000'000), 2'500'000u) << "the recorded pump is a deadline";
  // The clock reading at 3 ms is passed over: it is no pump, so the run need not stop there.
  EXPECT_EQ(replayer.nextDeadline(2'500'000), 4'000'000u) << "then the recorded end";
  EXPECT_TRUE(replayer.pump(1'000'000, console));
  EXPECT_TRUE(console.keys.empty());
  EXPECT_TRUE(replayer.pump(2'500'000, console));
  // Both keys at 2.5 ms come from one pump.
  ASSERT_EQ(console.keys.size(), 2u);
  EXPECT_TRUE(console.keys[1].release);
  // The reading is given because the run asks at exactly the recorded 3 ms.
  EXPECT_EQ(replayer.clock(3'000'000)->hours, 23);
  EXPECT_FALSE(replayer.pump(4'000'000, console)) << "the recorded end";
  std::string error;
  // The empty summary matches the zeros of the recorded exit line, and the time matches too.
  EXPECT_TRUE(replayer.finish(RunSummary{}, 4'000'000, error)) << error;

  // A pump past a recorded event that did not happen ends the run with the reason.
  Replayer late(recording);
  // The pump only says that the run must stop. The reason is kept until finish asks for it.
  EXPECT_FALSE(late.pump(2'600'000, console));
  EXPECT_FALSE(late.finish(RunSummary{}, 2'600'000, error));
  EXPECT_EQ(error,
            "replay of r.rec: the run left the recording at machine time 0.002600000 s: it "
            "polled after a key event at 0.002500000 s (line 2) had not happened");

  // A clock read at another time.
  Replayer early(recording);
  EXPECT_TRUE(early.pump(2'500'000, console));
  EXPECT_FALSE(early.clock(2'900'000)) << "no reading from a recording the run has left";
  // A pump at 2.95 ms would be harmless by itself, with no recorded pump due before 4 ms. It fails
  // because the run had already left the recording at the clock reading. The error below
  // accordingly names 2.9 ms, the first departure.
  EXPECT_FALSE(early.pump(2'950'000, console));
  EXPECT_FALSE(early.finish(RunSummary{}, 2'950'000, error));
  EXPECT_NE(error.find("at machine time 0.002900000 s: it read the clock where the recording "
                       "has a clock reading at 0.003000000 s (line 4)"),
            std::string::npos)
      << error;

  // A run ended from outside first is no failure.
  Replayer closed(recording);
  closed.endedElsewhere();
  // Neither the unplayed events nor the early time of 1.6 ms counts against such a run.
  EXPECT_TRUE(closed.finish(RunSummary{}, 1'600'000, error)) << error;
}

TEST(Replayer, ARecordingOfAnEarlierVersionThatGoesOtherwiseSaysWhatWasMendedSince) {
  const std::string events =
      "@0.002500000 press F5 shift=00 char=00\n"
      "@0.004000000 exit frames=0 picture=0000000000000000 sound=0000000000000000\n";
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    RecordingParse parsed = parseRecording(
        "zept-recording " + std::to_string(version) +
            " speed=100 speaker=filtered clock=01:02:03.00 input=console output=console\n" + events,
        "r.rec");
    ASSERT_EQ(parsed.error, "");
    Collect console;
    std::string error;
    Replayer kept(parsed.recording);
    // A run that keeps to the recording succeeds under either version: age alone is no failure.
    EXPECT_TRUE(kept.pump(2'500'000, console));
    EXPECT_TRUE(kept.finish(RunSummary{}, 4'000'000, error)) << error;

    Replayer left(parsed.recording);
    EXPECT_FALSE(left.pump(2'600'000, console));
    EXPECT_FALSE(left.finish(RunSummary{}, 2'600'000, error));
    const std::string note =
        "; this recording was made by an earlier version (1), and zept has since mended the "
        "restart inside a move key's handler and the first sound tick at high speed";
    // The note must be there for version 1 and absent for version 2, whose message is otherwise
    // the same.
    EXPECT_EQ(error.find(note) != std::string::npos, version == 1) << error;
    // Found at position 0: the note comes after the usual reason and does not replace it.
    EXPECT_EQ(error.find("replay of r.rec: the run left the recording at machine time "
                         "0.002600000 s: it polled after a key event"),
              0u)
        << error;
  }
}

TEST(Replayer, ADifferentEndIsAFailure) {
  const Recording recording =
      recordingOf("@1.000000000 exit frames=70 picture=0000000000000001 sound=0000000000000002\n");
  std::string error;
  // Each call gets a fresh replayer, so no earlier failure can carry over into the next check.
  EXPECT_TRUE(Replayer(recording).finish(RunSummary{70, 1, 2}, 1'000'000'000, error)) << error;
  EXPECT_FALSE(Replayer(recording).finish(RunSummary{70, 1, 3}, 1'000'000'000, error));
  EXPECT_NE(error.find("the run ended with frames=70 picture=0000000000000001 "
                       "sound=0000000000000003 and the recorded run with"),
            std::string::npos)
      << error;
  // The summary agrees here, so the time of the end is compared on its own account.
  EXPECT_FALSE(Replayer(recording).finish(RunSummary{70, 1, 2}, 999'000'000, error));
  EXPECT_NE(error.find("the run ended here and the recorded run at 1.000000000 s"),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace zept::host
