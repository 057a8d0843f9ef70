/*
 * Builds the window title of a run from its status, writing a replay's position and length as
 * clock times.
 */
#include "host/core/run_status.h"

#include <cstdio>

#include "console/timebase.h"

namespace zept::host {

std::string formatMinutes(uint64_t seconds) {
  // The largest 64-bit count makes 16 digits of hours, 22 characters in all, so the text is never
  // cut.
  char text[48];
  if (seconds >= 3600) {
    // Minutes wrap at 60 here: 3723 seconds give 1:02:03; below an hour, 83 seconds give 1:23.
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::string statusTitle(const RunStatus& status, const char* dash) {
  const std::string separator = dash;
  std::string title = "zept";
  if (status.recording) title += separator + "recording";
  if (status.replaying) {
    title += separator + "replay " + formatMinutes(status.replayNs / console::NS_PER_SECOND) +
             " / " + formatMinutes(status.replayLengthNs / console::NS_PER_SECOND);
  }
  if (status.paused) title += separator + "paused";
  return title;
}

}  // namespace zept::host
