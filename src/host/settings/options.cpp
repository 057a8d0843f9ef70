#include "host/settings/options.h"

#include <getopt.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "host/core/input_file.h"
#include "host/input/script.h"

#ifndef ZEPT_VERSION
#define ZEPT_VERSION "unknown"
#endif

namespace zept::host {
namespace {

constexpr OptionSpec OPTIONS[] = {
    {"headless", 0, "", OptionKind::FLAG, IN_HEADLESS | IN_TIMEDEMO,
     "no window and no sound device: machine time only,\n"
     "keys from the script; ends after --max-seconds",
     "No window and no audio device. The machine runs on machine time only, as fast as the "
     "processor allows; keys come from the script; the program ends after *--max-seconds* of "
     "machine time, through its normal end.",
     ""},
    {"terminal", 0, "", OptionKind::FLAG, IN_TERMINAL,
     "play in this terminal, no window system needed (over\n"
     "SSH as well): text as characters, graphics as\n"
     "symbols or pixels",
     "Plays in the terminal zept was started from, with no window system, over SSH as well "
     "(see *PLAYING IN A TERMINAL*). The text display shows as the terminal's own characters in "
     "its colours, the graphics display as coloured symbols, or as pixels where the terminal has "
     "sixels or the kitty graphics protocol. The terminal needs at least 80\\(mu25 cells. The "
     "sound plays through the audio device where there is one. The terminal is left as it was "
     "found, however the program ends.",
     ""},
    {"script", 0, "FILE", OptionKind::INPUT_FILE, IN_ALL_MODES,
     "timed key presses and screenshots (see zept(6))",
     "Timed key presses and screenshots (see *SCRIPTS* and *SCREENSHOTS*), in the window as "
     "well as headless. The whole script is read once and checked before the program starts; "
     "it may be at most 16 MiB.",
     "FILE"},
    {"clock", 0, "HH:MM:SS[.cc]", OptionKind::SETTING, IN_PERSON_MODES | IN_HEADLESS,
     "time of day at start, running on with machine time\n"
     "(headless default 12:00:00.00; the window and the\n"
     "terminal: the system's clock)",
     "The time of day at start, from which the clock runs on with machine time. Headless the "
     "default is 12:00:00.00; in a window or a terminal the default is the system's clock. "
     "Hours are 0 to 23 with one or two digits, minutes and seconds two digits each, the "
     "hundredths one or two digits. A replay takes every clock reading from its recording, so "
     "it refuses *--clock*.",
     "", true},
    {"speed", 0, "PERCENT", OptionKind::SETTING, IN_ALL_MODES,
     "pace of the emulated machine, 10 to 1000 (default 100)",
     "Pace of the emulated machine, a whole number from 10 to 1000 (default 100). A replay runs "
     "at its recording's speed; *--speed* may only repeat it.",
     "", true},
    {"max-seconds", 0, "N", OptionKind::SETTING, IN_ALL_MODES,
     "seconds of machine time before the program ends\n"
     "(headless default 600; window, terminal: no limit)",
     "Seconds of machine time after which the program ends, through its normal end: digits with "
     "an optional decimal point and exponent (*12.5*, *1e3*), rounded to the nanosecond, from "
     "0.000000001 to 1000000000. Headless the default is 600; a window, a terminal and a replay "
     "have no limit unless this asks for one.",
     "", true},
    {"wav", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES,
     "write everything the speaker plays (16-bit mono,\n"
     "48000 Hz)",
     "Writes everything the speaker plays into _file_ as a WAV file of 16-bit mono PCM at 48000 "
     "Hz, laid out in machine time, in a window (also with *--mute*) exactly as headless. A WAV "
     "file holds at most 4 GiB (about 12 hours); sound past that is not written, and the exit "
     "status says that output was lost.",
     "FILE"},
    {"video", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES,
     "write the run as a video: .mp4 (H.264 and AAC) or\n"
     ".webm (VP9 and Opus), 60 steady frames a second",
     "Writes the run into _file_ as a video: *.mp4* (H.264 pictures and AAC sound) or *.webm* "
     "(VP9 and Opus), by the file's extension. It is made from machine time, as *--wav* is, so "
     "a headless run or replay makes the same video as the window, as fast as the encoder "
     "allows: 60 steady frames a second (the pictures a person is shown, see *--picture*), "
     "sharply scaled into a 4:3 picture of *--video-size*, with everything the speaker played, "
     "as long as the run. A long headless encode shows how far it has come on standard error "
     "when that is a terminal. A video that cannot be written whole is output lost.",
     "FILE"},
    {"video-size", 0, "WxH", OptionKind::SETTING, IN_ALL_MODES,
     "the video's size in pixels (default 960x720)",
     "The size of *--video*'s pictures, _width_\\(mu_height_ in pixels: even numbers from "
     "64\\(mu48 "
     "to 3840\\(mu2880 (default 960\\(mu720). The game's 4:3 picture is letterboxed in a frame of "
     "another shape.",
     ""},
    {"fullscreen", 0, "", OptionKind::FLAG, IN_WINDOW, "start in fullscreen (Alt+Enter switches)",
     "Starts in fullscreen; Alt+Enter switches between window and fullscreen.", "", true},
    {"scale", 0, "N", OptionKind::SETTING, IN_WINDOW,
     "window at N times 320x240 (default: as large as fits\n"
     "the desktop)",
     "A window of _n_\\(mu320\\(mu240 pixels, _n_ from 1 to 16. Without it the window is the "
     "largest 4:3 size that fits the desktop's usable area, a whole multiple of 320\\(mu240 where "
     "that loses at most a tenth of its height (1280\\(mu960 on most 1920\\(mu1080 desktops). A "
     "window larger than the desktop is made smaller, with a message on standard error. The "
     "window can be resized; the picture keeps its 4:3 shape.",
     "", true},
    {"filter", 0, "sharp|nearest|linear", OptionKind::SETTING, IN_WINDOW,
     "how the picture is scaled: sharp (default), nearest\n"
     "or linear",
     "How the picture is scaled to the window. *sharp* (the default): each pixel is first "
     "repeated to the next whole multiple of the picture at or above the window's size, then "
     "the whole is scaled down linearly, so that text is as crisp as the graphics page and no "
     "row or column is wider than another. *nearest*: every window pixel takes the nearest "
     "picture pixel (crisp, but rows and columns of uneven width where the size is not a whole "
     "multiple). *linear*: plain linear scaling (soft).",
     "sharp|nearest|linear", true},
    {"picture", 0, "steady|retrace", OptionKind::SETTING, IN_PERSON_MODES,
     "steady frames (default), or the retrace picture of\n"
     "the emulated display, half-drawn objects and all",
     "What the window or the terminal shows. *steady* (the default): every frame of play whole, as "
     "it stands "
     "when the game has drawn it, shown at the display's refresh; where no frame comes for "
     "longer than two of the emulated display's retraces (the title page, the prompt, the "
     "result, the sweep after a point) the picture as it stands. *retrace*: the faithful "
     "picture of the emulated display, display memory as its 70 Hz retrace finds it, so that "
     "the ball or a paddle is now and then half drawn or missing, as on the machine itself. "
     "Screenshots of a script and recordings see display memory either way.",
     "steady|retrace", true},
    {"vsync", 0, "on|off", OptionKind::SETTING, IN_WINDOW,
     "on (default): pictures at the display's refresh;\n"
     "off: at once, torn where they meet",
     "*on* (the default): the window presents a picture at each refresh of the display, waiting "
     "for its vertical sync where the graphics driver can. *off*: a picture is presented as soon "
     "as it is there, which may tear on the screen.",
     "on|off", true},
    {"mute", 0, "", OptionKind::FLAG, IN_PERSON_MODES, "no sound from the audio device",
     "No sound from the audio device; the music keeps its time in silence.", "", true},
    {"volume", 0, "PERCENT", OptionKind::SETTING, IN_PERSON_MODES,
     "loudness of the audio device, 0 to 100 (default 100;\n"
     "Ctrl+Alt+Up and Down change it, Ctrl+Alt+M mutes)",
     "The loudness of the audio device, a whole number from 0 to 100 (default 100). While the "
     "program runs, Ctrl+Alt+Up and Ctrl+Alt+Down change it by 10 and Ctrl+Alt+M mutes and "
     "unmutes (see *KEYS*). *--wav*, *--video* and a recording's hash are not touched by it.",
     "", true},
    {"printer", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES,
     "where printer echo (Ctrl+PrtSc) writes (default:\n"
     "discarded)",
     "Where printer echo (Ctrl+PrtSc, see *KEYS*) writes: while echo is on, every character the "
     "game writes as text goes to _file_ as well. Without this option the echo is discarded.",
     "FILE", true},
    {"speaker", 0, "filtered|raw", OptionKind::SETTING, IN_ALL_MODES,
     "small-speaker response (default) or the plain\n"
     "square wave",
     "The response of a small speaker (*filtered*, the default), or the plain square wave "
     "(*raw*), for the audio device and for *--wav* alike. A replay uses its recording's; "
     "*--speaker* may only repeat it.",
     "filtered|raw", true},
    {"keys", 0, "pc|arrows", OptionKind::SETTING, IN_PERSON_MODES,
     "a ready set of key bindings: pc (every key is the\n"
     "PC's own, the default) or arrows (the arrow keys\n"
     "steer as F4 and F5)",
     "A ready set of key bindings (see *CONTROLS*): *pc*, the default, leaves every key the "
     "PC's own; *arrows* makes the arrow keys Left and Right act as F4 and F5. The bindings of "
     "the configuration's [keys] section go over it.",
     "pc|arrows", true},
    {"symbols", 0, "auto|sextant|quadrant|half", OptionKind::SETTING, IN_TERMINAL,
     "the symbols a terminal draws graphics with: auto\n"
     "(default), sextant, quadrant or half (blocks)",
     "The symbols the terminal draws the graphics display with where it shows no pixels: "
     "*sextant* (cells of 2\\(mu3 parts, from a block of characters that newer fonts have), "
     "*quadrant* (2\\(mu2) or *half* (half blocks, which every console font has). *auto*, the "
     "default: half blocks on the system's console (TERM linux), sextants where the terminal "
     "shows 256 colours or more, quadrants elsewhere. In the configuration file it is "
     "*symbols* in the [terminal] section.",
     "auto|sextant|quadrant|half"},
    {"cell-size", 0, "WxH", OptionKind::SETTING, IN_TERMINAL,
     "a terminal cell's size in pixels, for the picture's\n"
     "shape (default: as the terminal says, if plausible)",
     "The size of the terminal's character cell in pixels, _W_ across and _H_ down, from 4 to "
     "64 across and 1.2 to 3 times as high as wide; the picture's 4:3 shape is worked out from "
     "it. Without it the terminal's own answer is taken where it is such a size, else cells "
     "twice as high as wide. In the configuration file it is *cell-size* in the [terminal] "
     "section.",
     ""},
    {"record", 0, "FILE", OptionKind::OUTPUT_FILE, IN_PERSON_MODES | IN_HEADLESS,
     "write a recording of the run: every key event, clock\n"
     "reading and byte of redirected input, at its\n"
     "machine time",
     "Writes a recording of the run into _file_ (see *RECORDINGS*): every key event, every "
     "reading of the clock and every byte of redirected standard input, each at the machine "
     "time it came, so that *--replay* can play the run again. Cannot be combined with "
     "*--replay* or *--timedemo*.",
     "FILE"},
    {"replay", 0, "FILE", OptionKind::INPUT_FILE, IN_PERSON_MODES | IN_HEADLESS,
     "play a recording back to the identical game (live\n"
     "keys are ignored; closing the window ends it)",
     "Plays a recording back, in the window or headless, to the identical game: the same "
     "screenshots and the same *--wav* file, however the recorded run was paced. The keyboard "
     "and the keys of a script are ignored (the script's screenshots are taken); closing the "
     "window ends the replay early. The run ends where the recorded one ended (*--max-seconds* "
     "can end it earlier). A replay that leaves its recording stops with a message on standard "
     "error and exit status 1. FILE may also hold a recording's compact form, as the link "
     "that the browser page offers after a run carries it (the text after #run=).",
     "FILE"},
    {"timedemo", 0, "FILE", OptionKind::INPUT_FILE, IN_TIMEDEMO,
     "replay a recording headless as fast as possible and\n"
     "print frames, machine and wall seconds, their ratio\n"
     "and the hashes of the final picture and the sound",
     "Replays a recording headless as fast as the processor allows and prints one line on "
     "standard output, for example\n\n"
     "    frames 1218 machine 17.400 s wall 0.092 s ratio 189.3 picture c1d7baafb48eaa6d sound "
     "9fc01bb6452cf8e2\n\n"
     "the retraces shown, the seconds of machine time and of wall time, their ratio, and the "
     "hashes of the final picture and of the sound as a recording's exit line gives them. No "
     "WAV file is written unless *--wav* asks for one; the sound is computed all the same, for "
     "its hash. A timedemo stopped by a signal prints no figures and exits with status 1.",
     "FILE"},
    {"config", 0, "FILE", OptionKind::INPUT_FILE, IN_ALL_MODES,
     "read the settings from FILE (default in the window:\n"
     "$XDG_CONFIG_HOME/zept/zept.conf; headless: none)",
     "Reads the settings from _file_ (see *CONFIGURATION*) in place of the default one, "
     "_$XDG_CONFIG_HOME/zept/zept.conf_ (or _~/.config/zept/zept.conf_). The window reads the "
     "default file when there is one; headless runs and timedemos read a configuration only "
     "when this names one, so that scripted runs stay the same wherever they run. A file named "
     "here must exist. The command line wins over the file.",
     "FILE"},
    {"no-config", 0, "", OptionKind::FLAG, IN_ALL_MODES, "read no configuration file",
     "Reads no configuration file: every setting is the command line's or its default.", ""},
    {"print-config", 0, "", OptionKind::FLAG, IN_ALL_MODES,
     "print the settings in force (the configuration file\n"
     "and the command line) as a configuration file, and\n"
     "exit",
     "Prints the settings in force, those of the configuration file with the command line's "
     "over them, as a configuration file that gives the same settings when read back, and "
     "exits. Its second line, a comment, names the configuration file that was read, or says "
     "that none was.",
     ""},
    {"help", 'h', "", OptionKind::ACTION, IN_ALL_MODES, "show this text and exit",
     "Prints the usage and exits. It ends the command line: what follows it is not looked at.", ""},
    {"version", 0, "", OptionKind::ACTION, IN_ALL_MODES, "show the version and exit",
     "Prints the version and exits. It ends the command line: what follows it is not looked at.",
     ""},
};

// getopt_long's code for the long option OPTIONS[i]: LONG_OPTION_CODE + i, past every letter.
constexpr int LONG_OPTION_CODE = 256;

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string dashed(const OptionSpec& spec) {
  return "--" + std::string(spec.name);
}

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
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += places[i];
  }
  return text;
}

