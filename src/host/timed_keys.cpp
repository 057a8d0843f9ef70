/*
 * Keeps a time-sorted list of key events and an index that divides the delivered from the waiting.
 * Delivery moves the index and erases nothing, and the searches start at it.
 */
#include "host/timed_keys.h"

#include <algorithm>

#include "host/front_end.h"

namespace zept::host {
namespace {

bool earlier(const TimedKey& a, const TimedKey& b) {
  return a.atNs < b.atNs;
}

}  // namespace

TimedKeys::TimedKeys(std::vector<TimedKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), earlier);
}

void TimedKeys::add(uint64_t atNs, const console::KeyEvent& event) {
  const TimedKey key{atNs, event};
  // Searching from next_ keeps the delivered part untouched: an event whose time has already
  // passed goes in among the waiting ones and is handed over at the next delivery.
  keys_.insert(std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(),
                                key, earlier),
               key);
}

uint64_t TimedKeys::nextNs() const {
  return empty() ? NO_DEADLINE : keys_[next_].atNs;
}

uint64_t TimedKeys::nextAfter(uint64_t machineNs) const {
  const auto after =
      std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), machineNs,
                       [](uint64_t t, const TimedKey& key) { return t < key.atNs; });
  return after == keys_.end() ? NO_DEADLINE : after->atNs;
}

size_t TimedKeys::deliverDue(uint64_t machineNs, console::KeySink& keys) {
  const size_t first = next_;
  // The index moves on before the sink is called, so an event counts as delivered while it is
  // being handled.
  while (next_ < keys_.size() && keys_[next_].atNs <= machineNs)
    keys.keyEvent(keys_[next_++].event);
  return next_ - first;
}

}  // namespace zept::host
