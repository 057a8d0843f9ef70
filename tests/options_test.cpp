#include "host/options.h"

#include <gtest/gtest.h>

namespace zept::host {
namespace {

TEST(Options, DefaultsWithoutArguments) {
  ParsedOptions parsed = parseOptions({});
  ASSERT_EQ(parsed.error, "");
  const Options& o = parsed.options;
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.scriptPath, "");
  EXPECT_FALSE(o.clock.has_value());
  EXPECT_EQ(o.speedPercent, 100);
  EXPECT_EQ(o.maxSeconds, 600);
  EXPECT_EQ(o.scale, 0);
  EXPECT_EQ(o.speaker, SpeakerResponse::SMALL_SPEAKER);
  EXPECT_FALSE(o.help || o.version || o.mute || o.fullscreen);
}

TEST(Options, EveryOptionInBothSpellings) {
  for (bool withEquals : {false, true}) {
    std::vector<std::string> valued = {
        "--script",      "s.txt", "--clock",   "08:30:15.25", "--speed",  "250",
        "--max-seconds", "12.5",  "--wav",     "o.wav",       "--scale",  "3",
        "--printer",     "p.txt", "--speaker", "raw",         "--record", "r.rec"};
    std::vector<std::string> arguments = {"--headless", "--fullscreen", "--mute"};
    for (size_t i = 0; i < valued.size(); i += 2) {
      if (withEquals) {
        arguments.push_back(valued[i] + "=" + valued[i + 1]);
      } else {
        arguments.push_back(valued[i]);
        arguments.push_back(valued[i + 1]);
      }
    }
    ParsedOptions parsed = parseOptions(arguments);
    ASSERT_EQ(parsed.error, "") << withEquals;
    const Options& o = parsed.options;
    EXPECT_TRUE(o.headless && o.fullscreen && o.mute);
    EXPECT_EQ(o.scriptPath, "s.txt");
    ASSERT_TRUE(o.clock.has_value());
    EXPECT_EQ(o.clock->hours, 8);
    EXPECT_EQ(o.clock->minutes, 30);
    EXPECT_EQ(o.clock->seconds, 15);
    EXPECT_EQ(o.clock->hundredths, 25);
    EXPECT_EQ(o.speedPercent, 250);
    EXPECT_EQ(o.maxSeconds, 12.5);
    EXPECT_EQ(o.wavPath, "o.wav");
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.printerPath, "p.txt");
    EXPECT_EQ(o.speaker, SpeakerResponse::RAW);
    EXPECT_EQ(o.recordPath, "r.rec");
    EXPECT_TRUE(o.speedGiven && o.maxSecondsGiven && o.speakerGiven);
  }
  ParsedOptions replay = parseOptions({"--replay=a.rec"});
  EXPECT_EQ(replay.options.replayPath, "a.rec");
  EXPECT_FALSE(replay.options.speedGiven || replay.options.maxSecondsGiven ||
               replay.options.speakerGiven);
  EXPECT_EQ(parseOptions({"--timedemo", "t.rec"}).options.timedemoPath, "t.rec");
}

TEST(Options, ClockForms) {
  struct Case {
    const char* text;
    int h, m, s, cc;
  } cases[] = {
      {"12:00:00", 12, 0, 0, 0},   {"0:00:00", 0, 0, 0, 0},    {"23:59:59.99", 23, 59, 59, 99},
      {"07:05:09.5", 7, 5, 9, 50}, {"7:05:09.05", 7, 5, 9, 5},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = parseOptions({"--clock", c.text});
    ASSERT_EQ(parsed.error, "") << c.text;
    const console::TimeOfDay& t = *parsed.options.clock;
    EXPECT_EQ(t.hours, c.h) << c.text;
    EXPECT_EQ(t.minutes, c.m) << c.text;
    EXPECT_EQ(t.seconds, c.s) << c.text;
    EXPECT_EQ(t.hundredths, c.cc) << c.text;
  }
}

TEST(Options, RangesAtTheirEnds) {
  EXPECT_EQ(parseOptions({"--speed", "10"}).options.speedPercent, 10);
  EXPECT_EQ(parseOptions({"--speed", "1000"}).options.speedPercent, 1000);
  EXPECT_EQ(parseOptions({"--scale", "1"}).options.scale, 1);
  EXPECT_EQ(parseOptions({"--speaker", "filtered"}).options.speaker,
            SpeakerResponse::SMALL_SPEAKER);
  EXPECT_EQ(parseOptions({"--max-seconds", "0.5"}).options.maxSeconds, 0.5);
}

TEST(Options, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;  // part of the error
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option '-h'"},
      {{"play"}, "unexpected argument 'play'"},
      {{"--script"}, "--script needs a value"},
      {{"--headless", "--speed"}, "--speed needs a value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--speed", "9"}, "--speed: '9'"},
      {{"--speed", "1001"}, "--speed: '1001'"},
      {{"--speed", "fast"}, "--speed: 'fast'"},
      {{"--speed", "-50"}, "--speed: '-50'"},
      {{"--speed", "50.5"}, "--speed: '50.5'"},
      {{"--speed="}, "--speed: ''"},
      {{"--clock", "24:00:00"}, "--clock: '24:00:00'"},
      {{"--clock", "12:60:00"}, "--clock: '12:60:00'"},
      {{"--clock", "12:00:60"}, "--clock: '12:00:60'"},
      {{"--clock", "12:00"}, "--clock: '12:00'"},
      {{"--clock", "12:00:00."}, "--clock: '12:00:00.'"},
      {{"--clock", "12:00:00.123"}, "--clock: '12:00:00.123'"},
      {{"--clock", "12:0:00"}, "--clock: '12:0:00'"},
      {{"--clock", "noon"}, "--clock: 'noon'"},
      {{"--max-seconds", "0"}, "--max-seconds: '0'"},
      {{"--max-seconds", "-1"}, "--max-seconds: '-1'"},
      {{"--max-seconds", "1e3"}, "--max-seconds: '1e3'"},
      {{"--max-seconds", "inf"}, "--max-seconds: 'inf'"},
      {{"--scale", "0"}, "--scale: '0'"},
      {{"--scale", "17"}, "--scale: '17'"},
      {{"--speaker", "loud"}, "--speaker: 'loud'"},
      {{"--record"}, "--record needs a value"},
      {{"--record", "a", "--timedemo", "b"}, "--record cannot be used with --replay or --timedemo"},
      {{"--timedemo", "a", "--replay", "b"}, "--replay and --timedemo cannot be used together"},
      {{"--replay", "a", "--clock", "1:00:00"}, "--clock has no effect on a replay"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = parseOptions(c.arguments);
    EXPECT_NE(parsed.error.find(c.expected), std::string::npos)
        << c.arguments[0] << " gave: " << parsed.error;
  }
}

TEST(Options, HelpAndVersionEndTheParse) {
  ParsedOptions help = parseOptions({"--help", "--bogus"});
  EXPECT_EQ(help.error, "");
  EXPECT_TRUE(help.options.help);
  ParsedOptions version = parseOptions({"--headless", "--version", "--speed", "1"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version);
  // An error before --help still counts.
  EXPECT_NE(parseOptions({"--bogus", "--help"}).error, "");
}

TEST(Options, UsageTextNamesEveryOption) {
  std::string usage = usageText();
  for (const char* option : {"--headless", "--script", "--clock", "--speed", "--max-seconds",
                             "--wav", "--fullscreen", "--scale", "--mute", "--printer", "--speaker",
                             "--record", "--replay", "--timedemo", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(versionText().rfind("zept ", 0), 0u);
}

}  // namespace
}  // namespace zept::host