// Stores an option's value (a flag's: "" or "true" for on, "false" for off); returns an error
// message, empty when the value is good. label names the option in the message: "--speed" on
// the command line, "speed" in the configuration file.
std::string apply(Options& o, const OptionSpec& spec, const std::string& v,
                  const std::string& label) {
  const std::string_view name = spec.name;
  const std::string shown = label + ": " + quoted(v);
  const bool on = v != "false";
  if (name == "headless") {
    if (o.mode == RunMode::WINDOW) o.mode = RunMode::HEADLESS;
  } else if (name == "terminal") {
    if (o.mode == RunMode::WINDOW) o.mode = RunMode::TERMINAL;
  } else if (name == "script") {
    o.scriptPath = v;
  } else if (name == "clock") {
    o.clock = parseTimeOfDay(v);
    if (!o.clock) return shown + " is not a time of day HH:MM:SS[.cc]";
  } else if (name == "speed") {
    std::optional<int> n = parseSpeedPercent(v);
    if (!n) return shown + " is not a whole percentage from 10 to 1000";
    o.speedPercent = *n;
    o.speedGiven = true;
  } else if (name == "max-seconds") {
    std::optional<uint64_t> ns = parseRoundedSeconds(v);
    if (!ns || *ns == 0 || *ns > MAX_RUN_NS) {
      return shown + " is not a number of seconds from 0.000000001 to " +
             formatMachineSeconds(MAX_RUN_NS) + " (such as 12.5 or 1e3)";
    }
    o.maxMachineNs = *ns;
    o.maxSecondsGiven = true;
  } else if (name == "wav") {
    o.wavPath = v;
  } else if (name == "video") {
    o.videoPath = v;
    const size_t dot = v.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : v.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".mp4" && extension != ".webm") {
      return shown + " names neither an .mp4 nor a .webm file";
    }
  } else if (name == "video-size") {
    std::optional<Size> size = parseVideoSize(v);
    if (!size) return shown + " is not WIDTHxHEIGHT in even numbers from 64x48 to 3840x2880";
    o.videoSize = *size;
  } else if (name == "fullscreen") {
    o.fullscreen = on;
  } else if (name == "scale") {
    std::optional<int> n = parseWholeNumber(v, 1, MAX_SCALE);
    if (!n) return shown + " is not a whole number from 1 to 16";
    o.scale = *n;
  } else if (name == "filter") {
    std::optional<ScaleFilter> filter = valueNamed(SCALE_FILTER_NAMES, v);
    if (!filter) return shown + " is " + noneOfNames(SCALE_FILTER_NAMES);
    o.filter = *filter;
  } else if (name == "picture") {
    std::optional<PictureMode> picture = valueNamed(PICTURE_MODE_NAMES, v);
    if (!picture) return shown + " is " + noneOfNames(PICTURE_MODE_NAMES);
    o.picture = *picture;
  } else if (name == "vsync") {
    if (v != "on" && v != "off") return shown + " is neither 'on' nor 'off'";
    o.vsync = v == "on";
  } else if (name == "volume") {
    std::optional<int> n = parseWholeNumber(v, 0, 100);
    if (!n) return shown + " is not a whole percentage from 0 to 100";
    o.volumePercent = *n;
  } else if (name == "mute") {
    o.mute = on;
  } else if (name == "printer") {
    o.printerPath = v;
  } else if (name == "symbols") {
    std::optional<SymbolSet> symbols = valueNamed(SYMBOL_SET_NAMES, v);
    if (!symbols) return shown + " is " + noneOfNames(SYMBOL_SET_NAMES);
    o.symbols = *symbols;
  } else if (name == "cell-size") {
    std::optional<Size> cell = parseCellSize(v);
    if (!cell) {
      return shown + " is not WxH pixels of a cell, 4 to 64 across and 1.2 to 3 times as high";
    }
    o.cellSize = cell;
  } else if (name == "record") {
    o.recordPath = v;
  } else if (name == "replay") {
    o.replayPath = v;
  } else if (name == "timedemo") {
    o.replayPath = v;
    o.mode = RunMode::TIMEDEMO;
  } else if (name == "speaker") {
    o.speakerGiven = true;
    std::optional<SpeakerResponse> response = valueNamed(SPEAKER_RESPONSE_NAMES, v);
    if (!response) return shown + " is " + noneOfNames(SPEAKER_RESPONSE_NAMES);
    o.speaker = *response;
  } else if (name == "keys") {
    std::optional<KeyLayout> layout = valueNamed(KEY_LAYOUT_NAMES, v);
    if (!layout) return shown + " is " + noneOfNames(KEY_LAYOUT_NAMES);
    o.keys = *layout;
  } else if (name == "config") {
    o.configPath = v;
  } else if (name == "no-config") {
    o.noConfig = true;
  } else if (name == "print-config") {
    o.printConfig = true;
  } else if (name == "help") {
    o.help = true;
  } else if (name == "version") {
    o.version = true;
  }
  return {};
}

