/*
 * Turns the text of an option into fields of Options and back, through a pair of plain functions
 * for each option. Shared templates, given a pointer to the field, cover paths, flags, named
 * values and numbers; options with ranges, formats or side effects have functions of their own. A
 * store function answers with "" or with a message built on the label and value it is handed, and
 * both the command line and the configuration file come through it. What a show function returns
 * is meant to be text that the matching store function takes again. Some options have no show
 * function, and settingValue then reports no value for them.
 */
#include "host/settings/option_values.h"

#include <cctype>

#include "host/input/script.h"
#include "host/settings/named_values.h"
#include "host/settings/options.h"

namespace zept::host::option_values {
namespace {

// The shapes that several options share.
template <std::string Options::*FIELD>
std::string storeText(Options& o, const std::string& value, const std::string& /*shown*/) {
  // Any text is taken as it stands, and whether the file exists is not looked at here. An empty
  // value does not get this far: parseOptions and applySetting refuse it first.
  o.*FIELD = value;
  return {};
}

// A flag on the command line comes without a value, so "" has to mean on.
template <bool Options::*FIELD>
std::string storeFlag(Options& o, const std::string& value, const std::string& /*shown*/) {
  // Only the exact word "false" turns the flag off. That is why applySetting first turns no, off
  // and 0 into "false"; passed on as they are, they would switch the flag on.
  o.*FIELD = value != "false";
  return {};
}

// Gives a flag's state in both directions, so an option that is off is shown as well and not left
// out.
template <bool Options::*FIELD>
std::optional<std::string> showFlag(const Options& o) {
  // These are the two words applySetting turns its other spellings into, so the text reads back to
  // the same flag.
  return o.*FIELD ? "true" : "false";
}

// FIELD may point to an enum or a bool, as long as the table NAMES holds values of the same type.
// The table is a template argument, so each option gets a function of its own that fits the plain
// pointer in OptionValue.
template <auto FIELD, const auto& NAMES>
std::string storeNamed(Options& o, const std::string& value, const std::string& shown) {
  const auto named = valueNamed(NAMES, value);
  // The message lists the table's names, so a name added there shows up here by itself. For
  // --vsync with the value maybe it reads: --vsync: 'maybe' is neither 'on' nor 'off'.
  if (!named) return shown + " is " + noneOfNames(NAMES);
  o.*FIELD = *named;
  return {};
}

// The reverse of storeNamed over the same table, so both directions share one spelling.
template <auto FIELD, const auto& NAMES>
std::optional<std::string> showNamed(const Options& o) {
  // Each value the field can take needs a name in the table. nameOf answers "" for one it lacks,
  // and applySetting would refuse that as an empty value when it is read back.
  return std::string(nameOf(NAMES, o.*FIELD));
}

// For numbers that have a meaningful default: the value is shown whether or not it was ever set.
template <int Options::*FIELD>
std::optional<std::string> showNumber(const Options& o) {
  return std::to_string(o.*FIELD);
}

// A mode option: it chooses its mode unless another mode's option did.
template <RunMode MODE>
std::string storeMode(Options& o, const std::string& /*value*/, const std::string& /*shown*/) {
  // With --timedemo before --headless the mode stays TIMEDEMO. With --terminal and --headless
  // together the first one stands here, and parseOptions then refuses the pair.
  if (o.mode == RunMode::WINDOW) o.mode = MODE;
  return {};
}

// This makes vsync a named value and not a flag, so it takes on and off but not true, yes or 1, in
// the configuration file as well.
inline constexpr Named<bool> ON_OFF_NAMES[] = {{"on", true}, {"off", false}};

// The options of a value of their own.
std::string storeClock(Options& o, const std::string& value, const std::string& shown) {
  // parseTimeOfDay gives nullopt for a bad text, which is also the field's state for no time
  // given; the test below tells the caller which of the two it is.
  o.clock = parseTimeOfDay(value);
  if (!o.clock) return shown + " is not a time of day HH:MM:SS[.cc]";
  return {};
}

// Without a start time there is nothing to show: the default depends on the mode and is not kept
// in Options.
std::optional<std::string> showClock(const Options& o) {
  if (!o.clock) return std::nullopt;
  return formatTimeOfDay(*o.clock);
}

std::string storeSpeed(Options& o, const std::string& value, const std::string& shown) {
  const std::optional<int> n = parseSpeedPercent(value);
  if (!n) return shown + " is not a whole percentage from 10 to 1000";
  // The bounds are checked in parseSpeedPercent, and the message above spells them out, so a
  // change of the limits has to be made in both places.
  o.speedPercent = *n;
  // Marks the speed as asked for on the command line. applySetting comes through here too and puts
  // the old mark back afterwards.
  o.speedGiven = true;
  return {};
}

std::string storeMaxSeconds(Options& o, const std::string& value, const std::string& shown) {
  const std::optional<uint64_t> ns = parseRoundedSeconds(value);
  // Zero has its own test because the text is rounded to whole nanoseconds: 0.0000000001 is above
  // zero as written but rounds to 0 ns. A value of 12.5 is stored as 12500000000.
  if (!ns || *ns == 0 || *ns > MAX_RUN_NS) {
    return shown + " is not a number of seconds from 0.000000001 to " +
           formatMachineSeconds(MAX_RUN_NS) + " (such as 12.5 or 1e3)";
  }
  o.maxMachineNs = *ns;
  // Keeps parseOptions from putting the mode's default over the value. Unlike the marks for speed
  // and speaker, this one also stays set when the value comes from the configuration file.
  o.maxSecondsGiven = true;
  return {};
}

std::optional<std::string> showMaxSeconds(const Options& o) {
  // parseOptions fills maxMachineNs with a default for the mode when none was given. Showing that
  // number would turn a default into a fixed limit once the text is read back.
  if (!o.maxSecondsGiven) return std::nullopt;
  return formatMachineSeconds(o.maxMachineNs);
}

std::string storeVideo(Options& o, const std::string& value, const std::string& shown) {
  o.videoPath = value;
  // The extension runs from the last dot to the end, so runs.v2/Game.MP4 gives .MP4, which is
  // lowered to .mp4 and accepted. A name without a dot gives an empty extension and is refused, as
  // is clip.mp4/out, where the text after the dot is .mp4/out.
  const size_t dot = value.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : value.substr(dot);
  // tolower is defined only for values of unsigned char and EOF, so a byte above 127 in a path has
  // to be cast before the call.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".mp4" && extension != ".webm") {
    return shown + " names neither an .mp4 nor a .webm file";
  }
  return {};
}

std::string storeVideoSize(Options& o, const std::string& value, const std::string& shown) {
  // parseVideoSize checks the ranges and that both numbers are even; nothing is stored when it
  // refuses.
  const std::optional<Size> size = parseVideoSize(value);
  if (!size) return shown + " is not WIDTHxHEIGHT in even numbers from 64x48 to 3840x2880";
  o.videoSize = *size;
  return {};
}

std::string storeScale(Options& o, const std::string& value, const std::string& shown) {
  // The message below writes the upper bound as a plain number, so it has to follow when MAX_SCALE
  // changes.
  const std::optional<int> n = parseWholeNumber(value, 1, MAX_SCALE);
  if (!n) return shown + " is not a whole number from 1 to 16";
  o.scale = *n;
  return {};
}

std::optional<std::string> showScale(const Options& o) {
  // storeScale takes nothing below 1, so 0 is free to mean that no scale was asked for and the
  // window picks its own size.
  if (o.scale == 0) return std::nullopt;
  return std::to_string(o.scale);
}

std::string storeVolume(Options& o, const std::string& value, const std::string& shown) {
  // Here 0 is a valid value, unlike for the scale, so the volume has no unset state and is always
  // shown.
  const std::optional<int> n = parseWholeNumber(value, 0, 100);
  if (!n) return shown + " is not a whole percentage from 0 to 100";
  o.volumePercent = *n;
  return {};
}

std::optional<std::string> showPrinter(const Options& o) {
  // An empty path means that printer echo is discarded. It must not be shown as a value, because
  // applySetting refuses an empty one.
  if (o.printerPath.empty()) return std::nullopt;
  return o.printerPath;
}

std::string storeCellSize(Options& o, const std::string& value, const std::string& shown) {
  const std::optional<Size> cell = parseCellSize(value);
  if (!cell)
    return shown + " is not WxH pixels of a cell, 4 to 64 across and 1.2 to 3 times as high";
  // The field is an optional: while it is unset the terminal's own answer is used where it is
  // plausible, so a stored size also marks that the user chose one.
  o.cellSize = cell;
  return {};
}

// A timedemo is a replay in a mode of its own. Sharing replayPath lets the checks in parseOptions
// that look at the path cover --replay and --timedemo together.
std::string storeTimedemo(Options& o, const std::string& value, const std::string& /*shown*/) {
  o.replayPath = value;
  // Set without looking at the mode so far, so --headless before --timedemo still ends as a
  // timedemo.
  o.mode = RunMode::TIMEDEMO;
  return {};
}

std::string storeSpeaker(Options& o, const std::string& value, const std::string& shown) {
  // The mark is set before the value is checked; a refused value ends in an error anyway. As with
  // the speed, applySetting restores the mark for a value from the configuration file.
  o.speakerGiven = true;
  return storeNamed<&Options::speaker, SPEAKER_RESPONSE_NAMES>(o, value, shown);
}

}  // namespace

