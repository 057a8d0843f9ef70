/*
 * Turns the command line into Options and holds the help and version texts. parseOptions() looks
 * each argument up in a table that says whether it takes a value, then passes name and value to
 * apply(), which checks the value and stores it. The small parsers for numbers and times refuse
 * bad text by returning nullopt, and apply() makes that a message. The first error ends the parse;
 * combinations of options are checked once all arguments are read.
 */
#include "host/options.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef ZEPT_VERSION
// Stands in when the build defines no version; a definition must be something versionText() can
// append to a string.
#define ZEPT_VERSION "unknown"
#endif

namespace zept::host {
namespace {

// Refuses empty text as well as signs, spaces and points. The cast matters because isdigit is
// undefined for a negative char.
bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A whole number written with digits only, within [low, high].
std::optional<int> wholeNumber(std::string_view text, int low, int high) {
  // At most nine digits: 999,999,999 fits an int, so from_chars below cannot overflow and its
  // result needs no check. Leading zeros count towards the nine.
  if (!allDigits(text) || text.size() > 9) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A number of seconds: digits, optionally a point and more digits.
std::optional<double> seconds(std::string_view text) {
  // Without a point this is npos and the whole text is taken. Digits are needed on both sides of a
  // point: "1.5" passes, "5." and ".5" do not.
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  if (!allDigits(whole)) return std::nullopt;
  if (point != std::string_view::npos && !allDigits(text.substr(point + 1))) return std::nullopt;
  // The digit checks above have already kept out what strtod would otherwise accept: signs,
  // exponents, hexadecimal, "inf" and "nan". The copy gives it the terminating zero that a
  // string_view lacks.
  double value = std::strtod(std::string(text).c_str(), nullptr);
  // Refuses zero, such as "0.0", and a run of digits so long that it reads as infinity.
  if (!(value > 0) || value > MAX_MAX_SECONDS) return std::nullopt;
  return value;
}

}  // namespace

// Cuts the text at its first two colons and at the point. "9:05:30.5" gives hours "9", minutes
// "05", seconds "30" and fraction "5", so 09:05:30.50.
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
    // A point must bring one or two digits, so "12:00:00." is refused here rather than read as
    // having no fraction.
    if (fraction.empty() || fraction.size() > 2 || !allDigits(fraction)) return std::nullopt;
  }
  // A third colon is caught here too: "12:00:00:00" leaves "00:00" as the seconds, which is not
  // two characters long.
  if (hours.empty() || hours.size() > 2 || minutes.size() != 2 || secs.size() != 2) {
    return std::nullopt;
  }
  auto h = wholeNumber(hours, 0, 23);
  auto m = wholeNumber(minutes, 0, 59);
  auto s = wholeNumber(secs, 0, 59);
  if (!h || !m || !s) return std::nullopt;
  console::TimeOfDay time{*h, *m, *s, 0};
  if (!fraction.empty()) {
    // A single digit means tenths: "5" gives 50 hundredths, "05" gives 5.
    time.hundredths = (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
  }
  return time;
}

std::string formatTimeOfDay(const console::TimeOfDay& time) {
  // Room for any four ints: at most 11 characters each, three separators and the terminating zero
  // make 48.
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                time.hundredths);
  return text;
}

