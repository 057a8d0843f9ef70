#include "host/picture/shots.h"

#include "console/timebase.h"
#include "host/core/front_end.h"
#include "host/core/output_files.h"
#include "host/picture/screenshot.h"

namespace zept::host {
namespace {

// A retrace more than this before a .png shot is never the last one presented before it.
constexpr uint64_t PICTURE_KEEP_NS = 2 * console::NS_PER_SECOND / console::RETRACE_HZ;

size_t findPng(const std::vector<ScriptAction>& shots, size_t from) {
  while (from < shots.size() && shotFormatOf(shots[from].argument) != ShotFormat::PNG) ++from;
  return from;
}

}  // namespace

Shots::Shots(std::vector<ScriptAction> shots)
    : shots_(std::move(shots)), nextPng_(findPng(shots_, 0)) {}

uint64_t Shots::nextAfter(uint64_t machineNs) const {
  for (size_t i = next_; i < shots_.size(); ++i) {
    if (shots_[i].timeNs > machineNs) return shots_[i].timeNs;
  }
  return NO_DEADLINE;
}

void Shots::retrace(const console::DisplayMemory& memory, uint64_t machineNs) {
  if (nextPng_ == shots_.size() || machineNs + PICTURE_KEEP_NS < shots_[nextPng_].timeNs) return;
  if (!presented_) presented_ = std::make_unique<console::DisplayMemory>();
  *presented_ = memory;
  presentedValid_ = true;
}

void Shots::takeDue(uint64_t machineNs, const console::DisplayMemory& memory,
                    std::vector<std::string>& failures) {
  while (next_ < shots_.size() && shots_[next_].timeNs <= machineNs) {
    const ScriptAction& shot = shots_[next_++];
    if (next_ > nextPng_) nextPng_ = findPng(shots_, next_);
    // Before the first retrace nothing was presented: the picture is display memory as it is.
    const console::DisplayMemory& picture = presentedValid_ ? *presented_ : memory;
    std::string error;
    if (!writeScreenshot(shot.argument, picture, memory, error)) failures.push_back(error);
  }
}

std::vector<ScriptAction> Shots::remaining() const {
  return {shots_.begin() + static_cast<std::ptrdiff_t>(next_), shots_.end()};
}

}  // namespace zept::host