// A const at namespace scope is private to its source file unless it was declared extern before.
// The declarations in option_values.h do that, and the option table can then take the addresses of
// these objects.
const OptionValue HEADLESS{storeMode<RunMode::HEADLESS>};
const OptionValue TERMINAL{storeMode<RunMode::TERMINAL>};
const OptionValue SCRIPT{storeText<&Options::scriptPath>};
const OptionValue CLOCK{storeClock, showClock};
// The value is shown even at its default, since showNumber has no unset state.
const OptionValue SPEED{storeSpeed, showNumber<&Options::speedPercent>};
const OptionValue MAX_SECONDS{storeMaxSeconds, showMaxSeconds};
const OptionValue WAV{storeText<&Options::wavPath>};
// The video options have no show function: they belong to one run and are no settings of the
// configuration file.
const OptionValue VIDEO{storeVideo};
const OptionValue VIDEO_SIZE{storeVideoSize};
const OptionValue FULLSCREEN{storeFlag<&Options::fullscreen>, showFlag<&Options::fullscreen>};
const OptionValue SCALE{storeScale, showScale};
const OptionValue FILTER{storeNamed<&Options::filter, SCALE_FILTER_NAMES>,
                         showNamed<&Options::filter, SCALE_FILTER_NAMES>};
const OptionValue PICTURE{storeNamed<&Options::picture, PICTURE_MODE_NAMES>,
                          showNamed<&Options::picture, PICTURE_MODE_NAMES>};