struct Given {
  const OptionSpec* spec;
  std::string value;
};

// The long option an argument names, for the messages getopt_long leaves to us.
std::string optionWord(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

// Why getopt_long refused an argument: it names no option, names several, or gives a value to
// an option that takes none.
std::string unknownOption(const std::string& argument, int shortOption) {
  if (!argument.starts_with("--")) {
    return "unknown option " + quoted(std::string("-") + static_cast<char>(shortOption));
  }
  const std::string word = optionWord(argument);
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.name == std::string_view(word).substr(2)) {
      matches = {&spec};
      break;
    }
    if (spec.name.starts_with(std::string_view(word).substr(2))) matches.push_back(&spec);
  }
  if (matches.empty() || word.size() == 2) return "unknown option " + quoted(word);
  if (matches.size() == 1) return dashed(*matches[0]) + " takes no value";
  std::string names;
  for (const OptionSpec* spec : matches) names += (names.empty() ? "" : ", ") + dashed(*spec);
  return "option " + quoted(word) + " is ambiguous: it could be " + names;
}

}  // namespace

std::span<const OptionSpec> optionTable() {
  return OPTIONS;
}

KeyBindings Options::keyBindings() const {
  KeyBindings all = KeyBindings::of(keys);
  all.add(bindings);
  return all;
}

