// The command line of zept: parsing it into Options, and the texts of --help and --version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine_port.h"

namespace zept::host {

enum class SpeakerResponse { SMALL_SPEAKER, RAW };

inline constexpr int MIN_SPEED_PERCENT = 10;
inline constexpr int MAX_SPEED_PERCENT = 1000;
inline constexpr int MAX_SCALE = 16;
inline constexpr double MAX_MAX_SECONDS = 1e9;  // keeps machine nanoseconds far from overflow

struct Options {
  bool headless = false;
  std::string scriptPath;                   // --script FILE
  std::optional<console::TimeOfDay> clock;  // --clock HH:MM:SS[.cc]; headless default 12:00:00.00
  int speedPercent = 100;                   // --speed PERCENT, 10..1000
  double maxSeconds = 600;                  // --max-seconds N (headless)
  std::string wavPath;                      // --wav FILE
  bool fullscreen = false;                  // --fullscreen
  int scale = 0;                            // --scale N: window at N x 320x240 (0: fit the desktop)
  bool mute = false;                        // --mute
  std::string printerPath;                  // --printer FILE
  SpeakerResponse speaker = SpeakerResponse::SMALL_SPEAKER;  // --speaker filtered|raw
  std::string recordPath;                                    // --record FILE
  std::string replayPath;                                    // --replay FILE
  std::string timedemoPath;  // --timedemo FILE: a headless replay as fast as it goes
  // Given on the command line rather than left at their defaults (a replay takes them from
  // the recording).
  bool speedGiven = false, maxSecondsGiven = false, speakerGiven = false;
  bool help = false;     // --help
  bool version = false;  // --version
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is valid
};

// arguments: the command line without the program name. Options take their value as the next
// argument or after '=' (--speed 50, --speed=50). --help and --version end the parse: what
// follows them is not looked at.
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// A time of day as --clock takes it: HH:MM:SS or HH:MM:SS.cc (one or two digits of hours, one
// or two of hundredths); nullopt for anything else.
std::optional<console::TimeOfDay> parseTimeOfDay(std::string_view text);
// HH:MM:SS.cc, always with two digits each.
std::string formatTimeOfDay(const console::TimeOfDay& time);

// The usage text that --help prints.
std::string usageText();
// The line that --version prints.
std::string versionText();

}  // namespace zept::host
