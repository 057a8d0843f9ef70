#include "host/live/pacer.h"

namespace zept::host {

uint64_t Pacer::waitUntil(uint64_t machineNs, uint64_t wallNowNs) {
  if (!anchored_) {
    anchored_ = true;
    anchorWallNs_ = wallNowNs - machineNs;
    lastWaitNs_ = wallNowNs;
    return 0;
  }
  if (policy_.paced) {
    const uint64_t due = anchorWallNs_ + machineNs;
    if (due > wallNowNs + policy_.maxLeadNs) return wait(due);
    if (wallNowNs > due + policy_.maxCatchUpNs) {
      // Behind by more than the machine may catch up: from now on it runs at the wall clock's
      // pace from where it stands.
      forgivenNs_ += wallNowNs - due;
      anchorWallNs_ = wallNowNs - machineNs;
    }
  }
  if (policy_.maxRunNs != 0 && wallNowNs - lastWaitNs_ >= policy_.maxRunNs) return wait(wallNowNs);
  return 0;
}

}  // namespace zept::host
