// The command line of zept: one table of every option (OPTIONS in options.cpp), from which the
// parser, --help's text, the manual page's option list and the shell completion all come.
//
// An option takes its value as the next argument or after '=' (--speed 50, --speed=50); a
// long option may be shortened to any prefix that names only it. An empty value is refused.
// A setting given twice: the last one wins; an output file given twice is refused. An option
// that does nothing in the chosen mode (the window, --headless or --timedemo) is refused with
// its reason. --help (-h) and --version end the parse: what follows them is not looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine_port.h"
#include "host/input/gamepad_map.h"
#include "host/input/key_bindings.h"
#include "host/input/key_repeat.h"
#include "host/picture/scaling.h"
#include "host/picture/steady_frames.h"
#include "host/settings/named_values.h"
#include "host/settings/option_values.h"
#include "host/sound/synth.h"

namespace zept::host {

// The symbols a terminal draws the graphics display with (--symbols): chosen by the terminal,
// sextants (2x3 parts a cell), quadrants (2x2) or half blocks.
enum class SymbolSet : uint8_t { AUTO, SEXTANT, QUADRANT, HALF };
inline constexpr Named<SymbolSet> SYMBOL_SET_NAMES[] = {{"auto", SymbolSet::AUTO},
                                                        {"sextant", SymbolSet::SEXTANT},
                                                        {"quadrant", SymbolSet::QUADRANT},
                                                        {"half", SymbolSet::HALF}};

// A terminal cell's size in pixels is one a terminal's font has: MIN_CELL_SIZE to
// MAX_CELL_SIZE across, 1.2 to 3 times as high as wide.
inline constexpr int MIN_CELL_SIZE = 4;
inline constexpr int MAX_CELL_SIZE = 64;
bool plausibleCellSize(Size cell);
// A cell size as --cell-size takes it: WxH, a plausible one.
std::optional<Size> parseCellSize(std::string_view text);

// Where a run plays: the mode its options choose.
enum class RunMode : uint8_t { WINDOW, TERMINAL, HEADLESS, TIMEDEMO };

inline constexpr int MIN_SPEED_PERCENT = 10;
inline constexpr int MAX_SPEED_PERCENT = 1000;
inline constexpr int MAX_SCALE = 16;
// The longest run: keeps machine nanoseconds far from overflow.
inline constexpr uint64_t MAX_RUN_NS = 1'000'000'000ull * 1'000'000'000ull;
// --max-seconds without the option: the headless run's limit; the window has none.
inline constexpr uint64_t HEADLESS_DEFAULT_RUN_NS = 600'000'000'000ull;
// The headless time of day at start, without --clock.
inline constexpr console::TimeOfDay HEADLESS_DEFAULT_CLOCK{12, 0, 0, 0};

struct Options {
  RunMode mode = RunMode::WINDOW;           // --terminal, --headless, --timedemo
  std::string scriptPath;                   // --script FILE
  std::optional<console::TimeOfDay> clock;  // --clock HH:MM:SS[.cc]
  int speedPercent = 100;                   // --speed PERCENT, 10..1000
  uint64_t maxMachineNs = MAX_RUN_NS;       // --max-seconds N; MAX_RUN_NS: no limit
  std::string wavPath;                      // --wav FILE
  std::string videoPath;                    // --video FILE
  Size videoSize{960, 720};                 // --video-size WxH
  bool fullscreen = false;                  // --fullscreen
  int scale = 0;                            // --scale N: window at N x 320x240 (0: fit the desktop)
  bool mute = false;                        // --mute
  int volumePercent = 100;                  // --volume 0..100
  ScaleFilter filter = ScaleFilter::SHARP;  // --filter sharp|nearest|linear
  PictureMode picture = PictureMode::STEADY;                 // --picture steady|retrace
  bool vsync = true;                                         // --vsync on|off
  std::string printerPath;                                   // --printer FILE
  SpeakerResponse speaker = SpeakerResponse::SMALL_SPEAKER;  // --speaker filtered|raw
  std::string recordPath;                                    // --record FILE
  std::string replayPath;                                    // --replay FILE, or --timedemo FILE
  std::string configPath;                                    // --config FILE
  bool noConfig = false;                                     // --no-config
  bool printConfig = false;                                  // --print-config
  KeyLayout keys = KeyLayout::PC;                            // --keys pc|arrows
  SymbolSet symbols = SymbolSet::AUTO;  // --symbols auto|sextant|quadrant|half, [terminal] symbols
  std::optional<Size> cellSize;         // --cell-size WxH, [terminal] cell-size
  // Settings of the configuration file alone (configuration.h).
  KeyBindings bindings;              // [keys]: over the layout's
  std::optional<int> repeatDelayMs;  // [keyboard] repeat-delay-ms
  std::optional<int> repeatRate;     // [keyboard] repeat-rate
  GamepadMap gamepad;                // [gamepad]
  // Given on the command line rather than left at their defaults (a replay takes them from
  // the recording).
  bool speedGiven = false, maxSecondsGiven = false, speakerGiven = false;
  bool help = false;     // --help, -h
  bool version = false;  // --version

