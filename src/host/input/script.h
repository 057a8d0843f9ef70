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
// An action takes effect at the first poll point at or after its time. A typed text is kept as
// its characters, its key events made only as they come due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "host/input/timed_keys.h"
#include "host/input/virtual_keyboard.h"

namespace zept::host {

inline constexpr uint64_t TAP_NS = 50'000'000;  // a tap's hold, and the gap between typed keys

struct ScriptAction {
  enum class Kind : uint8_t { PRESS, RELEASE, TAP, TYPE, SHOT };
  Kind kind = Kind::PRESS;
  uint64_t timeNs = 0;   // TAP and TYPE: the first press
  std::string argument;  // the key name, the typed characters, or the screenshot's path
  int line = 0;          // line of the script it came from
};

struct Script {
  std::string path;
  // In the script's order, which is the order of their times (times never go back). A tap or
  // a typed text goes on after the lines that follow it start (ScriptSteps).
  std::vector<ScriptAction> actions;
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

// A script's actions one at a time in time order, each tap as its press and its release and
// each typed character as a tap: PRESS, RELEASE and SHOT actions. Of equal times, the
// earlier line's come first, and a line's own in the order they are made (a typed key's
// release before the next key's press). Each is made only when asked for, so that a long
// typed text costs no more than its characters.
class ScriptSteps {
 public:
  explicit ScriptSteps(Script script);
  // The next step; false when none is left.
  bool next(ScriptAction& step);

 private:
  struct Pending {
    uint64_t atNs;
    size_t action;
    size_t step;  // of the action's steps
  };
  static bool later(const Pending& a, const Pending& b);

  Script script_;
  size_t nextAction_ = 0;         // the first action none of whose steps was made
  std::vector<Pending> pending_;  // the next step of each tap and text begun, a heap: earliest
                                  // on top
};

// The key events of a script's press, release, tap and type actions, each at its time, as a
// US 101-key keyboard sends them (virtual_keyboard.h), made as they come due.
class ScriptKeys final : public KeyStream {
 public:
  explicit ScriptKeys(Script script) : steps_(std::move(script)) {}
  bool next(TimedKey& key) override;

 private:
  ScriptSteps steps_;
  VirtualKeyboard keyboard_;
  std::vector<console::KeyEvent> made_;  // the last step's events
  size_t madeNext_ = 0;                  // the first of made_ not handed out
  uint64_t madeNs_ = 0;                  // their time
};

// The script's shots, in time order.
std::vector<ScriptAction> scriptShots(const Script& script);

}  // namespace zept::host
