/*
 * Parses a command line into Options and makes the texts that describe the options, both from the
 * one option table. parseOptions works in three passes: getopt_long collects the options, their
 * values are stored in the order given, and then the combinations and the mode are checked.
 * Settings of the configuration file come in through applySetting and applyTerminalSetting, which
 * use the same store functions, and the result is handed to parseOptions as its base, so the
 * command line is stored over it. The small parsers for times, sizes and numbers are shared by
 * both ways in. The last part writes --help, the manual page's option list and synopsis, and the
 * bash completion.
 */
#include "host/settings/options.h"

#include <getopt.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "host/core/input_file.h"
#include "host/input/script.h"

#ifndef ZEPT_VERSION
// A build that defines no version still compiles, and --version then prints zept unknown.
#define ZEPT_VERSION "unknown"
#endif

namespace zept::host {
namespace {

// getopt_long's code for the long option optionTable()[i]: LONG_OPTION_CODE + i, past every letter.
constexpr int LONG_OPTION_CODE = 256;

// False for an empty text as well, so callers need no test of their own for a missing number.
// Signs and spaces are no digits, so "+5" and " 5" fail too.
bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // isdigit is undefined for negative values, which a plain char above 127 can be; hence the
    // cast.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string dashed(const OptionSpec& spec) {
  return "--" + std::string(spec.name);
}

// The words are chosen to end a sentence such as "--scale does nothing with --headless", and
// whereItWorks joins the same words into a list.
std::string_view modeName(RunMode mode) {
  switch (mode) {
    case RunMode::WINDOW:
      return "in the window";
    case RunMode::TERMINAL:
      return "with --terminal";
    case RunMode::HEADLESS:
      return "with --headless";
    case RunMode::TIMEDEMO:
      return "with --timedemo";
  }
  return "";
}

// Turns a mode into the bit that the table's mode sets are made of, so that a simple AND tells
// whether an option works in it.
uint8_t modeBit(RunMode mode) {
  switch (mode) {
    case RunMode::WINDOW:
      return IN_WINDOW;
    case RunMode::TERMINAL:
      return IN_TERMINAL;
    case RunMode::HEADLESS:
      return IN_HEADLESS;
    case RunMode::TIMEDEMO:
      return IN_TIMEDEMO;
  }
  return 0;
}

// Where an option works, for the message that refuses it elsewhere.
std::string whereItWorks(uint8_t modes) {
  std::vector<std::string_view> places;
  for (RunMode mode : {RunMode::WINDOW, RunMode::TERMINAL, RunMode::HEADLESS, RunMode::TIMEDEMO}) {
    if (modes & modeBit(mode)) places.push_back(modeName(mode));
  }
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    // The last place is joined with "and", the ones before it with commas: three places read as in
    // the window, with --terminal and with --headless.
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += places[i];
  }
  return text;
}

// Stores an option's value through its table entry; label names the option in the message:
// "--speed" on the command line, "speed" in the configuration file.
std::string apply(Options& o, const OptionSpec& spec, const std::string& v,
                  const std::string& label) {
  // The quoted value is put into the message before the store function runs, so each store
  // function only has to add what is wrong with it.
  return spec.value->store(o, v, label + ": " + quoted(v));
}

// One option as found on the command line, with "" as the value of a flag. Settings from the base
// never get into this list, which is how parseOptions tells the two sources apart.
struct Given {
  const OptionSpec* spec;
  std::string value;
};

// The long option an argument names, for the messages getopt_long leaves to us.
std::string optionWord(const std::string& argument) {
  // Cuts off a value joined with "=", so --speed=5 gives --speed. Without "=", find returns npos
  // and the whole argument is kept.
  return argument.substr(0, argument.find('='));
}

