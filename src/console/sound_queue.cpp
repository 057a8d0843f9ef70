/*
 * Holds waiting segments in a ring and plays them by countdown. The game's side appends and
 * starts; each tick either continues the current segment, loads the next or switches the player
 * off when none is left.
 */
#include "console/sound_queue.h"

namespace zept::console {

bool SoundQueue::tryAppend(const SoundSegment& segment) {
  std::lock_guard lock(mutex_);
  if (count_ == CAPACITY) return false;
  // The free slot follows the newest segment, wrapping round: head 36 with 5 queued gives 41 % 38
  // = 3.
  ring_[(head_ + count_) % CAPACITY] = segment;
  ++count_;
  if (segment.note) ++waitingNotes_;
  return true;
}

void SoundQueue::start() {
  std::lock_guard lock(mutex_);
  running_ = true;
}

int SoundQueue::tick() {
  std::lock_guard lock(mutex_);
  if (!running_) return 0;
  // A segment of 3 ticks sounds on the loading tick and two more; the third countdown reaches 0
  // and falls through to the next segment without a gap.
  if (remainingTicks_ > 0 && --remainingTicks_ > 0) return frequencyHz_;
  if (count_ == 0) {
    running_ = false;
    frequencyHz_ = 0;
    return 0;
  }
  const SoundSegment& next = ring_[head_];
  head_ = (head_ + 1) % CAPACITY;
  --count_;
  if (next.note) --waitingNotes_;
  remainingTicks_ = next.durationTicks;
  frequencyHz_ = next.frequencyHz;
  return frequencyHz_;
}

void SoundQueue::stop() {
  std::lock_guard lock(mutex_);
  head_ = 0;
  count_ = 0;
  waitingNotes_ = 0;
  remainingTicks_ = 0;
  running_ = false;
  frequencyHz_ = 0;
}

SoundQueueStatus SoundQueue::status() const {
  std::lock_guard lock(mutex_);
  return {count_, waitingNotes_, remainingTicks_, running_, frequencyHz_};
}

bool SoundQueue::busy() const {
  std::lock_guard lock(mutex_);
  return waitingNotes_ >= 2 || remainingTicks_ >= 2;
}

bool SoundQueue::full() const {
  std::lock_guard lock(mutex_);
  return count_ == CAPACITY;
}

bool SoundQueue::idle() const {
  std::lock_guard lock(mutex_);
  return count_ == 0 && remainingTicks_ == 0;
}

}  // namespace zept::console