namespace {

struct OptionName {
  std::string_view name;
  bool takesValue;
};

// Each name here needs its branch in apply(), which would otherwise accept the option and silently
// store nothing. takesValue decides whether parseOptions() consumes the next argument.
constexpr OptionName kOptions[] = {
    {"--headless", false},   {"--script", true},  {"--clock", true},       {"--speed", true},
    {"--max-seconds", true}, {"--wav", true},     {"--fullscreen", false}, {"--scale", true},
    {"--mute", false},       {"--printer", true}, {"--speaker", true},     {"--help", false},
    {"--version", false},    {"--record", true},  {"--replay", true},      {"--timedemo", true},
};

// Stores the option's value; returns an error message, empty when the value is good.
std::string apply(Options& o, std::string_view name, const std::string& v) {
  // v is empty for the options that take no value. An option given twice keeps its last value, as
  // each branch overwrites what was stored.
  if (name == "--headless") {
    o.headless = true;
  } else if (name == "--script") {
    o.scriptPath = v;
  } else if (name == "--clock") {
    o.clock = parseTimeOfDay(v);
    if (!o.clock) return "--clock: '" + v + "' is not a time of day HH:MM:SS[.cc]";
  } else if (name == "--speed") {
    auto n = wholeNumber(v, MIN_SPEED_PERCENT, MAX_SPEED_PERCENT);
    // The limits are written out in this message, so it must change along with MIN_SPEED_PERCENT
    // and MAX_SPEED_PERCENT.
    if (!n) return "--speed: '" + v + "' is not a whole percentage from 10 to 1000";
    o.speedPercent = *n;
    // Set even when the value equals the default, so that "--speed 100" can be told from no
    // --speed.
    o.speedGiven = true;
  } else if (name == "--max-seconds") {
    auto n = seconds(v);
    if (!n) return "--max-seconds: '" + v + "' is not a number of seconds above 0";
    o.maxSeconds = *n;
    o.maxSecondsGiven = true;
  } else if (name == "--wav") {
    o.wavPath = v;
  } else if (name == "--fullscreen") {
    o.fullscreen = true;
  } else if (name == "--scale") {
    auto n = wholeNumber(v, 1, MAX_SCALE);
    if (!n) return "--scale: '" + v + "' is not a whole number from 1 to 16";
    o.scale = *n;
  } else if (name == "--mute") {
    o.mute = true;
  } else if (name == "--printer") {
    o.printerPath = v;
  } else if (name == "--record") {
    o.recordPath = v;
  } else if (name == "--replay") {
    o.replayPath = v;
  } else if (name == "--timedemo") {
    o.timedemoPath = v;
  } else if (name == "--speaker") {
    o.speakerGiven = true;
    if (v == "filtered") {
      o.speaker = SpeakerResponse::SMALL_SPEAKER;
    } else if (v == "raw") {
      o.speaker = SpeakerResponse::RAW;
    } else {
      return "--speaker: '" + v + "' is neither 'filtered' nor 'raw'";
    }
  } else if (name == "--help") {
    o.help = true;
  } else if (name == "--version") {
    o.version = true;
  }
  return {};
}

// Matches whole names only, without abbreviations. The pointer leads into the constant table and
// stays valid.
const OptionName* findOption(std::string_view name) {
  for (const OptionName& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

// On an error, the options stored before it remain in the result, so a caller must look at error
// before using them.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument;
    std::optional<std::string> value;
    // Splits at the first '=' only: "--wav=a=b.wav" gives the value "a=b.wav". An argument without
    // the leading "--" is never split.
    if (size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const OptionName* option = findOption(name);
    if (!option) {
      parsed.error = argument.starts_with("-") ? "unknown option '" + name + "'"
                                               : "unexpected argument '" + argument + "'";
      return parsed;
    }
    if (option->takesValue) {
      // "--wav=" does have a value, an empty one, so it does not take the next argument.
      if (!value) {
        if (i + 1 == arguments.size()) {
          parsed.error = name + " needs a value";
          return parsed;
        }
        // The next argument is taken whatever it looks like: "--wav --mute" names a file "--mute"
        // and mutes nothing.
        value = arguments[++i];
      }
    } else if (value) {
      // Reached for "--mute=1" and also for "--mute=", since value is set even when empty.
      parsed.error = name + " takes no value";
      return parsed;
    }
    parsed.error = apply(parsed.options, name, value.value_or(""));
    if (!parsed.error.empty()) return parsed;
    // Returning here also skips the checks of combinations below.
    if (parsed.options.help || parsed.options.version) return parsed;
  }
  // Checked after the loop so that the order of the options does not matter. An empty path counts
  // as an option not given.
  const Options& o = parsed.options;
  if (!o.recordPath.empty() && (!o.replayPath.empty() || !o.timedemoPath.empty())) {
    parsed.error = "--record cannot be used with --replay or --timedemo";
  } else if (!o.replayPath.empty() && !o.timedemoPath.empty()) {
    parsed.error = "--replay and --timedemo cannot be used together";
  } else if ((!o.replayPath.empty() || !o.timedemoPath.empty()) && o.clock) {
    parsed.error = "--clock has no effect on a replay: the recording holds every clock reading";
  }
  return parsed;
}

// Defaults and ranges are plain text here and must be kept in step with Options and its constants.
std::string usageText() {
  return R"(Usage: zept [OPTION]...
A ball-and-paddle game on an emulated PC-class console.

  --headless            no window and no sound device: machine time only, keys from
                        the script; ends after --max-seconds of machine time
  --script FILE         timed key presses and screenshots (see zept(6))
  --clock HH:MM:SS[.cc] time of day at start (headless default 12:00:00.00)
  --speed PERCENT       pace of the emulated machine, 10 to 1000 (default 100)
  --max-seconds N       headless: machine seconds before the program ends (default 600)
  --wav FILE            write everything the speaker plays (16-bit mono, 48000 Hz)
  --fullscreen          start in fullscreen (Alt+Enter switches)
  --scale N             window at N times 320x240 (default: fit the desktop)
  --mute                no sound from the audio device
  --printer FILE        where printer echo (Ctrl+PrtSc) writes (default: discarded)
  --speaker filtered|raw  small-speaker response (default) or the plain square wave
  --record FILE         write a recording of the run: every key event, clock reading
                        and byte of redirected input, at its machine time
  --replay FILE         play a recording back to the identical game (live keys are
                        ignored; closing the window ends the replay)
  --timedemo FILE       replay a recording headless as fast as possible and print
                        frames, machine and wall seconds, their ratio and the hashes
                        of the final picture and of the sound
  --help                show this text and exit
  --version             show the version and exit

Keys: F4/F5 move the paddle, F1 opens the play-again prompt, F2, F3, F6-F10,
cursor up and cursor left quit, q or Q during play quits, Ctrl+NumLock pauses,
Ctrl+PrtSc switches printer echo, Alt+Enter switches fullscreen, Ctrl+Alt+S
saves a screenshot in the pictures folder.

Exit status: 0 when the program ran and ended; 1 when it could not start (no
display, an output file that cannot be created) or lost output on the way (a
screenshot, the WAV file or the recording could not be written) or when a
replay left its recording; 2 for a bad command line, script or recording.
)";
}

std::string versionText() {
  return std::string("zept ") + ZEPT_VERSION + "\n";
}

}  // namespace zept::host