std::optional<RepeatPace> Options::keyRepeat() const {
  if (!repeatDelayMs && !repeatRate) return std::nullopt;
  RepeatPace pace;
  pace.delayMs = repeatDelayMs.value_or(DEFAULT_REPEAT_DELAY_MS);
  pace.rate = repeatRate.value_or(DEFAULT_REPEAT_RATE);
  return pace;
}

std::string applySetting(Options& o, std::string_view name, const std::string& value,
                         bool& unknown) {
  unknown = false;
  for (const OptionSpec& spec : OPTIONS) {
    if (!spec.setting || spec.name != name) continue;
    std::string v = value;
    if (spec.kind == OptionKind::FLAG) {
      if (v == "true" || v == "yes" || v == "on" || v == "1") {
        v = "true";
      } else if (v == "false" || v == "no" || v == "off" || v == "0") {
        v = "false";
      } else {
        return std::string(name) + ": " + quoted(value) + " is neither true nor false";
      }
    } else if (v.empty()) {
      return std::string(name) + ": the value is empty";
    }
    // A setting of the file is not one given on the command line: a replay still takes its
    // recording's speed and speaker.
    const bool speedGiven = o.speedGiven, speakerGiven = o.speakerGiven;
    std::string error = apply(o, spec, v, std::string(name));
    o.speedGiven = speedGiven;
    o.speakerGiven = speakerGiven;
    return error;
  }
  unknown = true;
  return {};
}

