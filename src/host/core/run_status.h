// What a run is doing, as a front end shows it to the person (the window's title): the game
// held by Ctrl+NumLock, a recording being written, a replay's progress.
#pragma once

#include <cstdint>
#include <string>

namespace zept::host {

struct RunStatus {
  bool paused = false;          // Ctrl+NumLock holds the game
  bool recording = false;       // --record
  bool replaying = false;       // --replay
  uint64_t replayNs = 0;        // how far the replay has come, in whole seconds of machine time
  uint64_t replayLengthNs = 0;  // the recording's length
  friend bool operator==(const RunStatus&, const RunStatus&) = default;
};

// "zept", with what the run is doing after a dash: "zept — paused", "zept — recording",
// "zept — replay 1:23 / 4:56", "zept — recording — paused". dash: what stands between them
// (" - " where the em dash may be missing from the font).
std::string statusTitle(const RunStatus& status, const char* dash = " \u2014 ");

// Whole seconds as m:ss, or h:mm:ss from an hour on.
std::string formatMinutes(uint64_t seconds);

}  // namespace zept::host
