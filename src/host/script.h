// The script: timed key presses and screenshots, on every front end.
//
// One action per line; blank lines are ignored and a word starting with '#' starts a comment
// (except as the key of press/release/tap, where `#` is the key itself). A line is
//   TIME ACTION ARGUMENT
// TIME is seconds of machine time since start (`12.5`, up to nine decimals), or `+0.25`
// after the previous line's time; times never go back. Actions:
//   press KEY / release KEY   the key goes down / comes up (key names: virtual_keyboard.h)
//   tap KEY                   press, and release 0.05 s later
//   type "TEXT"               one tap per character, 0.05 s apart; \n \t \" \\ escapes
//   shot FILE                 FILE.png: the picture as last presented; FILE.txt: a dump of
//                             display memory (screenshot.h). FILE may be in double quotes.
// An action takes effect at the first poll point at or after its time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "host/timed_keys.h"
#include "host/virtual_keyboard.h"

namespace zept::host {

inline constexpr uint64_t TAP_NS = 50'000'000;  // a tap's hold, and the gap between typed keys

struct ScriptAction {
  enum class Kind : uint8_t { PRESS, RELEASE, SHOT };
  Kind kind = Kind::PRESS;
  uint64_t timeNs = 0;
  std::string argument;  // the key name, or the screenshot's path
  int line = 0;          // line of the script it came from
};

struct Script {
  std::string path;
  std::vector<ScriptAction> actions;  // by time; actions of equal time in the script's order
};

struct ScriptParse {
  Script script;
  std::string error;  // "FILE:LINE: message", or "FILE: message" when unreadable; empty when good
};

ScriptParse parseScript(std::string_view text, std::string_view fileName);

// Seconds of machine time with up to nine decimals ("12.5", "0.016000001") as exact
// nanoseconds; nullopt for anything else, or beyond the longest possible run.
std::optional<uint64_t> parseMachineSeconds(std::string_view text);
// Seconds with any number of decimals and an optional exponent ("70.60000000000011", "1e2",
// "2.5E-3"), rounded to the nearest nanosecond (a half upwards); nullopt for anything else
// (signs, "inf"), or beyond the longest possible run.
std::optional<uint64_t> parseRoundedSeconds(std::string_view text);
// Nanoseconds as seconds: "12.5", "3" (no trailing zeros); with nineDecimals "12.500000000".
std::string formatMachineSeconds(uint64_t ns, bool nineDecimals = false);
// Reads the file once (input_file.h) and parses it.
ScriptParse loadScript(const std::string& path);

// The key events of the script's press and release actions, each at its action's time, as a
// US 101-key keyboard sends them (virtual_keyboard.h).
std::vector<TimedKey> scriptKeyEvents(const Script& script);
// The script's shots, in time order.
std::vector<ScriptAction> scriptShots(const Script& script);

}  // namespace zept::host
