// The host core on the headless front end (machine time, sound ticks, the WAV file, script
// actions and screenshots, the standard streams), then the real program run headless from end
// to end.
#include "host/core/host_core.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "console/console_system.h"
#include "console/timebase.h"
#include "host/headless/headless.h"
#include "host/picture/screenshot.h"
#include "host/record/recording.h"
#include "host/sound/synth.h"
#include "host/sound/wav_writer.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;
constexpr uint64_t MS = 1'000'000;

// The core on the headless front end, with the process's standard streams.
class Core {
 public:
  explicit Core(const Options& options, std::string_view scriptText = "") {
    ScriptParse parsed = parseScript(scriptText, "s");
    EXPECT_EQ(parsed.error, "");
    RunPlan plan;
    plan.options = options;
    plan.script = parsed.script;
    core_ = std::make_unique<HostCore>(std::move(plan), frontEnd_, streams_);
    std::string error;
    opened_ = core_->open(error);
    EXPECT_TRUE(opened_) << error;
  }
  HostCore* operator->() { return core_.get(); }

 private:
  Headless frontEnd_;
  StandardStreams streams_;
  std::unique_ptr<HostCore> core_;
  bool opened_ = false;
};

Options headlessOptions() {
  Options options;
  options.mode = RunMode::HEADLESS;
  return options;
}

class CountingTicker : public console::SoundTicker {
 public:
  int soundTick() override {
    ++ticks;
    return frequencyHz;
  }
  int ticks = 0;
  int frequencyHz = 0;
};

class RecordingSink : public console::KeySink {
 public:
  void keyEvent(const console::KeyEvent& event) override { events.push_back(event); }
  std::vector<console::KeyEvent> events;
};

