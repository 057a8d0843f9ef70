#include "host/sdl/pacer.h"

namespace zept::host::sdl {

uint64_t Pacer::sleepUntil(uint64_t machineNs, uint64_t wallNowNs) {
  if (!anchored_) {
    anchored_ = true;
    anchorWallNs_ = wallNowNs - machineNs;
    return 0;
  }
  const uint64_t due = anchorWallNs_ + machineNs;
  if (due > wallNowNs + MAX_LEAD_NS) return due;
  if (wallNowNs > due + MAX_CATCH_UP_NS) {
    // Behind by more than the machine may catch up: from now on it runs at the wall clock's
    // pace from where it stands.
    forgivenNs_ += wallNowNs - due;
    anchorWallNs_ = wallNowNs - machineNs;
  }
  return 0;
}

}  // namespace zept::host::sdl
