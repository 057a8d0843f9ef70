// The command line of zept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace zept::host {

enum class SpeakerResponse { SMALL_SPEAKER, RAW };

struct Options {
  bool headless = false;
  std::string scriptPath;                // --script FILE
  std::optional<TimeOfDay> clock;        // --clock HH:MM:SS[.cc]; headless default 12:00:00.00
  int speedPercent = 100;                // --speed PERCENT, 10..1000
  double maxSeconds = 600;               // --max-seconds N (headless)
  std::string wavPath;                   // --wav FILE
  bool fullscreen = false;               // --fullscreen
  int scale = 0;                         // --scale N: window at N x 320x240 (0: fit the desktop)
  bool mute = false;                     // --mute
  std::string printerPath;               // --printer FILE
  SpeakerResponse speaker = SpeakerResponse::SMALL_SPEAKER;  // --speaker filtered|raw
  bool help = false;                     // --help
  bool version = false;                  // --version
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is valid
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The usage text that --help prints.
std::string usageText();

}  // namespace zept::host
