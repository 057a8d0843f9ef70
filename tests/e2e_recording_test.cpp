// End-to-end runs of --record, --replay and --timedemo in the headless program: a replay is
// the identical game (the same dumps, pictures and WAV), a damaged recording is refused before
// the run, and a replay that leaves its recording fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "support/run_zept.h"

namespace zept::test {
namespace {

// Play starts, the paddle moves both ways, the play-again prompt is answered, and F2 ends.
constexpr const char* PLAY_SCRIPT =
    "12.5 tap Space\n"
    "+0.4 press F5\n"
    "+0.3 release F5\n"
    "+0.2 tap F4\n"
    "+0.5 shot play.txt\n"
    "+0.0 shot play.png\n"
    "+0.2 tap F1\n"
    "+0.5 type \"y\\n\"\n"
    "+1.5 shot again.txt\n"
    "+0.2 tap F2\n";

std::string lastLine(const std::string& text) {
  std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
  return trimmed.substr(trimmed.rfind('\n') + 1);
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// frames, picture and sound of a recording's exit line, as the timedemo line writes them.
std::string exitFigures(const std::string& recording) {
  std::smatch m;
  std::string exit = lastLine(recording);
  if (!std::regex_search(exit, m, std::regex("exit frames=(\\d+) picture=(\\w+) sound=(\\w+)"))) {
    return "no exit line: " + exit;
  }
  return m[1].str() + " " + m[2].str() + " " + m[3].str();
}

std::string timedemoFigures(const std::string& out) {
  std::smatch m;
  if (!std::regex_match(out, m,
                        std::regex("frames (\\d+) machine [0-9.]+ s wall [0-9.]+ s ratio "
                                   "[0-9.]+ picture (\\w{16}) sound (\\w{16})\n"))) {
    return "not a timedemo line: " + out;
  }
  return m[1].str() + " " + m[2].str() + " " + m[3].str();
}

TEST(ZeptRecording, AReplayIsTheIdenticalGameAndTimedemoReportsItsFigures) {
  ZeptRun recorded = runScript(PLAY_SCRIPT, {"--record", "game.rec", "--wav", "out.wav"});
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string recording = recorded.read("game.rec");
  EXPECT_EQ(recording.rfind("zept-recording 2 speed=100 speaker=filtered clock=12:00:00.00 "
                            "input=console output=redirected\n",
                            0),
            0u)
      << recording;
  EXPECT_NE(recording.find(" press F5 shift=00 char=00\n"), std::string::npos);
  EXPECT_NE(recording.find(" press y shift=00 char=79\n"), std::string::npos);
  EXPECT_NE(recording.find(" clock 12:00:1"), std::string::npos);

  // The replay takes the same shots with the same script, whose keys it ignores; a second one
  // has no script at all (no deadlines of its own) and writes the same sound.
  RunOptions replay;
  replay.script = PLAY_SCRIPT;
  replay.arguments = {"--replay", recorded.file("game.rec"), "--wav", "out.wav"};
  ZeptRun replayed = runZept(replay);
  ASSERT_EQ(replayed.exitStatus, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  for (const char* file : {"play.txt", "play.png", "again.txt", "out.wav"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(recorded.read(file).empty());
    EXPECT_TRUE(recorded.read(file) == replayed.read(file));
  }
  ZeptRun bare = runArguments({"--replay", recorded.file("game.rec"), "--wav", "out.wav"});
  EXPECT_EQ(bare.exitStatus, 0) << bare.err;
  EXPECT_TRUE(recorded.read("out.wav") == bare.read("out.wav"));

  ZeptRun timedemo = runArguments({"--timedemo", recorded.file("game.rec")}, false);
  EXPECT_EQ(timedemo.exitStatus, 0) << timedemo.err;
  EXPECT_EQ(timedemo.err, "");
  EXPECT_EQ(timedemoFigures(timedemo.out), exitFigures(recording));
}

// The window of version 1 recorded Enter with its control character (0D) where version 2 gives
// 0: such a recording replays to the figures it was made with.
TEST(ZeptRecording, AnEarlierVersionsRecordingInTheWindowsConventionReplaysToItsFigures) {
  ZeptRun recorded = runScript(PLAY_SCRIPT, {"--record", "game.rec"});
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  std::string recording = recorded.read("game.rec");
  ASSERT_EQ(recording.rfind("zept-recording 2 ", 0), 0u);
  recording.replace(0, 16, "zept-recording 1");
  const std::string enter = " press Enter shift=00 char=00\n";
  const size_t at = recording.find(enter);
  ASSERT_NE(at, std::string::npos) << "the prompt's answer ends with Enter";
  recording.replace(at, enter.size(), " press Enter shift=00 char=0D\n");
  writeText(recorded.file("window.rec"), recording);
  ZeptRun timedemo = runArguments({"--timedemo", recorded.file("window.rec")}, false);
  EXPECT_EQ(timedemo.exitStatus, 0) << timedemo.err;
  EXPECT_EQ(timedemo.err, "");
  EXPECT_EQ(timedemoFigures(timedemo.out), exitFigures(recording));
}

TEST(ZeptRecording, RedirectedInputAndTheHostsEndAreReplayedFromTheRecording) {
  // The prompt's answer comes from standard input, whose end then ends the program.
  RunOptions record;
  record.script = "5.0 tap F1\n+0.5 shot prompt.txt\n+0.355 shot answered.txt\n";
  record.stdinText = "y\n";
  record.arguments = {"--record", "in.rec"};
  ZeptRun recorded = runZept(record);
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string recording = recorded.read("in.rec");
  EXPECT_NE(recording.find("input=redirected"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" input 79\n"), std::string::npos);
  EXPECT_NE(recording.find(" input 0A\n"), std::string::npos);
  EXPECT_NE(recording.find(" input end\n"), std::string::npos);

  // Standard input is /dev/null now: the bytes come from the recording.
  RunOptions replay;
  replay.script = record.script;
  replay.arguments = {"--replay", recorded.file("in.rec")};
  ZeptRun replayed = runZept(replay);
  ASSERT_EQ(replayed.exitStatus, 0) << replayed.err;
  for (const char* file : {"prompt.txt", "answered.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(recorded.read(file).empty());
    EXPECT_TRUE(recorded.read(file) == replayed.read(file));
  }

  // --max-seconds ends the recorded run at a poll; the replay ends there with no limit of its
  // own, and its last picture is the same.
  const char* script = "12.5 tap Space\n+0.3 tap F5\n+1.19 shot last.txt\n";
  ZeptRun limited = runScript(script, {"--record", "end.rec", "--max-seconds", "14"});
  ASSERT_EQ(limited.exitStatus, 0) << limited.err;
  EXPECT_TRUE(std::regex_search(limited.read("end.rec"), std::regex("\\n@14\\.0\\d+ end\\n")));
  ZeptRun again = runScript(script, {"--replay", limited.file("end.rec")});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_FALSE(limited.read("last.txt").empty());
  EXPECT_TRUE(limited.read("last.txt") == again.read("last.txt"));
}

TEST(ZeptRecording, AReplayThatLeavesItsRecordingFails) {
  ZeptRun recorded = runScript(PLAY_SCRIPT, {"--record", "game.rec"});
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string recording = recorded.read("game.rec");
  const size_t press = recording.find(" press F5 ");
  ASSERT_NE(press, std::string::npos);
  const size_t at = recording.rfind('@', press);

  struct Case {
    std::string name;
    std::string recording;
    std::string error;
  };
  // A key 10 us later than its poll; a clock reading taken out; a run that did not end where
  // the recording says; the exit's hash of the sound.
  std::string later = recording;
  later.replace(at + 1, press - at - 1,
                std::to_string(std::stod(recording.substr(at + 1, press - at - 1)) + 0.00001));
  std::string noClock = recording;
  const size_t clock = noClock.find(" clock ");
  noClock.erase(noClock.rfind('\n', clock) + 1,
                noClock.find('\n', clock) - noClock.rfind('\n', clock));
  std::string otherSound = recording;
  otherSound.replace(otherSound.rfind("sound=") + 6, 16, "0123456789abcdef");
  const Case cases[] = {
      {"later", later, "it polled after a key event at"},
      {"no clock", noClock, "it read the clock where the recording has a"},
      {"sound", otherSound, "the run ended with frames="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = recorded.file(c.name + ".rec");
    writeText(path, c.recording);
    ZeptRun replayed = runArguments({"--replay", path});
    EXPECT_EQ(replayed.exitStatus, 1);
    EXPECT_NE(replayed.err.find("zept: replay of " + path + ": the run left the recording at "),
              std::string::npos)
        << replayed.err;
    EXPECT_NE(replayed.err.find(c.error), std::string::npos) << replayed.err;
  }
}

TEST(ZeptRecording, BadRecordingsAndConflictingOptionsAreRefusedBeforeTheRun) {
  TempDir dir;
  const std::string damaged = dir.file("damaged.rec");
  writeText(damaged,
            "zept-recording 1 speed=50 speaker=filtered clock=12:00:00.00 input=console "
            "output=console\n@1.0 press F5 shift=00 char=00\n@0.5 end\n");
  const std::string good = dir.file("good.rec");
  writeText(good,
            "zept-recording 1 speed=50 speaker=filtered clock=12:00:00.00 input=console "
            "output=console\n@1.0 end\n@1.5 exit frames=105 picture=0000000000000000 "
            "sound=0000000000000000\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--replay", damaged}, damaged + ":3: time 0.5 is before the previous event's time 1\n"},
      {{"--timedemo", damaged}, damaged + ":3: time 0.5 is before"},
      {{"--replay", dir.file("missing.rec")},
       dir.file("missing.rec") + ": cannot read the recording: No such file or directory\n"},
      {{"--replay", dir.path()}, dir.path() + ": cannot read the recording: Is a directory\n"},
      {{"--replay", good, "--speed", "100"}, "zept: --speed 100 differs from the recording's 50\n"},
      {{"--replay", good, "--speaker", "raw"}, "zept: --speaker differs from the recording's\n"},
      {{"--replay", good, "--clock", "1:00:00"}, "zept: --clock has no effect on a replay"},
      {{"--record", "a.rec", "--replay", good}, "zept: --record cannot be used with --replay"},
      {{"--replay", good, "--timedemo", good}, "zept: --replay and --timedemo cannot be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    ZeptRun run = runArguments(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err.substr(0, c.error.size()), c.error);
    EXPECT_EQ(run.out, "");
  }
  ZeptRun unwritable = runArguments({"--record", "/nonexistent/a.rec"});
  EXPECT_EQ(unwritable.exitStatus, 1);
  EXPECT_EQ(unwritable.err.rfind("zept: cannot create recording /nonexistent/a.rec: ", 0), 0u);
}

}  // namespace
}  // namespace zept::test