// Why getopt_long refused an argument: it names no option, names several, or gives a value to
// an option that takes none.
std::string unknownOption(const std::string& argument, int shortOption) {
  // For a short option getopt_long leaves the letter in optopt, and the message is built from that
  // letter alone.
  if (!argument.starts_with("--")) {
    return "unknown option " + quoted(std::string("-") + static_cast<char>(shortOption));
  }
  const std::string word = optionWord(argument);
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& spec : optionTable()) {
    // An exact name beats longer names that begin with it, as getopt_long does it: video is found
    // as itself and not as a prefix of video-size. The assignment also drops prefix matches
    // collected before it.
    if (spec.name == std::string_view(word).substr(2)) {
      matches = {&spec};
      break;
    }
    if (spec.name.starts_with(std::string_view(word).substr(2))) matches.push_back(&spec);
  }
  // A word of two characters is the bare "--" left from an argument like "--=x". The empty name
  // after it is a prefix of each option, and without this test the message would list the whole
  // table.
  if (matches.empty() || word.size() == 2) return "unknown option " + quoted(word);
  // With a single match the name itself was good, so what getopt_long refused is the value:
  // --mute=1 gives --mute takes no value.
  if (matches.size() == 1) return dashed(*matches[0]) + " takes no value";
  std::string names;
  // For --sp the names are --speed and --speaker, in the order of the table.
  for (const OptionSpec* spec : matches) names += (names.empty() ? "" : ", ") + dashed(*spec);
  return "option " + quoted(word) + " is ambiguous: it could be " + names;
}

}  // namespace

// Starts from the ready set that keys names and adds the bindings of the configuration file
// second, so that they go over the set.
KeyBindings Options::keyBindings() const {
  KeyBindings all = KeyBindings::of(keys);
  all.add(bindings);
  return all;
}

// No value means that the program does not repeat held keys itself. Setting just one of the two
// numbers is enough to turn the repeat on; the other then takes its default.
std::optional<RepeatPace> Options::keyRepeat() const {
  if (!repeatDelayMs && !repeatRate) return std::nullopt;
  RepeatPace pace;
  pace.delayMs = repeatDelayMs.value_or(DEFAULT_REPEAT_DELAY_MS);
  pace.rate = repeatRate.value_or(DEFAULT_REPEAT_RATE);
  return pace;
}

// Stores one top-level setting of the configuration file. A name that is no setting sets unknown
// and returns "", so a caller must look at unknown before it takes "" for success.
std::string applySetting(Options& o, std::string_view name, const std::string& value,
                         bool& unknown) {
  unknown = false;
  for (const OptionSpec& spec : optionTable()) {
    // Options such as script or headless are in the table but not marked as settings, so the file
    // cannot choose a mode or an input file for a run.
    if (!spec.setting || spec.name != name) continue;
    std::string v = value;
    if (spec.kind == OptionKind::FLAG) {
      // The file accepts four spellings for each state, in lower case only. They are reduced to
      // true and false here because storeFlag takes everything but "false" as on.
      if (v == "true" || v == "yes" || v == "on" || v == "1") {
        v = "true";
      } else if (v == "false" || v == "no" || v == "off" || v == "0") {
        v = "false";
      } else {
        // An empty value of a flag ends here too, unlike on the command line, where a flag without
        // a value means on.
        return std::string(name) + ": " + quoted(value) + " is neither true nor false";
      }
    } else if (v.empty()) {
      return std::string(name) + ": the value is empty";
    }
    // A setting of the file is not one given on the command line: a replay still takes its
    // recording's speed and speaker.
    const bool speedGiven = o.speedGiven, speakerGiven = o.speakerGiven;
    // The label is the bare name, so a message speaks of speed as the file writes it and not of
    // --speed.
    std::string error = apply(o, spec, v, std::string(name));
    o.speedGiven = speedGiven;
    o.speakerGiven = speakerGiven;
    return error;
  }
  unknown = true;
  return {};
}

// The [terminal] section's counterpart of applySetting. Its two names are not marked as settings
// in the table, so they are accepted here and stay unknown at the top level. unknown must be
// looked at first here as well.
std::string applyTerminalSetting(Options& o, std::string_view name, const std::string& value,
                                 bool& unknown) {
  unknown = name != "symbols" && name != "cell-size";
  if (unknown) return {};
  if (value.empty()) return std::string(name) + ": the value is empty";
  for (const OptionSpec& spec : optionTable()) {
    // The value goes through the same store function as --symbols or --cell-size, so both places
    // accept the same texts.
    if (spec.name == name) return apply(o, spec, value, std::string(name));
  }
  return {};
}