const OptionValue VSYNC{storeNamed<&Options::vsync, ON_OFF_NAMES>,
                        showNamed<&Options::vsync, ON_OFF_NAMES>};
const OptionValue MUTE{storeFlag<&Options::mute>, showFlag<&Options::mute>};
const OptionValue VOLUME{storeVolume, showNumber<&Options::volumePercent>};
// The only output file that can also be a setting, so it needs a show function of its own that
// leaves out an empty path.
const OptionValue PRINTER{storeText<&Options::printerPath>, showPrinter};
const OptionValue SPEAKER{storeSpeaker, showNamed<&Options::speaker, SPEAKER_RESPONSE_NAMES>};
const OptionValue KEYS{storeNamed<&Options::keys, KEY_LAYOUT_NAMES>,
                       showNamed<&Options::keys, KEY_LAYOUT_NAMES>};
// The symbols and the cell size can stand in the configuration file, but only in its [terminal]
// section through applyTerminalSetting. Without a show function settingValue gives nothing for
// them.
const OptionValue SYMBOLS{storeNamed<&Options::symbols, SYMBOL_SET_NAMES>};
const OptionValue CELL_SIZE{storeCellSize};
const OptionValue RECORD{storeText<&Options::recordPath>};
const OptionValue REPLAY{storeText<&Options::replayPath>};
const OptionValue TIMEDEMO{storeTimedemo};
const OptionValue CONFIG{storeText<&Options::configPath>};
const OptionValue NO_CONFIG{storeFlag<&Options::noConfig>};
const OptionValue PRINT_CONFIG{storeFlag<&Options::printConfig>};
// Only notes the wish; parseOptions stops at this option and leaves the printing to its caller.
const OptionValue HELP{storeFlag<&Options::help>};
const OptionValue VERSION{storeFlag<&Options::version>};

}  // namespace zept::host::option_values
