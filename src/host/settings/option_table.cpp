// Every option, in the order --help lists them, with its texts: --help's lines, the manual
// page's paragraph, and what the shell completes; and where its value is kept.
#include "host/settings/option_values.h"
#include "host/settings/options.h"

namespace zept::host {
namespace {

// Each row gives the option's name, its one-letter form (0 for none), the word for its value, its
// kind, the modes it works in, the OptionValue that keeps it, the --help text, the manual text and
// what the shell completes. A last true lets applySetting take the name at the top level of the
// configuration file; a row without it is unknown there. parseOptions passes the value's word on
// as the sign that a value is needed, so a flag must leave it empty. The name goes to getopt_long
// as a C string, so it must be a string literal.
constexpr OptionSpec OPTIONS[] = {
    {"headless", 0, "", OptionKind::FLAG, IN_HEADLESS | IN_TIMEDEMO, &option_values::HEADLESS,
     "no window and no sound device: machine time only,\n"
     "keys from the script; ends after --max-seconds",
     "No window and no audio device. The machine runs on machine time only, as fast as the "
     "processor allows; keys come from the script; the program ends after *--max-seconds* of "
     "machine time, through its normal end.",
     ""},
    {"terminal", 0, "", OptionKind::FLAG, IN_TERMINAL, &option_values::TERMINAL,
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
    {"script", 0, "FILE", OptionKind::INPUT_FILE, IN_ALL_MODES, &option_values::SCRIPT,
     "timed key presses and screenshots (see zept(6))",
     "Timed key presses and screenshots (see *SCRIPTS* and *SCREENSHOTS*), in the window as "
     "well as headless. The whole script is read once and checked before the program starts; "
     "it may be at most 16 MiB.",
     "FILE"},
    {"clock", 0, "HH:MM:SS[.cc]", OptionKind::SETTING, IN_PERSON_MODES | IN_HEADLESS,
     &option_values::CLOCK,
     "time of day at start, running on with machine time\n"
     "(headless default 12:00:00.00; the window and the\n"
     "terminal: the system's clock)",
     "The time of day at start, from which the clock runs on with machine time. Headless the "
     "default is 12:00:00.00; in a window or a terminal the default is the system's clock. "
     "Hours are 0 to 23 with one or two digits, minutes and seconds two digits each, the "
     "hundredths one or two digits. A replay takes every clock reading from its recording, so "
     "it refuses *--clock*.",
     "", true},
    {"speed", 0, "PERCENT", OptionKind::SETTING, IN_ALL_MODES, &option_values::SPEED,
     "pace of the emulated machine, 10 to 1000 (default 100)",
     "Pace of the emulated machine, a whole number from 10 to 1000 (default 100). A replay runs "
     "at its recording's speed; *--speed* may only repeat it.",
     "", true},
    {"max-seconds", 0, "N", OptionKind::SETTING, IN_ALL_MODES, &option_values::MAX_SECONDS,
     "seconds of machine time before the program ends\n"
     "(headless default 600; window, terminal: no limit)",
     "Seconds of machine time after which the program ends, through its normal end: digits with "
     "an optional decimal point and exponent (*12.5*, *1e3*), rounded to the nanosecond, from "
     "0.000000001 to 1000000000. Headless the default is 600; a window, a terminal and a replay "
     "have no limit unless this asks for one.",
     "", true},
    {"wav", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES, &option_values::WAV,
     "write everything the speaker plays (16-bit mono,\n"
     "48000 Hz)",
     "Writes everything the speaker plays into _file_ as a WAV file of 16-bit mono PCM at 48000 "
     "Hz, laid out in machine time, in a window (also with *--mute*) exactly as headless. A WAV "
     "file holds at most 4 GiB (about 12 hours); sound past that is not written, and the exit "
     "status says that output was lost.",
     "FILE"},
    {"video", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES, &option_values::VIDEO,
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
    {"video-size", 0, "WxH", OptionKind::SETTING, IN_ALL_MODES, &option_values::VIDEO_SIZE,
     "the video's size in pixels (default 960x720)",
     "The size of *--video*'s pictures, _width_\\(mu_height_ in pixels: even numbers from "
     "64\\(mu48 "
     "to 3840\\(mu2880 (default 960\\(mu720). The game's 4:3 picture is letterboxed in a frame of "
     "another shape.",
     ""},
    {"fullscreen", 0, "", OptionKind::FLAG, IN_WINDOW, &option_values::FULLSCREEN,
     "start in fullscreen (Alt+Enter switches)",
     "Starts in fullscreen; Alt+Enter switches between window and fullscreen.", "", true},
    {"scale", 0, "N", OptionKind::SETTING, IN_WINDOW, &option_values::SCALE,
     "window at N times 320x240 (default: as large as fits\n"
     "the desktop)",
     "A window of _n_\\(mu320\\(mu240 pixels, _n_ from 1 to 16. Without it the window is the "
     "largest 4:3 size that fits the desktop's usable area, a whole multiple of 320\\(mu240 where "
     "that loses at most a tenth of its height (1280\\(mu960 on most 1920\\(mu1080 desktops). A "
     "window larger than the desktop is made smaller, with a message on standard error. The "
     "window can be resized; the picture keeps its 4:3 shape.",
     "", true},
    {"filter", 0, "sharp|nearest|linear", OptionKind::SETTING, IN_WINDOW, &option_values::FILTER,
     "how the picture is scaled: sharp (default), nearest\n"
     "or linear",
     "How the picture is scaled to the window. *sharp* (the default): each pixel is first "
     "repeated to the next whole multiple of the picture at or above the window's size, then "
     "the whole is scaled down linearly, so that text is as crisp as the graphics page and no "
     "row or column is wider than another. *nearest*: every window pixel takes the nearest "
     "picture pixel (crisp, but rows and columns of uneven width where the size is not a whole "
     "multiple). *linear*: plain linear scaling (soft).",
     "sharp|nearest|linear", true},
    {"picture", 0, "steady|retrace", OptionKind::SETTING, IN_PERSON_MODES, &option_values::PICTURE,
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
    {"vsync", 0, "on|off", OptionKind::SETTING, IN_WINDOW, &option_values::VSYNC,
     "on (default): pictures at the display's refresh;\n"
     "off: at once, torn where they meet",
     "*on* (the default): the window presents a picture at each refresh of the display, waiting "
     "for its vertical sync where the graphics driver can. *off*: a picture is presented as soon "
     "as it is there, which may tear on the screen.",
     "on|off", true},
    {"mute", 0, "", OptionKind::FLAG, IN_PERSON_MODES, &option_values::MUTE,
     "no sound from the audio device",
     "No sound from the audio device; the music keeps its time in silence.", "", true},
    {"volume", 0, "PERCENT", OptionKind::SETTING, IN_PERSON_MODES, &option_values::VOLUME,
     "loudness of the audio device, 0 to 100 (default 100;\n"
     "Ctrl+Alt+Up and Down change it, Ctrl+Alt+M mutes)",
     "The loudness of the audio device, a whole number from 0 to 100 (default 100). While the "
     "program runs, Ctrl+Alt+Up and Ctrl+Alt+Down change it by 10 and Ctrl+Alt+M mutes and "
     "unmutes (see *KEYS*). *--wav*, *--video* and a recording's hash are not touched by it.",
     "", true},
    {"printer", 0, "FILE", OptionKind::OUTPUT_FILE, IN_ALL_MODES, &option_values::PRINTER,
     "where printer echo (Ctrl+PrtSc) writes (default:\n"
     "discarded)",
     "Where printer echo (Ctrl+PrtSc, see *KEYS*) writes: while echo is on, every character the "
     "game writes as text goes to _file_ as well. Without this option the echo is discarded.",
     "FILE", true},
    {"speaker", 0, "filtered|raw", OptionKind::SETTING, IN_ALL_MODES, &option_values::SPEAKER,
     "small-speaker response (default) or the plain\n"
     "square wave",
     "The response of a small speaker (*filtered*, the default), or the plain square wave "
     "(*raw*), for the audio device and for *--wav* alike. A replay uses its recording's; "
     "*--speaker* may only repeat it.",
     "filtered|raw", true},
    {"keys", 0, "pc|arrows", OptionKind::SETTING, IN_PERSON_MODES, &option_values::KEYS,
     "a ready set of key bindings: pc (every key is the\n"
     "PC's own, the default) or arrows (the arrow keys\n"
     "steer as F4 and F5)",
     "A ready set of key bindings (see *CONTROLS*): *pc*, the default, leaves every key the "
     "PC's own; *arrows* makes the arrow keys Left and Right act as F4 and F5. The bindings of "
     "the configuration's [keys] section go over it.",
     "pc|arrows", true},
    {"symbols", 0, "auto|sextant|quadrant|half", OptionKind::SETTING, IN_TERMINAL,
     &option_values::SYMBOLS,
     "the symbols a terminal draws graphics with: auto\n"
     "(default), sextant, quadrant or half (blocks)",
     "The symbols the terminal draws the graphics display with where it shows no pixels: "
     "*sextant* (cells of 2\\(mu3 parts, from a block of characters that newer fonts have), "
     "*quadrant* (2\\(mu2) or *half* (half blocks, which every console font has). *auto*, the "
     "default: half blocks on the system's console (TERM linux), sextants where the terminal "
     "shows 256 colours or more, quadrants elsewhere. In the configuration file it is "
     "*symbols* in the [terminal] section.",
     "auto|sextant|quadrant|half"},
    {"cell-size", 0, "WxH", OptionKind::SETTING, IN_TERMINAL, &option_values::CELL_SIZE,
     "a terminal cell's size in pixels, for the picture's\n"
     "shape (default: as the terminal says, if plausible)",
     "The size of the terminal's character cell in pixels, _W_ across and _H_ down, from 4 to "
     "64 across and 1.2 to 3 times as high as wide; the picture's 4:3 shape is worked out from "
     "it. Without it the terminal's own answer is taken where it is such a size, else cells "
     "twice as high as wide. In the configuration file it is *cell-size* in the [terminal] "
     "section.",
     ""},
    {"record", 0, "FILE", OptionKind::OUTPUT_FILE, IN_PERSON_MODES | IN_HEADLESS,
     &option_values::RECORD,
     "write a recording of the run: every key event, clock\n"
     "reading and byte of redirected input, at its\n"
     "machine time",
     "Writes a recording of the run into _file_ (see *RECORDINGS*): every key event, every "
     "reading of the clock and every byte of redirected standard input, each at the machine "
     "time it came, so that *--replay* can play the run again. Cannot be combined with "
     "*--replay* or *--timedemo*.",
     "FILE"},
    {"replay", 0, "FILE", OptionKind::INPUT_FILE, IN_PERSON_MODES | IN_HEADLESS,
     &option_values::REPLAY,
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
    {"timedemo", 0, "FILE", OptionKind::INPUT_FILE, IN_TIMEDEMO, &option_values::TIMEDEMO,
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
    {"config", 0, "FILE", OptionKind::INPUT_FILE, IN_ALL_MODES, &option_values::CONFIG,
     "read the settings from FILE (default in the window:\n"
     "$XDG_CONFIG_HOME/zept/zept.conf; headless: none)",
     "Reads the settings from _file_ (see *CONFIGURATION*) in place of the default one, "
     "_$XDG_CONFIG_HOME/zept/zept.conf_ (or _~/.config/zept/zept.conf_). The window reads the "
     "default file when there is one; headless runs and timedemos read a configuration only "
     "when this names one, so that scripted runs stay the same wherever they run. A file named "
     "here must exist. The command line wins over the file.",
     "FILE"},
    {"no-config", 0, "", OptionKind::FLAG, IN_ALL_MODES, &option_values::NO_CONFIG,
     "read no configuration file",
     "Reads no configuration file: every setting is the command line's or its default.", ""},
    {"print-config", 0, "", OptionKind::FLAG, IN_ALL_MODES, &option_values::PRINT_CONFIG,
     "print the settings in force (the configuration file\n"
     "and the command line) as a configuration file, and\n"
     "exit",
     "Prints the settings in force, those of the configuration file with the command line's "
     "over them, as a configuration file that gives the same settings when read back, and "
     "exits. Its second line, a comment, names the configuration file that was read, or says "
     "that none was.",
     ""},
    {"help", 'h', "", OptionKind::ACTION, IN_ALL_MODES, &option_values::HELP,
     "show this text and exit",
     "Prints the usage and exits. It ends the command line: what follows it is not looked at.", ""},
    {"version", 0, "", OptionKind::ACTION, IN_ALL_MODES, &option_values::VERSION,
     "show the version and exit",
     "Prints the version and exits. It ends the command line: what follows it is not looked at.",
     ""},
};

}  // namespace

// The one way from the other files to the table. The parser, --help, the manual page and the shell
// completion all walk it in this order, so moving a row moves it in each of them. The line breaks
// in a help text are made by hand: usageText splits at them and does not wrap. In a manual text a
// blank line starts a new paragraph, and four leading spaces make the paragraph an example.
std::span<const OptionSpec> optionTable() {
  // The array has static storage, so each call gives the same addresses for the life of the
  // program. parseOptions relies on that: it keeps pointers to entries, compares them to find an
  // option given twice, and subtracts the table's start from an entry's address to get its index.
  return OPTIONS;
}

}  // namespace zept::host