// No value can mean two things: the option has no show function, or it has one and nothing is set
// at the moment.
std::optional<std::string> settingValue(const Options& o, const OptionSpec& spec) {
  if (spec.value->show == nullptr) return std::nullopt;
  return spec.value->show(o);
}

// Reads the hours with one or two digits, minutes and seconds with exactly two, and an optional
// fraction. For 9:05:07.5 the parts are 9, 05, 07 and 5, which gives 50 hundredths.
std::optional<console::TimeOfDay> parseTimeOfDay(std::string_view text) {
  size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view hours = text.substr(0, first);
  std::string_view minutes = text.substr(first + 1, second - first - 1);
  std::string_view rest = text.substr(second + 1);
  std::string_view secs = rest.substr(0, rest.find('.'));
  std::string_view fraction;
  if (rest.find('.') != std::string_view::npos) {
    fraction = rest.substr(rest.find('.') + 1);
    // A dot with nothing after it is refused, and so are more than two digits, since a third could
    // not be kept in hundredths.
    if (fraction.empty() || fraction.size() > 2 || !allDigits(fraction)) return std::nullopt;
  }
  // The lengths are checked apart from the ranges because parseWholeNumber would take 5 or 005 as
  // minutes. A third colon fails here as well: in 1:02:03:04 the seconds would be 03:04, five
  // characters long.
  if (hours.empty() || hours.size() > 2 || minutes.size() != 2 || secs.size() != 2) {
    return std::nullopt;
  }
  auto h = parseWholeNumber(hours, 0, 23);
  auto m = parseWholeNumber(minutes, 0, 59);
  auto s = parseWholeNumber(secs, 0, 59);
  if (!h || !m || !s) return std::nullopt;
  console::TimeOfDay time{*h, *m, *s, 0};
  if (!fraction.empty()) {
    // A single digit counts tenths: .5 gives 5 * 10 + 0 = 50, and .05 gives 0 * 10 + 5 = 5.
    time.hundredths = (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
  }
  return time;
}

// Writes two digits in each place, so 9:05:07.5 comes back as 09:05:07.50, which parseTimeOfDay
// reads to the same time.
std::string formatTimeOfDay(const console::TimeOfDay& time) {
  // Four ints of at most 11 characters, three separators and the final zero need 48 bytes, so the
  // text is never cut.
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                time.hundredths);
  return text;
}

std::optional<int> parseWholeNumber(std::string_view text, int low, int high) {
  // Nine digits make at most 999999999, which fits an int of 32 bits, so the conversion below
  // cannot overflow and its result needs no check. Leading zeros are accepted within the nine
  // characters: 007 is 7.
  if (!allDigits(text) || text.size() > 9) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Size> parseCellSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parseWholeNumber(text.substr(0, x), 1, MAX_CELL_SIZE);
  // The height may reach three times the largest width, because a cell can be up to three times as
  // high as wide; plausibleCellSize then checks the shape itself. A second x, as in 8x16x2, leaves
  // 16x2 here, which is no number.
  const std::optional<int> height = parseWholeNumber(text.substr(x + 1), 1, 3 * MAX_CELL_SIZE);
  if (!width || !height) return std::nullopt;
  const Size cell{*width, *height};
  if (!plausibleCellSize(cell)) return std::nullopt;
  return cell;
}

// The lower limit of 1.2 is written in whole numbers as height * 5 >= width * 6. A cell of 10x12
// just passes with 60 against 60, 10x11 fails with 55, and 8x16 passes with 80 against 48 and 16
// against a limit of 24.
bool plausibleCellSize(Size cell) {
  return cell.width >= MIN_CELL_SIZE && cell.width <= MAX_CELL_SIZE &&
         cell.height >= MIN_CELL_SIZE && cell.height * 5 >= cell.width * 6 &&
         cell.height <= cell.width * 3;
}