std::string applyTerminalSetting(Options& o, std::string_view name, const std::string& value,
                                 bool& unknown) {
  unknown = name != "symbols" && name != "cell-size";
  if (unknown) return {};
  if (value.empty()) return std::string(name) + ": the value is empty";
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.name == name) return apply(o, spec, value, std::string(name));
  }
  return {};
}

std::optional<std::string> settingValue(const Options& o, const OptionSpec& spec) {
  const std::string_view name = spec.name;
  if (name == "clock") {
    if (!o.clock) return std::nullopt;
    return formatTimeOfDay(*o.clock);
  }
  if (name == "speed") return std::to_string(o.speedPercent);
  if (name == "max-seconds") {
    if (!o.maxSecondsGiven) return std::nullopt;
    return formatMachineSeconds(o.maxMachineNs);
  }
  if (name == "fullscreen") return o.fullscreen ? "true" : "false";
  if (name == "scale") {
    if (o.scale == 0) return std::nullopt;
    return std::to_string(o.scale);
  }
  if (name == "filter") return std::string(nameOf(SCALE_FILTER_NAMES, o.filter));
  if (name == "picture") return std::string(nameOf(PICTURE_MODE_NAMES, o.picture));
  if (name == "vsync") return o.vsync ? "on" : "off";
  if (name == "mute") return o.mute ? "true" : "false";
  if (name == "volume") return std::to_string(o.volumePercent);
  if (name == "printer") {
    if (o.printerPath.empty()) return std::nullopt;
    return o.printerPath;
  }
  if (name == "speaker") return std::string(nameOf(SPEAKER_RESPONSE_NAMES, o.speaker));
  if (name == "keys") return std::string(nameOf(KEY_LAYOUT_NAMES, o.keys));
  return std::nullopt;
}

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
    if (fraction.empty() || fraction.size() > 2 || !allDigits(fraction)) return std::nullopt;
  }
  if (hours.empty() || hours.size() > 2 || minutes.size() != 2 || secs.size() != 2) {
    return std::nullopt;
  }
  auto h = parseWholeNumber(hours, 0, 23);
  auto m = parseWholeNumber(minutes, 0, 59);
  auto s = parseWholeNumber(secs, 0, 59);
  if (!h || !m || !s) return std::nullopt;
  console::TimeOfDay time{*h, *m, *s, 0};
  if (!fraction.empty()) {
    time.hundredths = (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
  }
  return time;
}

