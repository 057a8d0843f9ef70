// The script: timed key presses and screenshots, in both hosts.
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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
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
  std::string error;  // "FILE:LINE: message", or "cannot read FILE: reason"; empty when good
};

ScriptParse parseScript(std::string_view text, std::string_view fileName);

// Seconds of machine time with up to nine decimals ("12.5", "0.016000001") as exact
// nanoseconds; nullopt for anything else, or beyond the longest possible run.
std::optional<uint64_t> parseMachineSeconds(std::string_view text);
// Nanoseconds as seconds: "12.5", "3" (no trailing zeros); with nineDecimals "12.500000000".
std::string formatMachineSeconds(uint64_t ns, bool nineDecimals = false);
ScriptParse loadScript(const std::string& path);

// Plays a script: hands its key actions to the console as PC key events and its shots to the
// host, each at the first poll at or after its time.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(Script script = {});

  // Machine time of the next action not yet carried out; UINT64_MAX when none is left.
  uint64_t nextActionNs() const;
  // Machine time of the next .png shot not yet taken; UINT64_MAX when none is left. A host
  // needs to keep a copy of the picture it presents only shortly before that time.
  uint64_t nextPngShotNs() const;

  // Carries out every action due by machineNs, in order.
  using ShotTaker = std::function<void(const ScriptAction& shot)>;
  void runDue(uint64_t machineNs, console::KeySink& keys, const ShotTaker& takeShot);

 private:
  Script script_;
  size_t next_ = 0;
  size_t nextPngShot_ = 0;  // index of the next .png shot, or actions.size()
  VirtualKeyboard keyboard_;
};

}  // namespace zept::host
