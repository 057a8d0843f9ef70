/*
 * Feeds argument lists to parseOptions and checks what comes back: an error text, empty when the
 * arguments are accepted, and the options as they were filled in. The first tests cover defaults,
 * spellings, shortened names and the values at the ends of their ranges; later ones cover the
 * refusals and the options that end the parse early. One check sends a line through
 * parseConfiguration, to hold the configuration file to the same number rules. The last test
 * leaves parsing aside and compares the help, manual and completion texts with the option table.
 * The tests share no state, so their order does not matter.
 */
#include "host/settings/options.h"

#include <gtest/gtest.h>

#include "host/core/input_file.h"
#include "host/settings/configuration.h"

namespace zept::host {
namespace {

TEST(Options, DefaultsWithoutArguments) {
  ParsedOptions parsed = parseOptions({});
  ASSERT_EQ(parsed.error, "");
  const Options& o = parsed.options;
  EXPECT_EQ(o.mode, RunMode::WINDOW);
  EXPECT_EQ(o.scriptPath, "");
  EXPECT_FALSE(o.clock.has_value());
  EXPECT_EQ(o.speedPercent, 100);
  // The default limit depends on the mode and on whether there is a replay: the window gets the
  // longest run, a headless run gets a shorter default of its own, and a headless replay gets the
  // longest run again.
  EXPECT_EQ(o.maxMachineNs, MAX_RUN_NS) << "the window has no limit";
  EXPECT_EQ(parseOptions({"--headless"}).options.maxMachineNs, HEADLESS_DEFAULT_RUN_NS);
  EXPECT_EQ(parseOptions({"--headless", "--replay", "r"}).options.maxMachineNs, MAX_RUN_NS)
      << "a replay ends where its recording does";
  // Zero can only mean that no scale was given, since --scale refuses 0 as a value.
  EXPECT_EQ(o.scale, 0);
  EXPECT_EQ(o.speaker, SpeakerResponse::SMALL_SPEAKER);
  EXPECT_FALSE(o.help || o.version || o.mute || o.fullscreen);
}

// Runs the same options through the parser twice, once as two arguments and once joined by an
// equals sign, and expects the same result both times.
TEST(Options, EveryOptionInBothSpellings) {
  for (bool withEquals : {false, true}) {
    // Names and values alternate in one flat list, which the loop below reads two at a time, so an
    // entry added here must bring its value with it.
    std::vector<std::string> valued = {"--script",  "s.txt", "--clock",       "08:30:15.25",
                                       "--speed",   "250",   "--max-seconds", "12.5",
                                       "--wav",     "o.wav", "--printer",     "p.txt",
                                       "--speaker", "raw",   "--record",      "r.rec"};
    // --headless stands apart from the pairs because it takes no value, and an equals sign after
    // it is an error.
    std::vector<std::string> arguments = {"--headless"};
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
    EXPECT_EQ(o.mode, RunMode::HEADLESS);
    EXPECT_EQ(o.scriptPath, "s.txt");
    ASSERT_TRUE(o.clock.has_value());
    EXPECT_EQ(o.clock->hours, 8);
    EXPECT_EQ(o.clock->minutes, 30);
    EXPECT_EQ(o.clock->seconds, 15);
    EXPECT_EQ(o.clock->hundredths, 25);
    EXPECT_EQ(o.speedPercent, 250);
    // 12.5 seconds are 12.5 times 10^9 nanoseconds, which no longer fits in 32 bits.
    EXPECT_EQ(o.maxMachineNs, 12'500'000'000u);
    EXPECT_EQ(o.wavPath, "o.wav");
    EXPECT_EQ(o.printerPath, "p.txt");
    EXPECT_EQ(o.speaker, SpeakerResponse::RAW);
    EXPECT_EQ(o.recordPath, "r.rec");
    // These flags tell that an option was named at all, which its value cannot show when it equals
    // the default. The replay below names none of the three, so there they must stay false.
    EXPECT_TRUE(o.speedGiven && o.maxSecondsGiven && o.speakerGiven);
  }
  ParsedOptions replay = parseOptions({"--replay=a.rec"});
  EXPECT_EQ(replay.options.replayPath, "a.rec");
  EXPECT_FALSE(replay.options.speedGiven || replay.options.maxSecondsGiven ||
               replay.options.speakerGiven);
  // --timedemo sets two things at once, the mode and the same replayPath that --replay fills. That
  // leaves no room for both options, and giving them together is refused.
  ParsedOptions timedemo = parseOptions({"--timedemo", "t.rec"});
  EXPECT_EQ(timedemo.options.replayPath, "t.rec");
  EXPECT_EQ(timedemo.options.mode, RunMode::TIMEDEMO);
  ParsedOptions window = parseOptions({"--fullscreen", "--mute", "--scale=3", "--clock=1:00:00"});
  ASSERT_EQ(window.error, "");
  EXPECT_TRUE(window.options.fullscreen && window.options.mute);
  EXPECT_EQ(window.options.scale, 3);
  EXPECT_EQ(window.options.clock->hours, 1) << "the window's clock can be set too";
  ParsedOptions picture = parseOptions(
      {"--filter", "nearest", "--picture", "retrace", "--vsync", "off", "--volume", "35"});
  ASSERT_EQ(picture.error, "");
  EXPECT_EQ(picture.options.filter, ScaleFilter::NEAREST);
  EXPECT_EQ(picture.options.picture, PictureMode::RETRACE);
  EXPECT_FALSE(picture.options.vsync);
  EXPECT_EQ(picture.options.volumePercent, 35);
  // The values given above all differ from these defaults: nearest against sharp, retrace against
  // steady, off against on, 35 against 100. An option that the parser accepted but did not store
  // would therefore show up.
  const Options defaults;
  EXPECT_TRUE(defaults.filter == ScaleFilter::SHARP && defaults.picture == PictureMode::STEADY &&
              defaults.vsync && defaults.volumePercent == 100);
  // The terminal mode takes sound, recording, script and clock options like the window does, and
  // it is not counted as headless, so the shorter headless limit does not apply.
  ParsedOptions terminal = parseOptions({"--terminal", "--mute", "--clock=1:00:00", "--record",
                                         "r.rec", "--wav", "w.wav", "--script", "s"});
  ASSERT_EQ(terminal.error, "");
  EXPECT_EQ(terminal.options.mode, RunMode::TERMINAL);
  EXPECT_FALSE(terminal.options.headless());
  EXPECT_TRUE(terminal.options.mute);
  EXPECT_EQ(terminal.options.maxMachineNs, MAX_RUN_NS) << "a person's game has no limit";
  EXPECT_EQ(terminal.options.symbols, SymbolSet::AUTO);
  EXPECT_FALSE(terminal.options.cellSize.has_value()) << "the terminal says";
  ParsedOptions drawing = parseOptions({"--terminal", "--symbols=quadrant", "--cell-size", "9x18"});
  ASSERT_EQ(drawing.error, "");
  EXPECT_EQ(drawing.options.symbols, SymbolSet::QUADRANT);
  // The parentheses around the Size keep the macro from taking the comma inside the braces as the
  // start of another argument.
  EXPECT_EQ(drawing.options.cellSize, (Size{9, 18}));
  // A replay may be shown in the terminal, whereas --timedemo is a mode of its own and is refused
  // together with --terminal.
  EXPECT_EQ(parseOptions({"--terminal", "--replay", "r"}).error, "");
}

// A name may be cut short as long as one option alone begins that way: --spee can only be --speed,
// as --speaker parts from it at the fourth letter, while --s fits several and is refused.
TEST(Options, ShortenedNamesAndRepeatedSettings) {
  EXPECT_EQ(parseOptions({"--spee", "50"}).options.speedPercent, 50);
  EXPECT_EQ(parseOptions({"--headl", "--max-s=2"}).options.maxMachineNs, 2'000'000'000u);
  // A repeated setting replaces the earlier one and a repeated switch changes nothing. This does
  // not hold for every option: --wav given twice is an error.
  ParsedOptions twice = parseOptions({"--speed", "50", "--speed", "70", "--script", "a", "--script",
                                      "b", "--headless", "--headless"});
  ASSERT_EQ(twice.error, "");
  EXPECT_EQ(twice.options.speedPercent, 70) << "the last one wins";
  EXPECT_EQ(twice.options.scriptPath, "b");
  EXPECT_TRUE(parseOptions({"-h"}).options.help);
}

// Hours may have one digit or two, but minutes and seconds need two. The fraction is read by its
// place, so .5 is 50 hundredths and .05 is 5; reading its digits as a plain number would give 5
// for both.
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
    // This refers into parsed, which therefore has to be a named variable that lives to the end of
    // the loop body.
    const console::TimeOfDay& t = *parsed.options.clock;
    EXPECT_EQ(t.hours, c.h) << c.text;
    EXPECT_EQ(t.minutes, c.m) << c.text;
    EXPECT_EQ(t.seconds, c.s) << c.text;
    EXPECT_EQ(t.hundredths, c.cc) << c.text;
  }
}

// Takes the outermost accepted values; their refused neighbours, such as 9 and 1001 for --speed,
// are among the usage errors below.
TEST(Options, RangesAtTheirEnds) {
  EXPECT_EQ(parseOptions({"--speed", "10"}).options.speedPercent, 10);
  EXPECT_EQ(parseOptions({"--speed", "1000"}).options.speedPercent, 1000);
  EXPECT_EQ(parseOptions({"--scale", "1"}).options.scale, 1);
  EXPECT_EQ(parseOptions({"--speaker", "filtered"}).options.speaker,
            SpeakerResponse::SMALL_SPEAKER);
  EXPECT_EQ(parseOptions({"--max-seconds", "0.5"}).options.maxMachineNs, 500'000'000u);
  // One nanosecond is the least that can be asked for, as a limit that rounds to zero is refused.
  EXPECT_EQ(parseOptions({"--max-seconds", "0.000000001"}).options.maxMachineNs, 1u);
  // Cells from 4 to 64 pixels across, 1.2 to 3 times as high as wide.
  for (const Size cell :
       {Size{4, 5}, Size{4, 12}, Size{10, 12}, Size{10, 30}, Size{64, 77}, Size{64, 192}}) {
    // The heights follow from the width. For 4 across, 1.2 times is 4.8, so 5 is the least whole
    // height, and 3 times is 12. For 64 across, 76.8 makes 77 the least, and 192 is the most. One
    // pixel beyond, as in 10x11 or 10x31, is refused.
    const std::string text = std::to_string(cell.width) + "x" + std::to_string(cell.height);
    EXPECT_EQ(parseOptions({"--terminal", "--cell-size", text}).options.cellSize, cell) << text;
  }
}

TEST(Options, MaxSecondsRoundsToTheNanosecondUpToTheLongestRun) {
  // The expected counts are exact, so no digit may be lost on the way. 1.5 ns goes up to 2 and
  // 1.49999 ns goes down to 1. The range is judged after rounding: 999999999.9999999996 seconds
  // are 0.4 ns short of the longest run and round up to just that.
  const struct {
    const char* text;
    uint64_t ns;
  } accepted[] = {
      {"1e2", 100'000'000'000u},
      {"1E+2", 100'000'000'000u},
      {"2.5e-3", 2'500'000u},
      {"70.60000000000011", 70'600'000'000u},
      {"0.0000000015", 2u},  // a half upwards
      {"0.00000000149999", 1u},
      {".5", 500'000'000u},
      {"5.", 5'000'000'000u},
      {"000000000000000000000012", 12'000'000'000u},
      {"4294967.296", 4'294'967'296'000'000u},
      {"1000000000", MAX_RUN_NS},
      {"1e9", MAX_RUN_NS},
      {"0.000000000001e21", MAX_RUN_NS},
      {"999999999.9999999996", MAX_RUN_NS},
  };
  for (const auto& c : accepted) {
    const ParsedOptions parsed = parseOptions({"--max-seconds", c.text});
    EXPECT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(parsed.options.maxMachineNs, c.ns) << c.text;
  }
  // Beyond the longest run, nothing left once rounded, or no such number: the message says
  // the rule.
  for (const char* text : {"4294967296", "1000000000.000000001",
                           "1e10",       "1e99999999999999999999",
                           "0",          "0.0000000004",
                           "1e-10",      "0e99999999999999999999",
                           "-1",         "+1",
                           "inf",        "nan",
                           "0x10",       "1e",
                           "e5",         "1e2.5",
                           "1.2.3",      ".",
                           "1,5",        " 1",
                           "1 "}) {
    // The whole message is compared here, not a part of it. Among the texts, 1000000000.000000001
    // is one nanosecond too long, 0.0000000004 rounds to nothing, and a zero stays zero whatever
    // its exponent. A sign, a space or anything left over after the number also refuses it.
    EXPECT_EQ(
        parseOptions({"--max-seconds", text}).error,
        "--max-seconds: " + quoted(text) +
            " is not a number of seconds from 0.000000001 to 1000000000 (such as 12.5 or 1e3)")
        << text;
  }
  // The configuration file's setting takes the same numbers.
  Options file;
  // parseConfiguration returns its error as text, empty on success, and writes the setting into
  // the Options it is handed.
  ASSERT_EQ(parseConfiguration("max-seconds = 1e2\n", "f", file), "");
  EXPECT_EQ(file.maxMachineNs, 100'000'000'000u);
}

// An option that would have no effect in the chosen mode is an error rather than being ignored.
// Values are quoted in the message with control characters written out, so an escape character
// appears as the four characters \x1B.
TEST(Options, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;  // part of the error
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--s", "1"},
       "option '--s' is ambiguous: it could be --script, --speed, --scale, --speaker"},
      {{"--", "x"}, "unexpected argument 'x'"},
      {{"play"}, "unexpected argument 'play'"},
      {{"--script"}, "--script needs a value"},
      {{"--headless", "--speed"}, "--speed needs a value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--speed", "9"}, "--speed: '9'"},
      {{"--speed", "1001"}, "--speed: '1001'"},
      {{"--speed", "fast"}, "--speed: 'fast'"},
      {{"--speed", "-50"}, "--speed: '-50'"},
      {{"--speed", "50.5"}, "--speed: '50.5'"},
      {{"--speed="}, "--speed needs a value, and it is empty"},
      {{"--wav", ""}, "--wav needs a value, and it is empty"},
      {{"--script="}, "--script needs a value, and it is empty"},
      {{"--record", ""}, "--record needs a value, and it is empty"},
      {{"--printer", ""}, "--printer needs a value, and it is empty"},
      {{"--replay", ""}, "--replay needs a value, and it is empty"},
      {{"--timedemo", ""}, "--timedemo needs a value, and it is empty"},
      {{"--wav", "a", "--wav", "b"}, "--wav is given twice"},
      {{"--headless", "--fullscreen"},
       "--fullscreen does nothing with --headless: it works only in the window"},
      {{"--headless", "--scale", "2"}, "--scale does nothing with --headless"},
      {{"--timedemo", "r", "--fullscreen"}, "--fullscreen does nothing with --timedemo"},
      {{"--timedemo", "r", "--scale=2"}, "--scale does nothing with --timedemo"},
      {{"--headless", "--mute"}, "--mute does nothing with --headless"},
      {{"--headless", "--keys", "pc"},
       "--keys does nothing with --headless: it works only in the window and with --terminal"},
      {{"--terminal", "--fullscreen"},
       "--fullscreen does nothing with --terminal: it works only in the window"},
      {{"--terminal", "--scale", "2"}, "--scale does nothing with --terminal"},
      {{"--headless", "--terminal"}, "--terminal cannot be used with --headless or --timedemo"},
      {{"--terminal", "--timedemo", "r"},
       "--terminal cannot be used with --headless or --timedemo"},
      {{"--speed", "5\x1b[31m"}, "--speed: '5\\x1B[31m'"},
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
      {{"--max-seconds", "1e10"}, "--max-seconds: '1e10'"},
      {{"--max-seconds", "inf"}, "--max-seconds: 'inf'"},
      {{"--scale", "0"}, "--scale: '0'"},
      {{"--scale", "17"}, "--scale: '17'"},
      {{"--speaker", "loud"}, "--speaker: 'loud'"},
      {{"--filter", "bicubic"}, "--filter: 'bicubic'"},
      {{"--picture", "torn"}, "--picture: 'torn'"},
      {{"--vsync", "yes"}, "--vsync: 'yes'"},
      {{"--volume", "101"}, "--volume: '101'"},
      {{"--volume", "-5"}, "--volume: '-5'"},
      {{"--headless", "--picture", "retrace"}, "--picture does nothing with --headless"},
      {{"--record"}, "--record needs a value"},
      {{"--record", "a", "--timedemo", "b"}, "--record cannot be used with --replay or --timedemo"},
      {{"--timedemo", "a", "--replay", "b"}, "--replay and --timedemo cannot be used together"},
      {{"--replay", "a", "--clock", "1:00:00"}, "--clock has no effect on a replay"},
      {{"--headless", "--video-size", "640x480"}, "--video-size does nothing without --video"},
      {{"--symbols", "half"},
       "--symbols does nothing in the window: it works only with --terminal"},
      {{"--headless", "--cell-size", "9x18"}, "--cell-size does nothing with --headless"},
      {{"--terminal", "--symbols", "braille"},
       "--symbols: 'braille' is none of 'auto', 'sextant', 'quadrant' and 'half'"},
      {{"--terminal", "--cell-size", "4x4"},
       "--cell-size: '4x4' is not WxH pixels of a cell, 4 to 64 across and 1.2 to 3 times as high"},
      {{"--terminal", "--cell-size", "3x6"}, "--cell-size: '3x6'"},
      {{"--terminal", "--cell-size", "65x100"}, "--cell-size: '65x100'"},
      {{"--terminal", "--cell-size", "10x31"}, "--cell-size: '10x31'"},
      {{"--terminal", "--cell-size", "10x11"}, "--cell-size: '10x11'"},
      {{"--terminal", "--cell-size", "3000x3000"}, "--cell-size: '3000x3000'"},
      {{"--terminal", "--cell-size", "10x"}, "--cell-size: '10x'"},
      {{"--terminal", "--cell-size", "x20"}, "--cell-size: 'x20'"},
      {{"--terminal", "--cell-size", "10x20x3"}, "--cell-size: '10x20x3'"},
      {{"--terminal", "--cell-size", "10X20"}, "--cell-size: '10X20'"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = parseOptions(c.arguments);
    // Only a part of the message has to match, so the cases can leave out the rest of its wording.
    // Arguments accepted by mistake fail here too, since the empty error contains none of the
    // expected parts.
    EXPECT_NE(parsed.error.find(c.expected), std::string::npos)
        << c.arguments[0] << " gave: " << parsed.error;
  }
}

// Parsing stops at --help or --version, so the unknown option, the speed below its range and the
// stray argument after them are never judged. What stands before them has already been parsed.
TEST(Options, HelpAndVersionEndTheParse) {
  ParsedOptions help = parseOptions({"--help", "--bogus"});
  EXPECT_EQ(help.error, "");
  EXPECT_TRUE(help.options.help);
  ParsedOptions version = parseOptions({"--headless", "--version", "--speed", "1", "extra"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version);
  // An error before --help still counts.
  EXPECT_NE(parseOptions({"--bogus", "--help"}).error, "");
}

// --help, the manual's option list and the completion all come from the table: each names
// every option, and --help's lines fit 80 columns.
TEST(Options, EveryTextNamesEveryOption) {
  const std::string usage = usageText();
  const std::string manual = manualOptionList();
  const std::string completion = bashCompletion();
  for (const OptionSpec& spec : optionTable()) {
    // The table holds names without their leading dashes, so they are added here.
    const std::string name = "--" + std::string(spec.name);
    EXPECT_NE(usage.find(" " + name), std::string::npos) << name;
    // The manual is groff source, where each hyphen of an option is written as a backslash and a
    // hyphen. For max-seconds the text to find is \-\-max\-seconds.
    std::string groffName = "\\-\\-";
    for (char c : spec.name) groffName += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(groffName), std::string::npos) << name;
    EXPECT_NE(completion.find(name), std::string::npos) << name;
  }
  // Walks the text line by line, measuring each without its newline. The walk relies on the last
  // line ending in a newline as well: find would otherwise return npos, and adding 1 to that wraps
  // round to 0, the start of the text.
  size_t start = 0;
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(versionText().rfind("zept ", 0), 0u);
}

}  // namespace
}  // namespace zept::host