std::optional<Size> parseVideoSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parseWholeNumber(text.substr(0, x), 64, 3840);
  const std::optional<int> height = parseWholeNumber(text.substr(x + 1), 48, 2880);
  // Both sides must be even: 640x480 passes and 640x481 is refused, not rounded.
  if (!width || !height || *width % 2 != 0 || *height % 2 != 0) return std::nullopt;
  return Size{*width, *height};
}

// The one place that holds the speed limits for a text, so other readers of a speed can accept the
// same range as --speed.
std::optional<int> parseSpeedPercent(std::string_view text) {
  return parseWholeNumber(text, MIN_SPEED_PERCENT, MAX_SPEED_PERCENT);
}

// base holds the settings that lie under the command line; the options given here are stored over
// a copy of it. On an error the options are only partly filled, so a caller must look at error
// first. After --help or --version the function returns early, before the checks between options
// and before the default run length is set.
ParsedOptions parseOptions(const std::vector<std::string>& arguments, const Options& base) {
  ParsedOptions parsed;
  parsed.options = base;
  // getopt_long takes a C argument vector; it may permute it, so it gets copies.
  std::vector<std::string> words;
  words.emplace_back("zept");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // must not change while argv is in use.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<option> longOptions;
  // The colon after the plus makes getopt_long return ':' for a missing value, where it would
  // otherwise return '?' as for an unknown option. The two get different messages below.
  std::string shortOptions = "+:";  // stop at the first argument that is no option
  for (const OptionSpec& spec : optionTable()) {
    const int hasValue = spec.valueName.empty() ? no_argument : required_argument;
    // Each its own code, so that a prefix of several names is ambiguous.
    const int code = LONG_OPTION_CODE + static_cast<int>(&spec - optionTable().data());
    longOptions.push_back({spec.name.data(), hasValue, nullptr, code});
    if (spec.shortName != 0) {
      shortOptions.push_back(spec.shortName);
      if (hasValue == required_argument) shortOptions.push_back(':');
    }
  }
  // getopt_long finds the end of the list by this entry of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<Given> given;
  // Keeps getopt_long from printing messages of its own; the errors go back to the caller in
  // parsed.error.
  opterr = 0;
  optind = 0;  // a fresh scan, however often this is called
  const int argc = static_cast<int>(words.size());
  for (;;) {
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    // The end of the options: no words left, a bare "--", or the first word that is no option. The
    // test for an unexpected argument after the loop tells these apart by optind.
    if (c == -1) break;
    const std::string argument = argv[static_cast<size_t>(optind) - 1];
    const OptionSpec* spec = nullptr;
    if (c >= LONG_OPTION_CODE) {
      spec = &optionTable()[c - LONG_OPTION_CODE];
    } else if (c != '?' && c != ':') {
      for (const OptionSpec& s : optionTable()) {
        if (s.shortName == c) spec = &s;
      }
    }
    if (c == ':') {
      parsed.error = optionWord(argument) + " needs a value";
      return parsed;
    }
    if (!spec) {
      parsed.error = unknownOption(argument, optopt);
      return parsed;
    }
    // Values are only collected here and stored after the scan. So a mistake in the form of the
    // command line is reported before a bad value: --speed 5 with an unknown option after it gives
    // the message about the unknown option.
    given.push_back({spec, optarg ? std::string(optarg) : std::string()});
    if (spec->kind == OptionKind::ACTION) break;  // what follows is not looked at
  }
  // An action can only be the last one collected, since the scan stops at it. In that case words
  // are left over on purpose and are no error.
  if (given.empty() || given.back().spec->kind != OptionKind::ACTION) {
    if (optind < argc) {
      parsed.error = "unexpected argument " + quoted(words[static_cast<size_t>(optind)]);
      return parsed;
    }
  }

  Options& o = parsed.options;
  for (size_t i = 0; i < given.size(); ++i) {
    const OptionSpec& spec = *given[i].spec;
    // An option whose value is missing altogether was caught in the scan; this is for one given as
    // empty text, such as --script= with nothing after it.
    if (!spec.valueName.empty() && given[i].value.empty()) {
      parsed.error = dashed(spec) + " needs a value, and it is empty";
      return parsed;
    }
    // Other options may be repeated, and the later value is stored over the earlier one. Two
    // output files would leave the first one silently unwritten, so that is an error. A printer
    // file from the configuration is not in given and is simply replaced.
    if (spec.kind == OptionKind::OUTPUT_FILE) {
      for (size_t j = 0; j < i; ++j) {
        if (given[j].spec == &spec) {
          parsed.error = dashed(spec) + " is given twice: a run writes one such file";
          return parsed;
        }
      }
    }
    parsed.error = apply(o, spec, given[i].value, dashed(spec));
    // The first refused value ends the pass, even when --help follows it.
    if (!parsed.error.empty()) return parsed;
    // Help and version are shown whatever the other options say together, so none of the checks
    // below apply.
    if (spec.kind == OptionKind::ACTION) return parsed;
  }

  bool replay = false, terminal = false, headless = false, clockGiven = false;
  bool videoSizeGiven = false;
  // These marks are taken from the list and not from the Options, where a value from the command
  // line looks the same as a default or a value of the configuration. The names are compared as
  // text, so an option renamed in the table must be renamed here too, or its check no longer takes
  // effect.
  for (const Given& g : given) {
    if (g.spec->name == "video-size") videoSizeGiven = true;
    if (g.spec->name == "replay") replay = true;
    if (g.spec->name == "terminal") terminal = true;
    if (g.spec->name == "headless" || g.spec->name == "timedemo") headless = true;
    if (g.spec->name == "clock") clockGiven = true;
  }
  if (!o.configPath.empty() && o.noConfig) {
    parsed.error = "--config and --no-config cannot be used together";
    return parsed;
  }
  // Both choose a mode and storeMode keeps the first, so without this check the second would be
  // dropped without a word.
  if (terminal && headless) {
    parsed.error = "--terminal cannot be used with --headless or --timedemo";
    return parsed;
  }
  // videoSize has a default, so the field itself cannot show whether a size was asked for.
  if (videoSizeGiven && o.videoPath.empty()) {
    parsed.error = "--video-size does nothing without --video";
    return parsed;
  }
  // Both options keep their file in replayPath, where the later one has replaced the earlier, so
  // the path alone cannot show that two were given.
  if (replay && o.timedemo()) {
    parsed.error = "--replay and --timedemo cannot be used together";
    return parsed;
  }
  // The path of a timedemo lies in replayPath too, so this one test covers both.
  if (!o.recordPath.empty() && !o.replayPath.empty()) {
    parsed.error = "--record cannot be used with --replay or --timedemo";
    return parsed;
  }
  // A start time typed next to a replay is a contradiction and is refused. One that only comes
  // from the configuration is a standing preference, and it must not stop every replay, so it is
  // dropped.
  if (!o.replayPath.empty() && o.clock) {
    if (clockGiven) {
      parsed.error = "--clock has no effect on a replay: the recording holds every clock reading";
      return parsed;
    }
    o.clock.reset();  // the configuration's: the recording's clock readings stand
  }
  // Needs the final mode, which a later option may have changed, so it cannot be done while the
  // values are stored. Only options of the command line are checked: fullscreen in the
  // configuration does not stop a headless run, but --fullscreen with --headless gives
  // --fullscreen does nothing with --headless: it works only in the window.
  for (const Given& g : given) {
    if (!(g.spec->modes & modeBit(o.mode))) {
      parsed.error = dashed(*g.spec) + " does nothing " + std::string(modeName(o.mode)) +
                     ": it works only " + whereItWorks(g.spec->modes);
      return parsed;
    }
  }
  // A limit from the configuration counts as given and is kept. Otherwise only a plain headless
  // run gets the shorter default; a timedemo has its own mode and so falls under the long limit
  // with the replays.
  if (!o.maxSecondsGiven) {
    // A replay ends where its recording ends, the window when the player ends it.
    o.maxMachineNs =
        o.mode == RunMode::HEADLESS && o.replayPath.empty() ? HEADLESS_DEFAULT_RUN_NS : MAX_RUN_NS;
  }
  return parsed;
}