  bool headless() const { return mode == RunMode::HEADLESS || mode == RunMode::TIMEDEMO; }
  bool timedemo() const { return mode == RunMode::TIMEDEMO; }
  // The layout's bindings with the configuration's over them.
  KeyBindings keyBindings() const;
  // The pace of the program's own key repeats; nullopt: the desktop's repeat stands.
  std::optional<RepeatPace> keyRepeat() const;
  // The pace of a gamepad's repeats: the keyboard's, else the default one.
  RepeatPace gamepadRepeat() const { return keyRepeat().value_or(RepeatPace{}); }
};

// The modes in which an option does something.
enum ModeSet : uint8_t {
  IN_WINDOW = 1 << 0,
  IN_HEADLESS = 1 << 1,
  IN_TIMEDEMO = 1 << 2,
  IN_TERMINAL = 1 << 3,
  IN_PERSON_MODES = IN_WINDOW | IN_TERMINAL,  // where a person plays, on the wall clock
  IN_ALL_MODES = IN_WINDOW | IN_TERMINAL | IN_HEADLESS | IN_TIMEDEMO,
};

enum class OptionKind : uint8_t {
  FLAG,         // no value
  SETTING,      // a value; given twice, the last one wins
  INPUT_FILE,   // a file that is read; given twice, the last one wins
  OUTPUT_FILE,  // a file that is written; given twice, refused
  ACTION,       // --help, --version: ends the parse
};

struct OptionSpec {
  std::string_view name;       // without its dashes: "speed"
  char shortName;              // a one-letter form ('h'), or 0
  std::string_view valueName;  // the value's name in the usage ("PERCENT"); "" for none
  OptionKind kind;
  uint8_t modes;             // ModeSet: where the option does something
  const OptionValue* value;  // how its value is stored and shown (option_values.h)
  // --help's description: lines of at most 54 characters, separated by '\n'.
  std::string_view help;
  // The manual page's paragraph: plain text; *bold* and _italic_ mark options and values.
  std::string_view manual;
  // What the value may be, for the shell's completion: "FILE", or words separated by '|'
  // ("filtered|raw"); "" for anything.
  std::string_view completion;
  // The configuration file has a setting of the same name (a flag's value: true or false).
  bool setting = false;
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> optionTable();

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is valid
};

// arguments: the command line without the program name. base: the options before the command
// line (the configuration file's settings), which it overrides.
ParsedOptions parseOptions(const std::vector<std::string>& arguments, const Options& base = {});

// A setting of the configuration file by its option's name (OptionSpec::setting) into o: the
// value as the command line takes it, a flag's as true/false, yes/no, on/off or 1/0. Returns
// "NAME: reason" when the value is bad, "" when stored; unknown is set when no option has
// that setting.
std::string applySetting(Options& o, std::string_view name, const std::string& value,
                         bool& unknown);
// A setting of the configuration file's [terminal] section (symbols, cell-size: the options of
// those names) into o, as applySetting does.
std::string applyTerminalSetting(Options& o, std::string_view name, const std::string& value,
                                 bool& unknown);
// The value of an option's setting in o, as applySetting takes it; nullopt when it is not set
// (the option's default is no value: --scale, --clock, --max-seconds, --printer).
std::optional<std::string> settingValue(const Options& o, const OptionSpec& spec);

// A time of day as --clock takes it: HH:MM:SS or HH:MM:SS.cc (one or two digits of hours, one
// or two of hundredths); nullopt for anything else.
std::optional<console::TimeOfDay> parseTimeOfDay(std::string_view text);
// HH:MM:SS.cc, always with two digits each.
std::string formatTimeOfDay(const console::TimeOfDay& time);
// A whole number written with digits only, within [low, high]; nullopt for anything else.
std::optional<int> parseWholeNumber(std::string_view text, int low, int high);
// A speed as --speed takes it: a whole percentage from 10 to 1000.
std::optional<int> parseSpeedPercent(std::string_view text);
// A video size as --video-size takes it: WIDTHxHEIGHT, even numbers from 64x48 to 3840x2880.
std::optional<Size> parseVideoSize(std::string_view text);

// The usage text that --help prints.
std::string usageText();
// The line that --version prints.
std::string versionText();

// The manual page's option list (groff, the man macros), one .TP entry per option.
std::string manualOptionList();
// The manual page's synopsis lines (.OP entries of the main form).
std::string manualSynopsis();
// A bash completion script for zept.
std::string bashCompletion();

}  // namespace zept::host