std::string formatTimeOfDay(const console::TimeOfDay& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                time.hundredths);
  return text;
}

std::optional<int> parseWholeNumber(std::string_view text, int low, int high) {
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
  const std::optional<int> height = parseWholeNumber(text.substr(x + 1), 1, 3 * MAX_CELL_SIZE);
  if (!width || !height) return std::nullopt;
  const Size cell{*width, *height};
  if (!plausibleCellSize(cell)) return std::nullopt;
  return cell;
}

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
  if (!width || !height || *width % 2 != 0 || *height % 2 != 0) return std::nullopt;
  return Size{*width, *height};
}

std::optional<int> parseSpeedPercent(std::string_view text) {
  return parseWholeNumber(text, MIN_SPEED_PERCENT, MAX_SPEED_PERCENT);
}

ParsedOptions parseOptions(const std::vector<std::string>& arguments, const Options& base) {
  ParsedOptions parsed;
  parsed.options = base;
  // getopt_long takes a C argument vector; it may permute it, so it gets copies.
  std::vector<std::string> words;
  words.emplace_back("zept");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<option> longOptions;
  std::string shortOptions = "+:";  // stop at the first argument that is no option
  for (const OptionSpec& spec : OPTIONS) {
    const int hasValue = spec.valueName.empty() ? no_argument : required_argument;
    // Each its own code, so that a prefix of several names is ambiguous.
    const int code = LONG_OPTION_CODE + static_cast<int>(&spec - OPTIONS);
    longOptions.push_back({spec.name.data(), hasValue, nullptr, code});
    if (spec.shortName != 0) {
      shortOptions.push_back(spec.shortName);
      if (hasValue == required_argument) shortOptions.push_back(':');
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<Given> given;
  opterr = 0;
  optind = 0;  // a fresh scan, however often this is called
  const int argc = static_cast<int>(words.size());
  for (;;) {
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    const std::string argument = argv[static_cast<size_t>(optind) - 1];
    const OptionSpec* spec = nullptr;
    if (c >= LONG_OPTION_CODE) {
      spec = &OPTIONS[c - LONG_OPTION_CODE];
    } else if (c != '?' && c != ':') {
      for (const OptionSpec& s : OPTIONS) {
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
    given.push_back({spec, optarg ? std::string(optarg) : std::string()});
    if (spec->kind == OptionKind::ACTION) break;  // what follows is not looked at
  }
  if (given.empty() || given.back().spec->kind != OptionKind::ACTION) {
    if (optind < argc) {
      parsed.error = "unexpected argument " + quoted(words[static_cast<size_t>(optind)]);
      return parsed;
    }
  }

  Options& o = parsed.options;
  for (size_t i = 0; i < given.size(); ++i) {
    const OptionSpec& spec = *given[i].spec;
    if (!spec.valueName.empty() && given[i].value.empty()) {
      parsed.error = dashed(spec) + " needs a value, and it is empty";
      return parsed;
    }
    if (spec.kind == OptionKind::OUTPUT_FILE) {
      for (size_t j = 0; j < i; ++j) {
        if (given[j].spec == &spec) {
          parsed.error = dashed(spec) + " is given twice: a run writes one such file";
          return parsed;
        }
      }
    }
    parsed.error = apply(o, spec, given[i].value, dashed(spec));
    if (!parsed.error.empty()) return parsed;
    if (spec.kind == OptionKind::ACTION) return parsed;
  }

  bool replay = false, terminal = false, headless = false, clockGiven = false;
  bool videoSizeGiven = false;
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
  if (terminal && headless) {
    parsed.error = "--terminal cannot be used with --headless or --timedemo";
    return parsed;
  }
  if (videoSizeGiven && o.videoPath.empty()) {
    parsed.error = "--video-size does nothing without --video";
    return parsed;
  }
  if (replay && o.timedemo()) {
    parsed.error = "--replay and --timedemo cannot be used together";
    return parsed;
  }
  if (!o.recordPath.empty() && !o.replayPath.empty()) {
    parsed.error = "--record cannot be used with --replay or --timedemo";
    return parsed;
  }
  if (!o.replayPath.empty() && o.clock) {
    if (clockGiven) {
      parsed.error = "--clock has no effect on a replay: the recording holds every clock reading";
      return parsed;
    }
    o.clock.reset();  // the configuration's: the recording's clock readings stand
  }
  for (const Given& g : given) {
    if (!(g.spec->modes & modeBit(o.mode))) {
      parsed.error = dashed(*g.spec) + " does nothing " + std::string(modeName(o.mode)) +
                     ": it works only " + whereItWorks(g.spec->modes);
      return parsed;
    }
  }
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

std::string usageText() {
  constexpr size_t HELP_COLUMN = 24;
  std::string text =
      "Usage: zept [OPTION]...\n"
      "A ball-and-paddle game on an emulated PC-class console.\n\n";
  for (const OptionSpec& spec : OPTIONS) {
    std::string left = "  ";
    if (spec.shortName != 0) left += std::string("-") + spec.shortName + ", ";
    left += withValue(spec);
    std::string_view help = spec.help;
    bool first = true;
    while (!help.empty() || first) {
      const size_t end = help.find('\n');
      const std::string_view line = help.substr(0, end);
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
      if (first) {
        text += left;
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
  std::string out;
  bool bold = false, italic = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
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

std::string manualParagraphs(std::string_view text) {
  std::string out;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find("\n\n");
    std::string_view paragraph = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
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
  for (const OptionSpec& spec : OPTIONS) {
    out += ".TP\n";
    std::string names = "\\-\\-" + groff(spec.name);
    if (spec.shortName != 0) names = std::string("\\-") + spec.shortName + ", " + names;
    if (spec.valueName.empty()) {
      out += ".B " + names + "\n";
    } else {
      out += ".BI \"" + names + " \" \"" + groff(spec.valueName) + "\"\n";
    }
    out += manualParagraphs(spec.manual);
  }
  return out;
}

std::string manualSynopsis() {
  std::string out;
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.kind == OptionKind::ACTION || spec.name == "timedemo") continue;
    out += ".OP \\-\\-" + groff(spec.name);
    if (!spec.valueName.empty()) out += " " + groff(spec.valueName);
    out += "\n";
  }
  return out;
}

std::string bashCompletion() {
  std::string words, withValues, fileOptions, choices;
  for (const OptionSpec& spec : OPTIONS) {
    words += (words.empty() ? "" : " ") + dashed(spec);
    if (spec.shortName != 0) words += std::string(" -") + spec.shortName;
    if (spec.valueName.empty()) continue;
    if (spec.completion == "FILE") {
      fileOptions += (fileOptions.empty() ? "" : "|") + dashed(spec);
    } else if (!spec.completion.empty()) {
      std::string list(spec.completion);
      for (char& c : list) {
        if (c == '|') c = ' ';
      }
      choices += "    " + dashed(spec) + ") COMPREPLY=($(compgen -W \"" + list +
                 "\" -- \"$cur\")); return ;;\n";
    } else {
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