namespace {

// "--name VALUE", or "--name" for a flag.
std::string withValue(const OptionSpec& spec) {
  std::string text = dashed(spec);
  if (!spec.valueName.empty()) text += " " + std::string(spec.valueName);
  return text;
}

}  // namespace

// Sets the options in two columns. The left part and the first help line share a line where there
// is room, and the further help lines start below the first at the same column.
std::string usageText() {
  constexpr size_t HELP_COLUMN = 24;
  std::string text =
      "Usage: zept [OPTION]...\n"
      "A ball-and-paddle game on an emulated PC-class console.\n\n";
  for (const OptionSpec& spec : optionTable()) {
    std::string left = "  ";
    if (spec.shortName != 0) left += std::string("-") + spec.shortName + ", ";
    left += withValue(spec);
    std::string_view help = spec.help;
    bool first = true;
    // The test of first lets an option with an empty help text still print its name once.
    while (!help.empty() || first) {
      const size_t end = help.find('\n');
      const std::string_view line = help.substr(0, end);
      // Without a further line break the rest becomes empty, which ends the loop after this line.
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
      if (first) {
        text += left;
        // A left part of 23 characters or more gets a line of its own, so at least two spaces
        // stand between the columns. "--clock HH:MM:SS[.cc]" with its two leading spaces is 23
        // long and breaks; "--script FILE" is 15 long and gets 9 spaces.
        if (left.size() + 1 >= HELP_COLUMN) {
          text += "\n" + std::string(HELP_COLUMN, ' ');
        } else {
          text += std::string(HELP_COLUMN - left.size(), ' ');
        }
        first = false;
      } else {
        text += std::string(HELP_COLUMN, ' ');
      }
      text += std::string(line) + "\n";
    }
  }
  // This part is fixed text and does not come from the table, so a change of the keys or the exit
  // statuses has to be made here by hand.
  text += R"(
Keys: F4/F5 move the paddle, F1 opens the play-again prompt, F2, F3, F6-F10,
keypad 8 and keypad 4 (cursor up and cursor left of the keypad, NumLock off)
quit, q or Q during play quits, Ctrl+NumLock pauses, Ctrl+PrtSc switches
printer echo, Alt+Enter switches fullscreen, Ctrl+Alt+S saves a screenshot in
the pictures folder, Ctrl+Alt+Up and Ctrl+Alt+Down change the volume and
Ctrl+Alt+M mutes (the window's keys, never seen by the game). The separate
arrow keys do nothing in play unless bound (--keys arrows). Key bindings, held
keys' repeat and a gamepad's map are set in $XDG_CONFIG_HOME/zept/zept.conf
(see zept(6), CONTROLS and CONFIGURATION).

Exit status: 0 when the program ran and ended; 1 when it could not start (no
display, an output file that cannot be created) or lost output on the way (a
screenshot, the WAV file, the video, the printer file, the recording or
standard output could not be written) or when a replay left its recording; 2
for a bad command line, configuration file, script or recording.
)";
  return text;
}

