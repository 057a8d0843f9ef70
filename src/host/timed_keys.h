// Key events delivered at their machine times: the one way keys that were decided ahead (a
// script's, a recording's, a test's) reach the console. Each event is handed to the console's
// key interceptor at the first pump at or after its time; events of equal time keep the order
// in which they were added. The host makes the time of the next event one of its deadlines, so
// that there is a pump at that very time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/key_event.h"

namespace zept::host {

struct TimedKey {
  uint64_t atNs = 0;
  console::KeyEvent event;
};

class TimedKeys {
 public:
  TimedKeys() = default;
  // Events in any order; they are kept sorted by time (stable).
  explicit TimedKeys(std::vector<TimedKey> keys);

  // One more event; it goes after every event of its time already added.
  void add(uint64_t atNs, const console::KeyEvent& event);

  // Machine time of the next event not yet delivered; NO_DEADLINE when none is left.
  uint64_t nextNs() const;
  // Machine time of the first event after machineNs: the next deadline, once the events due
  // at machineNs itself (not yet delivered, as a pump is still to come) are counted out.
  uint64_t nextAfter(uint64_t machineNs) const;
  bool empty() const { return next_ == keys_.size(); }

  // Hands every event due by machineNs to keys, in order; returns how many.
  size_t deliverDue(uint64_t machineNs, console::KeySink& keys);

 private:
  std::vector<TimedKey> keys_;
  size_t next_ = 0;  // the next event to deliver
};

}  // namespace zept::host
