/*
 * Keeps two copies of display memory, one from the retraces and one from whole frames, and picks
 * between them when a picture is asked for. Both draw their stamps from one counter, so switching
 * copies changes the stamp too. A separate clock predicts the next display refresh from the wall
 * time of presents.
 */
#include "host/picture/steady_frames.h"

namespace zept::host {

void SteadyFrames::retrace(const console::DisplayMemory& memory, uint64_t machineNs) {
  const console::DisplayMemory& last = retrace_.memory;
  // Blinking shows in the text mode only.
  const bool changed = retrace_.stamp == 0 || memory.generation != last.generation ||
                       memory.graphics != last.graphics ||
                       (!memory.graphics && memory.blinkVisible != last.blinkVisible);
  retrace_.machineNs = machineNs;
  // The time above moves on even for an unchanged picture, since picture() weighs it against the
  // frame's.
  if (!changed) return;
  retrace_.memory = memory;
  retrace_.stamp = ++stamps_;
}

void SteadyFrames::frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) {
  frame_.memory = memory;
  frame_.machineNs = machineNs;
  frame_.stamp = ++stamps_;
}

SteadyFrames::Picture SteadyFrames::picture(uint64_t machineNs, PictureMode mode) const {
  const Copy* shown = &retrace_;
  if (mode == PictureMode::STEADY && frame_.stamp != 0) {
    // A late frame gives way to a newer retrace picture.
    const bool late = machineNs > frame_.machineNs + LATE_FRAME_NS;
    if (!late || retrace_.stamp == 0 || retrace_.machineNs < frame_.machineNs) shown = &frame_;
  }
  if (shown->stamp == 0) return {};
  return {&shown->memory, shown->stamp};
}

RefreshClock::RefreshClock(int refreshHz)
    : periodNs_(console::NS_PER_SECOND /
                static_cast<uint64_t>(refreshHz > 0 ? refreshHz : DEFAULT_REFRESH_HZ)) {}

void RefreshClock::presented(uint64_t startNs, uint64_t endNs) {
  if (endNs - startNs >= WAITED_NS) {
    nextNs_ = endNs + periodNs_;  // it returned at a refresh
    return;
  }
  skipped(endNs);
}

void RefreshClock::skipped(uint64_t wallNs) {
  nextNs_ += periodNs_;
  // With a period of 16,666,666, a clock still at 0 and wallNs 100,000,000 moves on to
  // 116,666,666.
  if (nextNs_ + LEAD_NS <= wallNs) nextNs_ = wallNs + periodNs_;  // fallen behind
}

}  // namespace zept::host
