// How each option's value is kept in Options: stored from its text (the command line's, or a
// setting of the configuration file), and shown as that text again (--print-config). The
// option table (options.h) points each option at its own; nothing looks an option up by name.
#pragma once

#include <optional>
#include <string>

namespace zept::host {

struct Options;

struct OptionValue {
  // Stores value into o (a flag's: "" or "true" for on, "false" for off). Returns why the
  // value is refused, "" when it is stored; shown is "LABEL: 'VALUE'", for the message.
  std::string (*store)(Options& o, const std::string& value, const std::string& shown);
  // The value as store takes it; nullopt when it is not set, or where the option is no
  // setting that --print-config shows (nullptr).
  std::optional<std::string> (*show)(const Options& o) = nullptr;
};

namespace option_values {
extern const OptionValue HEADLESS, TERMINAL, SCRIPT, CLOCK, SPEED, MAX_SECONDS, WAV, VIDEO,
    VIDEO_SIZE, FULLSCREEN, SCALE, FILTER, PICTURE, VSYNC, MUTE, VOLUME, PRINTER, SPEAKER, KEYS,
    SYMBOLS, CELL_SIZE, RECORD, REPLAY, TIMEDEMO, CONFIG, NO_CONFIG, PRINT_CONFIG, HELP, VERSION;
}  // namespace option_values

}  // namespace zept::host