TEST(HostCore, TimeOfDayIsTheClockPlusMachineTime) {
  struct Case {
    std::optional<console::TimeOfDay> clock;
    uint64_t machineNs;
    console::TimeOfDay expected;
  } cases[] = {
      {std::nullopt, 0, {12, 0, 0, 0}},
      {std::nullopt, 1'239'999'999, {12, 0, 1, 23}},
      {std::nullopt, 3600 * NS_PER_SECOND + 61 * NS_PER_SECOND, {13, 1, 1, 0}},
      {console::TimeOfDay{23, 59, 59, 99}, 9'999'999, {23, 59, 59, 99}},
      {console::TimeOfDay{23, 59, 59, 99}, 10 * MS, {0, 0, 0, 0}},  // past midnight
      {console::TimeOfDay{0, 0, 0, 0}, 86'400 * NS_PER_SECOND * 3 + 5 * MS * 2, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Options options = headlessOptions();
    options.clock = c.clock;
    console::TimeOfDay t = Core(options)->timeOfDay(c.machineNs);
    EXPECT_EQ(t.hours, c.expected.hours) << c.machineNs;
    EXPECT_EQ(t.minutes, c.expected.minutes) << c.machineNs;
    EXPECT_EQ(t.seconds, c.expected.seconds) << c.machineNs;
    EXPECT_EQ(t.hundredths, c.expected.hundredths) << c.machineNs;
  }
}

TEST(HostCore, AdvanceTicksTheSoundPlayerAtEveryTickBoundary) {
  Core host(headlessOptions());
  // Before the player is attached there is nothing to tick; the deadline is the next tick.
  EXPECT_EQ(host->advance(0), console::soundTickTimeNs(1));

  CountingTicker ticker;
  host->attachSound(ticker);
  EXPECT_EQ(host->advance(0), console::soundTickTimeNs(1));
  EXPECT_EQ(ticker.ticks, 1);  // tick 0, at time 0
  uint64_t deadline = host->advance(NS_PER_SECOND);
  EXPECT_EQ(ticker.ticks, 583);  // 582.6 ticks a second, counting tick 0
  EXPECT_EQ(deadline, console::soundTickTimeNs(583));
  EXPECT_GT(deadline, NS_PER_SECOND);
  // Exactly at a boundary, that tick runs.
  host->advance(console::soundTickTimeNs(600));
  EXPECT_EQ(ticker.ticks, 601);
}

TEST(HostCore, DeadlinesIncludeScriptActionsAndTheEnd) {
  Options options = headlessOptions();
  options.maxMachineNs = 2 * NS_PER_SECOND;
  Core host(options, "1.0001 tap a\n");
  CountingTicker ticker;
  host->attachSound(ticker);
  // The next tick after 1 s comes after the action: the action is the deadline.
  ASSERT_GT(console::soundTickTimeNs(console::soundTicksUpTo(1000 * MS)), 1000 * MS + 100'000);
  EXPECT_EQ(host->advance(1000 * MS), 1000 * MS + 100'000);

  // Past the script's last action, the end of the run is a deadline of its own.
  RecordingSink sink;
  EXPECT_TRUE(host->pump(1100 * MS, sink, console::DisplayMemory{}));
  uint64_t lastTick = console::soundTickTimeNs(console::soundTicksUpTo(2 * NS_PER_SECOND) - 1);
  EXPECT_EQ(host->advance(lastTick), 2 * NS_PER_SECOND);
  // Once the end has passed, deadlines are sound ticks only: never in the past.
  uint64_t after = host->advance(2 * NS_PER_SECOND + 5 * MS);
  EXPECT_GT(after, 2 * NS_PER_SECOND + 5 * MS);
}

TEST(HostCore, PumpDeliversDueKeysAndEndsAtMaxSeconds) {
  Options options = headlessOptions();
  options.maxMachineNs = 1500 * MS;
  Core host(options, "0.5 tap Ctrl+c\n");
  RecordingSink sink;
  console::DisplayMemory memory;
  EXPECT_TRUE(host->pump(499 * MS, sink, memory));
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(host->pump(500 * MS, sink, memory));
  ASSERT_EQ(sink.events.size(), 2u);  // Ctrl, then c with Ctrl held
  EXPECT_EQ(sink.events[0].scanCode, 0x1D);
  EXPECT_EQ(sink.events[1].scanCode, 0x2E);
  EXPECT_TRUE(sink.events[1].shift & console::CTRL);
  EXPECT_TRUE(host->pump(1499 * MS, sink, memory));
  EXPECT_EQ(sink.events.size(), 4u);
  EXPECT_FALSE(host->pump(1500 * MS, sink, memory));
  EXPECT_FALSE(host->pump(1600 * MS, sink, memory));
}

console::DisplayMemory textScreen(uint8_t character, uint8_t attribute) {
  console::DisplayMemory memory;
  memory.palette[1] = {0, 0, 42};
  memory.palette[15] = {63, 63, 63};
  for (auto& cell : memory.text) cell = {character, attribute};
  return memory;
}

TEST(HostCore, PngShotsShowThePresentedPictureTxtShotsDisplayMemory) {
  test::TempDir dir;
  Core host(headlessOptions(), "1.0 shot " + dir.file("a.png") + "\n" +  //
                                   "+0 shot " + dir.file("a.txt") + "\n" + "2.0 shot " +
                                   dir.file("b.png") + "\n");
  console::DisplayMemory early = textScreen('E', 0x1F), presented = textScreen('P', 0x1F),
                         current = textScreen('C', 0x1F);
  RecordingSink sink;
  host->present(early, 500 * MS);
  host->present(presented, 990 * MS);
  EXPECT_TRUE(host->pump(1001 * MS, sink, current));
  // Nothing presented since: the picture stays the one presented at 0.99 s.
  EXPECT_TRUE(host->pump(2001 * MS, sink, current));

  std::vector<uint32_t> expected;
  int width = 0, height = 0;
  renderPicture(presented, expected, width, height);
  for (const char* name : {"a.png", "b.png"}) {
    auto png = test::readPng(dir.file(name));
    ASSERT_TRUE(png) << name;
    EXPECT_TRUE(png->rgba == expected) << name;
  }
  EXPECT_EQ(test::readFile(dir.file("a.txt")), textDump(current));
  EXPECT_EQ(host->finish(0).status, 0);
}

TEST(HostCore, AShotBeforeTheFirstRetraceShowsDisplayMemory) {
  test::TempDir dir;
  Core host(headlessOptions(), "0 shot " + dir.file("a.png") + "\n");
  console::DisplayMemory current = textScreen('C', 0x1F);
  RecordingSink sink;
  host->pump(0, sink, current);
  std::vector<uint32_t> expected;
  int width = 0, height = 0;
  renderPicture(current, expected, width, height);
  auto png = test::readPng(dir.file("a.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->rgba == expected);
}

TEST(HostCore, AShotWhoseFolderWentAwayIsOutputLost) {
  test::TempDir dir;
  const std::string folder = dir.file("shots");
  std::filesystem::create_directory(folder);
  Core host(headlessOptions(), "0 shot " + folder + "/a.txt\n");
  std::filesystem::remove(folder);
  RecordingSink sink;
  EXPECT_TRUE(host->pump(0, sink, console::DisplayMemory{}));
  const RunEnd end = host->finish(0);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.lostOutput, std::vector<std::string>{"cannot write " + folder +
                                                     "/a.txt: No such file or directory"});
}

uint32_t readLittleEndian(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

// A WAV file is whole when its header's sizes are what the file holds.
void expectWholeWav(const std::string& wav, const std::string& what) {
  ASSERT_GE(wav.size(), 44u) << what;
  EXPECT_EQ(readLittleEndian(wav, 4, 4), wav.size() - 8) << what;
  EXPECT_EQ(readLittleEndian(wav, 40, 4), wav.size() - 44) << what;
}

TEST(HostCore, WavHoldsEverySampleUpToTheLastTick) {
  test::TempDir dir;
  Options options = headlessOptions();
  options.wavPath = dir.file("out.wav");
  CountingTicker ticker;
  ticker.frequencyHz = 440;
  {
    Core host(options);
    host->attachSound(ticker);
    host->advance(0);
    host->advance(3 * NS_PER_SECOND);
    ASSERT_EQ(host->finish(0).status, 0);
  }

  uint64_t ticks = console::soundTicksUpTo(3 * NS_PER_SECOND);
  uint64_t samples = soundTickStartSample(ticks);
  auto wav = test::readFile(options.wavPath);
  ASSERT_TRUE(wav);
  ASSERT_EQ(wav->size(), 44 + 2 * samples);
  EXPECT_EQ(wav->substr(0, 4), "RIFF");
  EXPECT_EQ(wav->substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(readLittleEndian(*wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(readLittleEndian(*wav, 22, 2), 1u);      // mono
  EXPECT_EQ(readLittleEndian(*wav, 24, 4), 48000u);  // samples per second
  EXPECT_EQ(readLittleEndian(*wav, 34, 2), 16u);     // bits per sample
  EXPECT_EQ(readLittleEndian(*wav, 40, 4), 2 * samples);
  // A 440 Hz tone sounds: the samples are not all silent.
  int peak = 0;
  for (uint64_t i = 0; i < samples; ++i) {
    peak = std::max(peak, std::abs(int16_t(readLittleEndian(*wav, 44 + 2 * i, 2))));
  }
  EXPECT_GT(peak, 1000);
}

// The format's sizes are 32 bits: a WAV file takes no more than they can state, says so when
// it is closed, and stays a valid file of what it took.
TEST(WavWriter, StopsAtTheFormatsLimitAndSaysSo) {
  test::TempDir dir;
  const std::string path = dir.file("full.wav");
  WavWriter wav(1000);  // a limit of 1000 samples stands in for the format's
  std::string error;
  ASSERT_TRUE(wav.open(path, 48000, error)) << error;
  const std::vector<int16_t> samples(600, 1234);
  wav.write(samples.data(), samples.size());
  wav.write(samples.data(), samples.size());
  wav.write(samples.data(), samples.size());
  EXPECT_FALSE(wav.close(error));
  EXPECT_NE(error.find("WAV file " + path + " is full: a WAV file holds at most 4 GiB"),
            std::string::npos)
      << error;
  const std::string file = test::readFile(path).value_or("");
  EXPECT_EQ(file.size(), 44u + 2 * 1000);
  expectWholeWav(file, path);
  EXPECT_EQ(WavWriter::FORMAT_MAX_SAMPLES, (0xFFFFFFFFull - 36) / 2);
}

TEST(HostCore, OutputFilesThatCannotBeCreatedStopTheStart) {
  for (int which = 0; which < 3; ++which) {
    Options options = headlessOptions();
    RunPlan plan;
    (which == 0   ? options.wavPath
     : which == 1 ? options.printerPath
                  : options.recordPath) = "/nonexistent/out";
    Headless frontEnd;
    StandardStreams streams;
    plan.options = options;
    HostCore core(std::move(plan), frontEnd, streams);
    std::string error;
    EXPECT_FALSE(core.open(error));
    EXPECT_NE(error.find("/nonexistent/out"), std::string::npos) << error;
  }
}

// A front end shown steady frames: each key the game reads after writing display memory shows
// it the frame once, with what was drawn; a read with nothing new drawn shows nothing.
class FrameTaker : public FrontEnd {
 public:
  FrontEndTraits traits() const override { return {.showing = Showing::PICTURES}; }
  void show(const FinishedPicture& picture) override {
    pixels.push_back(picture.memory()->pixels[0]);
  }
  std::vector<int> pixels;  // pixel (0, 0) of each picture shown
};

TEST(HostCore, WholeFramesReachAFrontEndThatWantsThem) {
  FrameTaker frontEnd;
  StandardStreams streams;
  HostCore core(RunPlan{}, frontEnd, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  console::Console console(core);
  console::setScreenMode(console::GRAPHICS_MODE_13);
  console::readKey();
  EXPECT_EQ(frontEnd.pixels, std::vector<int>{0}) << "the first frame";
  console::readKey();
  EXPECT_EQ(frontEnd.pixels.size(), 1u) << "nothing drawn since";
  console::plotPixel(0, 0, 9);
  console::plotPixel(1, 0, 9);
  console::readKey();
  console::readKey();
  EXPECT_EQ(frontEnd.pixels, (std::vector<int>{0, 9}));
  // The retrace still sees that memory changed, though the frame took the change first.
  const uint64_t generation = console.memory.generation;
  while (console.machine.retraceCount() == 0 || console.memory.generation == generation) {
    console::pollEvents();
    if (console.machine.nowNs() > console::NS_PER_SECOND) break;
  }
  EXPECT_EQ(console.memory.generation, generation + 1);

  // A frame that takes its objects off the screen (draws in the background colour) is whole
  // just before the first such draw: that is the frame handed over, once, and not the erased
  // picture at the key read that ends it.
  frontEnd.pixels.clear();
  for (int frame = 0; frame < 2; ++frame) {
    console::plotPixel(0, 0, 9);
    console::drawCircle(20, 20, 3, 10);
    console::plotPixel(0, 0, 0);  // the erase: the frame as drawn is handed over first
    console::drawCircle(20, 20, 3, 0);
    console::readKey();
  }
  EXPECT_EQ(frontEnd.pixels, (std::vector<int>{9, 9}));
  console::drawCircle(20, 20, 3, 0);  // a circle erases too
  EXPECT_EQ(frontEnd.pixels, (std::vector<int>{9, 9, 0}));
}

TEST(HostCore, PrinterEchoGoesToThePrinterFileAtOnce) {
  test::TempDir dir;
  Options options = headlessOptions();
  options.printerPath = dir.file("printer.txt");
  std::ofstream(options.printerPath) << "an older printout";
  Core host(options);
  EXPECT_EQ(test::readFile(options.printerPath), "");  // replaced at start
  EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"printer.txt"});
  host->writePrinter("ZEPT v2.0\r\n");
  EXPECT_EQ(test::readFile(options.printerPath), "ZEPT v2.0\r\n");
  // Without a printer file the echo is discarded.
  Core(headlessOptions())->writePrinter("lost");
}

TEST(StandardStreams, WhatCountsAsRedirected) {
  test::TempDir dir;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int file = open(dir.file("f").c_str(), O_RDWR | O_CREAT, 0644);
  int null = open("/dev/null", O_RDWR);
  int closed = dup(null);
  close(closed);

  struct Case {
    const char* what;
    int fd;
    bool input, output;
  } cases[] = {
      {"pipe", pipeFds[0], true, true},
      {"regular file", file, true, true},
      {"socket", sockets[0], true, false},
      {"/dev/null", null, false, false},
      {"closed descriptor", closed, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inputIsRedirected(c.fd), c.input) << c.what;
    EXPECT_EQ(outputIsRedirected(c.fd), c.output) << c.what;
  }
  for (int fd : {pipeFds[0], pipeFds[1], sockets[0], sockets[1], file, null}) close(fd);
}

TEST(StandardStreams, RedirectedInputByteByByteThenItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "y\n\xff", 3), 3);
  close(fds[1]);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  {
    StandardStreams streams(fds[0], out[1]);
    const auto forever = [] { return true; };
    EXPECT_FALSE(streams.inputIsConsole());
    EXPECT_FALSE(streams.outputIsConsole());
    EXPECT_EQ(streams.readInputByte(forever), 'y');
    EXPECT_EQ(streams.readInputByte(forever), '\n');
    EXPECT_EQ(streams.readInputByte(forever), 0xFF);
    EXPECT_EQ(streams.readInputByte(forever), -1);
    EXPECT_EQ(streams.readInputByte(forever), -1);
    std::string error;
    EXPECT_TRUE(streams.writeOutput("Hit any key\r\n", error));
  }
  char buffer[32] = {};
  EXPECT_EQ(read(out[0], buffer, sizeof buffer), 13);
  EXPECT_STREQ(buffer, "Hit any key\r\n");
  for (int fd : {fds[0], out[0], out[1]}) close(fd);
}

// --- The real program ------------------------------------------------------------------------

using test::runArguments;
using test::runScript;
using test::runZept;

TEST(ZeptCommandLine, HelpAndVersion) {
  test::ZeptRun help = runArguments({"--help"}, false);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out, usageText());
  EXPECT_EQ(help.err, "");
  test::ZeptRun version = runArguments({"--version"}, false);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, versionText());
}

TEST(ZeptCommandLine, UsageErrorsExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"--bogus"}, "zept: unknown option '--bogus'\n"},
      {{"--speed", "5"}, "zept: --speed: '5' is not a whole percentage from 10 to 1000\n"},
      {{"--script"}, "zept: --script needs a value\n"},
      {{"--script", "/nonexistent/s"},
       "/nonexistent/s: cannot read the script: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    test::ZeptRun run = runArguments(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments[0];
    EXPECT_EQ(run.err.rfind(c.reason, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(ZeptCommandLine, ABadScriptLineIsNamedAndNothingRuns) {
  test::ZeptRun run = runScript(
      "1.0 shot early.txt\n"
      "# a comment\n"
      "2.0 tap Spacebar\n");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "test.script:3: unknown key name 'Spacebar'\n");
  EXPECT_EQ(run.read("early.txt"), "");
}

TEST(ZeptCommandLine, OutputThatCannotBeCreatedStopsTheStart) {
  test::ZeptRun run = runArguments({"--wav", "/nonexistent/out.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("/nonexistent/out.wav"), std::string::npos) << run.err;
}

TEST(ZeptHeadless, TitlePageDumpAndPicture) {
  test::ZeptRun run = runScript(
      "2.0 shot title.txt\n"
      "+0  shot title.png\n"
      "+0.5 tap F2\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  test::Dump dump = run.dump("title.txt");
  ASSERT_FALSE(dump.graphics);
  ASSERT_EQ(dump.text.size(), 25u);
  EXPECT_EQ(dump.text[8].substr(33, 9), "ZEPT v2.0");
  EXPECT_EQ(dump.text[12].substr(30, 12), "by Zarrowick");
  EXPECT_EQ(dump.charAt(1, 1), '*');
  EXPECT_EQ(dump.attributeAt(9, 34), 0x04);  // red on black
  EXPECT_EQ(dump.attributeAt(1, 1), 0x04);

  auto png = test::readPng(run.file("title.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 720);
  EXPECT_EQ(png->height, 400);
}

TEST(ZeptHeadless, PlayIsOnTheGraphicsDisplay) {
  test::ZeptRun run = runScript(
      "13.0 tap Space\n"
      "+1.0 shot play.txt\n"
      "+0  shot play.png\n"
      "+0.5 tap F2\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  test::Dump dump = run.dump("play.txt");
  EXPECT_TRUE(dump.graphics);
  EXPECT_EQ(dump.pixels.size(), 200u);
  auto png = test::readPng(run.file("play.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 320);
  EXPECT_EQ(png->height, 200);
}

TEST(ZeptHeadless, TheRunEndsAfterMaxSecondsOfMachineTime) {
  test::ZeptRun run = runArguments({"--max-seconds", "1.5", "--wav", "out.wav"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // The WAV covers the run: 1.5 s of machine time, and at most a few ticks of the end.
  auto wav = run.read("out.wav");
  ASSERT_GT(wav.size(), 44u);
  double seconds = double(wav.size() - 44) / 2 / 48000;
  EXPECT_GE(seconds, 1.49);
  EXPECT_LT(seconds, 1.6);
}

TEST(ZeptHeadless, RunsAreReproducible) {
  const char* script =
      "13.0 tap Space\n"
      "+0.2 press F5\n"
      "+0.4 release F5\n"
      "+0.3 tap F4\n"
      "+2.0 shot play.txt\n"
      "+0.1 tap F2\n";
  test::ZeptRun first = runScript(script, {"--wav", "out.wav"});
  test::ZeptRun second = runScript(script, {"--wav", "out.wav"});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_FALSE(first.read("play.txt").empty());
  EXPECT_TRUE(first.read("play.txt") == second.read("play.txt"));
  EXPECT_GT(first.read("out.wav").size(), 44u);
  EXPECT_TRUE(first.read("out.wav") == second.read("out.wav"));
}

TEST(ZeptHeadless, RedirectedStreamsCarryTheGamesInputAndReport) {
  // F1 on the title page opens the play-again prompt, whose line comes from standard input:
  // an empty file ends at once, and the error report goes to standard output, a file here.
  test::RunOptions options;
  options.script = "5.0 tap F1\n";
  options.stdinText = "";
  test::ZeptRun run = runZept(options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.rfind("\r\nInput past end of file in module ZEPTV2   at address ", 0), 0u)
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(ZeptHeadless, AScriptReadFromStandardInputLeavesTheConsoleNoRedirectedInput) {
  // The script is standard input, which it uses up: the title page then waits for a key of the
  // keyboard (here the script's own), not for redirected input that has ended, nor does it read
  // the script's text as typed keys.
  test::RunOptions options;
  options.arguments = {"--script", "/dev/stdin"};
  options.stdinText = "20 shot title.txt\n+0.1 tap F2\n";
  test::ZeptRun run = runZept(options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.read("title.txt").find("press any key to begin..."), std::string::npos)
      << "the title page, still waiting for a key at 20 s";
}

TEST(ZeptHeadless, AScreenshotThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
  test::TempDir dir;
  const std::string full = dir.file("full.txt");
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  test::ZeptRun run = runScript("1.0 shot " + full +
                                "\n"
                                "1.5 shot b.txt\n"
                                "2.0 tap F2\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "zept: output lost: cannot write " + full + ": No space left on device\n");
  EXPECT_FALSE(run.read("b.txt").empty());  // the run went on
}

// A recording is whole when it parses: it ends with its exit line.
void expectWholeRecording(const std::string& text, const std::string& what) {
  RecordingParse parsed = parseRecording(text, what);
  EXPECT_EQ(parsed.error, "") << what;
}

TEST(ZeptHeadless, ScriptKeysTakeEffectAtTheirOwnTimeAlsoInAWait) {
  // 3.0000078 s is in the title tune, where the console waits for the sound queue: the key
  // reaches it at that very time, not at the next sound tick. At the prompt, which waits for
  // keys, a press and a release 0.7 ms apart (less than a sound tick) each come at their time,
  // and a replay of the run follows them.
  test::ZeptRun run = runScript(
      "3.0000078 tap F1\n"
      "5 press y\n"
      "5.0007 release y\n"
      "5.2 tap Enter\n"
      "6 tap F2\n",
      {"--record", "r.rec"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string recording = run.read("r.rec");
  for (const char* line : {"@3.000007800 press F1 ", "@3.050007800 release F1 ",
                           "@5.000000000 press y ", "@5.000700000 release y "}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;
  }
  test::ZeptRun replay = runArguments({"--replay", run.file("r.rec")});
  EXPECT_EQ(replay.exitStatus, 0) << replay.err;
}

TEST(ZeptSignals, AStopSignalEndsTheRunWithEveryFileWhole) {
  // The title tune plays, then the title page waits for redirected input that never comes.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    test::RunOptions options;
    options.arguments = {"--wav", "out.wav", "--record", "r.rec"};
    options.stdinOpenPipe = true;
    options.signal = signal;
    options.signalAfterMs = 300;
    options.wallTimeoutSeconds = 20;
    test::ZeptRun run = runZept(options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_GE(run.msAfterSignal, 0);
    EXPECT_LT(run.msAfterSignal, 1000);
    expectWholeWav(run.read("out.wav"), "out.wav");
    EXPECT_GT(run.read("out.wav").size(), 44u + 2 * 48000 * 11) << "the title tune is in it";
    expectWholeRecording(run.read("r.rec"), "r.rec");
  }
}

TEST(ZeptSignals, ATimedemoStoppedBySignalGivesNoFigures) {
  // A recording of a long wait on the title page: far too long to finish before the signal.
  test::TempDir dir;
  const std::string recording = dir.file("long.rec");
  {
    std::ofstream out(recording);
    out << "zept-recording 1 speed=100 speaker=filtered clock=12:00:00.00 input=console "
           "output=console\n@20000 end\n@20000 exit frames=1400000 "
           "picture=0000000000000000 sound=0000000000000000\n";
  }
  test::RunOptions options;
  options.headless = false;
  options.arguments = {"--timedemo", recording};
  options.signal = SIGINT;
  options.signalAfterMs = 200;
  test::ZeptRun run = runZept(options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("zept: the timedemo was stopped by SIGINT after "), std::string::npos)
      << run.err;
}

TEST(ZeptOutput, LostOutputIsReportedWithStatusOne) {
  enum class Out { FILE, FULL, CLOSED };
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    Out out;            // standard output
    std::string error;  // part of standard error
  } cases[] = {
      // Printer echo on during play: the score line goes to a printer that is full.
      {{"--printer", "/dev/full"},
       "13 tap Space\n13.5 tap Ctrl+PrtSc\n14.5 tap F2\n",
       Out::FILE,
       "zept: output lost: printer file /dev/full: No space left on device"},
      {{"--help"}, "", Out::FULL, "zept: output lost: standard output could not be written"},
      {{"--version"}, "", Out::FULL, "zept: output lost: standard output could not be written"},
      {{"--help"}, "", Out::CLOSED, "zept: output lost: standard output could not be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    test::RunOptions options;
    options.headless = !c.script.empty();
    options.arguments = c.arguments;
    if (!c.script.empty()) options.script = c.script;
    if (c.out == Out::FULL) options.stdoutPath = "/dev/full";
    if (c.out == Out::CLOSED) options.closedDescriptors = {1};
    test::ZeptRun run = runZept(options);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST(ZeptOutput, TimedemoFiguresLostOrKeptApartFromTheFiles) {
  test::ZeptRun recorded = runScript("13 tap Space\n14 tap F2\n", {"--record", "r.rec"});
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string recording = recorded.file("r.rec");

  test::RunOptions full;
  full.headless = false;
  full.arguments = {"--timedemo", recording};
  full.stdoutPath = "/dev/full";
  test::ZeptRun lost = runZept(full);
  EXPECT_EQ(lost.exitStatus, 1);
  EXPECT_NE(lost.err.find("zept: output lost: standard output: No space left on device"),
            std::string::npos)
      << lost.err;

  // With standard output closed, the figures are lost, and the WAV file must not take its
  // place and get them.
  test::RunOptions closed;
  closed.headless = false;
  closed.arguments = {"--timedemo", recording, "--wav", "t.wav"};
  closed.closedDescriptors = {1};
  test::ZeptRun run = runZept(closed);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "zept: output lost: standard output: Bad file descriptor\n");
  expectWholeWav(run.read("t.wav"), "t.wav");
  EXPECT_EQ(run.read("t.wav").find("frames "), std::string::npos);
}

TEST(ZeptOutput, OneFileForTwoUsesIsRefusedBeforeAnythingIsWritten) {
  test::ZeptRun recorded = runScript("13 tap F2\n", {"--record", "r.rec"});
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string recording = recorded.read("r.rec");
  const std::string rec = recorded.file("r.rec");
  // The script is test.script in the run's folder.
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    std::string error;  // the start of standard error
  } cases[] = {
      {{"--wav", "test.script"},
       "1 tap a\n",
       "zept: --wav names the script (--script), test.script: writing it would destroy it\n"},
      {{"--replay", rec, "--wav", rec},
       "",
       "zept: --wav names the recording (--replay), " + rec + ": writing it would destroy it\n"},
      {{"--wav", "y", "--record", "./y"},
       "",
       "zept: --wav and --record name the same file, ./y: one would overwrite the other\n"},
      {{"--wav", "a.png"},
       "1 shot a.png\n",
       "zept: --wav and the shot on line 1 of the script name the same file, a.png"},
      {{},
       "1 shot a.txt\n2 shot ./a.txt\n",
       "zept: the shot on line 1 of the script and the shot on line 2 of the script name the same "
       "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + (c.arguments.empty() ? "" : c.arguments[0]));
    test::RunOptions options;
    options.arguments = c.arguments;
    if (!c.script.empty()) options.script = c.script;
    test::ZeptRun run = runZept(options);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
    EXPECT_EQ(test::readFile(rec).value_or(""), recording) << "the recording is untouched";
    EXPECT_FALSE(test::readFile(run.file("y")).has_value());
    if (!c.script.empty()) {
      EXPECT_EQ(run.read("test.script"), c.script);
    }
  }
}

}  // namespace
}  // namespace zept::host
