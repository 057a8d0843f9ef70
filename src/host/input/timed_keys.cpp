/*
 * Merges two time-ordered sources of key events: keys_, a sorted vector in which next_ marks the
 * first undelivered entry, and streamed_, a queue filled from stream_ one event at a time. The
 * look-ups fill the queue only as far as their answer needs, and deliverDue takes from the front
 * of whichever source is due first.
 */
#include "host/input/timed_keys.h"

#include <algorithm>

#include "host/core/front_end.h"

namespace zept::host {
namespace {

bool earlier(const TimedKey& a, const TimedKey& b) {
  return a.atNs < b.atNs;
}

}  // namespace

TimedKeys::TimedKeys(std::vector<TimedKey> keys, std::unique_ptr<KeyStream> stream)
    : keys_(std::move(keys)), stream_(std::move(stream)) {
  std::stable_sort(keys_.begin(), keys_.end(), earlier);
}

void TimedKeys::add(uint64_t atNs, const console::KeyEvent& event) {
  const TimedKey key{atNs, event};
  // The search starts at next_, so an event whose time has already passed still lands among the
  // undelivered ones and goes out at the next deliverDue.
  keys_.insert(std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(),
                                key, earlier),
               key);
  answered_ = false;
}

bool TimedKeys::pull() const {
  TimedKey key;
  // A stream that has run dry is dropped at once, so it is not asked again.
  if (!stream_ || !stream_->next(key)) {
    stream_.reset();
    return false;
  }
  streamed_.push_back(key);
  return true;
}

const TimedKey* TimedKeys::firstStreamed() const {
  if (streamed_.empty() && !pull()) return nullptr;
  return &streamed_.front();
}

uint64_t TimedKeys::nextNs() const {
  uint64_t ns = next_ < keys_.size() ? keys_[next_].atNs : NO_DEADLINE;
  if (const TimedKey* streamed = firstStreamed()) ns = std::min(ns, streamed->atNs);
  return ns;
}

bool TimedKeys::empty() const {
  return nextNs() == NO_DEADLINE;
}

uint64_t TimedKeys::nextAfter(uint64_t machineNs) const {
  // Asked at 100 with the answer 500, any time from 100 to 499 gets 500 without a search.
  if (answered_ && askedNs_ <= machineNs && machineNs < answerNs_) return answerNs_;
  const auto after =
      std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), machineNs,
                       [](uint64_t t, const TimedKey& key) { return t < key.atNs; });
  uint64_t ns = after == keys_.end() ? NO_DEADLINE : after->atNs;
  // The stream is in time order, so pulling can stop at the first event later than machineNs;
  // earlier ones stay queued for deliverDue.
  while ((streamed_.empty() || streamed_.back().atNs <= machineNs) && pull()) {
  }
  if (!streamed_.empty() && streamed_.back().atNs > machineNs) {
    const auto first =
        std::upper_bound(streamed_.begin(), streamed_.end(), machineNs,
                         [](uint64_t t, const TimedKey& key) { return t < key.atNs; });
    ns = std::min(ns, first->atNs);
  }
  answered_ = true;
  askedNs_ = machineNs;
  answerNs_ = ns;
  return ns;
}

size_t TimedKeys::deliverDue(uint64_t machineNs, console::KeySink& keys) {
  size_t delivered = 0;
  for (;;) {
    const TimedKey* given = next_ < keys_.size() ? &keys_[next_] : nullptr;
    const TimedKey* streamed = firstStreamed();
    // Of equal times the events given whole go first.
    if (given && given->atNs <= machineNs && (!streamed || given->atNs <= streamed->atNs)) {
      keys.keyEvent(given->event);
      ++next_;
    } else if (streamed && streamed->atNs <= machineNs) {
      keys.keyEvent(streamed->event);
      streamed_.pop_front();
    } else {
      return delivered;
    }
    ++delivered;
  }
}

}  // namespace zept::host