std::string versionText() {
  return std::string("zept ") + ZEPT_VERSION + "\n";
}

namespace {

// Plain text as groff: dashes and backslashes escaped, *bold* and _italic_ marked, a paragraph
// indented four spaces an example.
std::string groff(std::string_view text) {
  // Works through the text one character at a time, and bold and italic are each a switch that its
  // mark turns over. So *--wav* becomes \fB\-\-wav\fR. Both switches end in the roman font, so one
  // mark inside the other would end both fonts at once.
  std::string out;
  bool bold = false, italic = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      // A bare dash may be set as a hyphen by groff; the escaped one stays a minus sign that can
      // be copied into a command line.
      out += "\\-";
    } else if (c == '*') {
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
    } else if (c == '_' && (italic || i + 1 < text.size())) {
      out += italic ? "\\fR" : "\\fI";
      italic = !italic;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '(') {
      out += c;  // a groff special character, as written
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

// Splits the text at blank lines. The first paragraph follows the option's tag directly, and the
// later ones need .IP to keep the indent of the entry.
std::string manualParagraphs(std::string_view text) {
  std::string out;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find("\n\n");
    std::string_view paragraph = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    // The four spaces only mark the example and are cut off before it goes between .EX and .EE.
    // The text of --timedemo uses this: a plain paragraph, its sample line, then a plain paragraph
    // that starts with .IP.
    if (paragraph.starts_with("    ")) {
      out += ".IP\n.EX\n" + groff(paragraph.substr(4)) + "\n.EE\n";
    } else {
      out += (first ? "" : ".IP\n") + groff(paragraph) + "\n";
    }
    first = false;
  }
  return out;
}

}  // namespace

