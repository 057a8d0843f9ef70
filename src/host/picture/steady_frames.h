// Steady frames: which picture a person is shown, for every front end that shows one (the
// window, the video; the browser and the terminal alike). The host core keeps the one
// SteadyFrames of a run, and its choice as the finished picture (finished_picture.h).
//
// The machine's retrace (70 a second) catches display memory wherever the game is in its
// frame, so its picture may show an object half drawn or missing. The console also says where
// display memory holds a whole frame (MachinePort::frameComplete). SteadyFrames keeps a copy of
// both and answers, for any machine time and either mode, the picture to show:
// - STEADY: the latest whole frame; where no whole frame has come for longer than
//   LATE_FRAME_NS (the title page, a prompt, the result, a point's sweep), the latest retrace
//   picture, so that what does not come in frames is still shown as it stands;
// - RETRACE: the latest retrace picture, the faithful one, half-drawn objects and all.
// Each picture carries a stamp that changes exactly when its content may have changed (the
// stamps of both copies are counted together), so only new pictures are rendered and uploaded.
//
// RefreshClock paces the showing: the display's refresh, on the wall clock, locked to the
// moments at which a present that waits for the vertical sync returns.
//
// Use: feed retrace() and frameComplete() from the machine port's calls of the same names; at
// each moment of showing take picture(machineNs, mode).
#pragma once

#include <cstdint>

#include "console/display_memory.h"
#include "console/timebase.h"
#include "host/settings/named_values.h"

namespace zept::host {

enum class PictureMode : uint8_t { STEADY, RETRACE };
inline constexpr Named<PictureMode> PICTURE_MODE_NAMES[] = {{"steady", PictureMode::STEADY},
                                                            {"retrace", PictureMode::RETRACE}};

class SteadyFrames {
 public:
  // A frame of play takes about 1/60 s, longer than a retrace; a whole frame is late when
  // two retraces have passed without one.
  static constexpr uint64_t LATE_FRAME_NS = 2 * console::NS_PER_SECOND / console::RETRACE_HZ;

  void retrace(const console::DisplayMemory& memory, uint64_t machineNs);
  void frameComplete(const console::DisplayMemory& memory, uint64_t machineNs);

  struct Picture {
    const console::DisplayMemory* memory = nullptr;  // nullptr: nothing to show yet
    uint64_t stamp = 0;                              // 0 with no picture
  };
  // The picture to show at machine time machineNs (no earlier than the last retrace's or
  // frame's) in the given mode.
  Picture picture(uint64_t machineNs, PictureMode mode) const;

 private:
  struct Copy {
    console::DisplayMemory memory;
    uint64_t stamp = 0;
    uint64_t machineNs = 0;
  };

  Copy frame_;    // the latest whole frame
  Copy retrace_;  // the latest retrace picture
  uint64_t stamps_ = 0;
};

// The moments of a display's refresh on a monotonic wall clock, in nanoseconds.
class RefreshClock {
 public:
  static constexpr int DEFAULT_REFRESH_HZ = 60;
  // A present is started this long before the refresh it is meant for, so that one that waits
  // for the vertical sync waits about that long.
  static constexpr uint64_t LEAD_NS = 2'000'000;
  // A present that took longer than this waited for the vertical sync.
  static constexpr uint64_t WAITED_NS = 500'000;

  // refreshHz: the display's rate; 0 or less (unknown) is taken as DEFAULT_REFRESH_HZ.
  explicit RefreshClock(int refreshHz = DEFAULT_REFRESH_HZ);

  uint64_t periodNs() const { return periodNs_; }
  // True when a picture should be presented now for the next refresh.
  bool due(uint64_t wallNs) const { return wallNs + LEAD_NS >= nextNs_; }
  // A present ran from startNs to endNs. One that waited returned at a refresh: the clock is
  // locked to it. Otherwise the next refresh is one period on, or one period from now when
  // the clock has fallen behind.
  void presented(uint64_t startNs, uint64_t endNs);
  // Nothing new was to be presented at this refresh: the next one is one period on.
  void skipped(uint64_t wallNs);
  uint64_t nextNs() const { return nextNs_; }

 private:
  uint64_t periodNs_;
  uint64_t nextNs_ = 0;
};

}  // namespace zept::host