std::string manualOptionList() {
  std::string out;
  for (const OptionSpec& spec : optionTable()) {
    out += ".TP\n";
    // The name goes through groff for the dashes inside it: max-seconds becomes max\-seconds.
    std::string names = "\\-\\-" + groff(spec.name);
    if (spec.shortName != 0) names = std::string("\\-") + spec.shortName + ", " + names;
    if (spec.valueName.empty()) {
      out += ".B " + names + "\n";
    } else {
      // .BI sets its arguments in bold and italic by turns. The quotes keep the space after the
      // name within the first argument, so the value's word becomes the second and is set in
      // italic.
      out += ".BI \"" + names + " \" \"" + groff(spec.valueName) + "\"\n";
    }
    out += manualParagraphs(spec.manual);
  }
  return out;
}

// Makes one .OP line an option, which groff sets as an optional argument in brackets. The actions
// and --timedemo are passed over and get no entry here.
std::string manualSynopsis() {
  std::string out;
  for (const OptionSpec& spec : optionTable()) {
    if (spec.kind == OptionKind::ACTION || spec.name == "timedemo") continue;
    out += ".OP \\-\\-" + groff(spec.name);
    if (!spec.valueName.empty()) out += " " + groff(spec.valueName);
    out += "\n";
  }
  return out;
}

// Sorts the options by what may follow them: a file, one of a few words, or a value that cannot be
// guessed. The script looks at the word before the cursor first and falls back to the list of all
// option names.
std::string bashCompletion() {
  std::string words, withValues, fileOptions, choices;
  for (const OptionSpec& spec : optionTable()) {
    words += (words.empty() ? "" : " ") + dashed(spec);
    if (spec.shortName != 0) words += std::string(" -") + spec.shortName;
    if (spec.valueName.empty()) continue;
    if (spec.completion == "FILE") {
      // The names are joined with "|" because they become a single pattern of the shell's case
      // statement.
      fileOptions += (fileOptions.empty() ? "" : "|") + dashed(spec);
    } else if (!spec.completion.empty()) {
      std::string list(spec.completion);
      for (char& c : list) {
        if (c == '|') c = ' ';
      }
      // The table separates the choices with "|", but compgen wants spaces. For --filter the line
      // offers sharp, nearest and linear, narrowed to those that begin with the word typed so far.
      choices += "    " + dashed(spec) + ") COMPREPLY=($(compgen -W \"" + list +
                 "\" -- \"$cur\")); return ;;\n";
    } else {
      // For options such as --speed the script returns without an offer. Left out of the case,
      // they would fall through to the option names, which are no valid values there.
      withValues += (withValues.empty() ? "" : "|") + dashed(spec);
    }
  }
  return "# bash completion for zept, made from its option table\n"
         "_zept() {\n"
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  case \"$prev\" in\n" +
         (fileOptions.empty()
              ? std::string()
              : "    " + fileOptions + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n") +
         choices + (withValues.empty() ? std::string() : "    " + withValues + ") return ;;\n") +
         "  esac\n"
         "  COMPREPLY=($(compgen -W \"" +
         words +
         "\" -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _zept zept\n";
}

}  // namespace zept::host
