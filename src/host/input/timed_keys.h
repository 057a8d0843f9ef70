// Key events delivered at their machine times: the one way keys that were decided ahead (a
// script's, a recording's, a test's) reach the console. Each event is handed to the console's
// key interceptor at the first pump at or after its time; events of equal time keep the order
// in which they were added. The host makes the time of the next event one of its deadlines, so
// that there is a pump at that very time. Besides the events given whole, a stream may make
// its events only as they come due (a script's, whose typed text would be many events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "console/key_event.h"

namespace zept::host {

struct TimedKey {
  uint64_t atNs = 0;
  console::KeyEvent event;
};

// Key events made one at a time, in time order.
class KeyStream {
 public:
  virtual ~KeyStream() = default;
  // The next event; false when none is left.
  virtual bool next(TimedKey& key) = 0;
};

class TimedKeys {
 public:
  TimedKeys() = default;
  // Events in any order; they are kept sorted by time (stable). The stream's events come
  // after them where times are equal.
  explicit TimedKeys(std::vector<TimedKey> keys, std::unique_ptr<KeyStream> stream = nullptr);

  // One more event; it goes after every event of its time already added (and before the
  // stream's of that time).
  void add(uint64_t atNs, const console::KeyEvent& event);

  // Machine time of the next event not yet delivered; NO_DEADLINE when none is left.
  uint64_t nextNs() const;
  // Machine time of the first event after machineNs: the next deadline, once the events due
  // at machineNs itself (not yet delivered, as a pump is still to come) are counted out.
  uint64_t nextAfter(uint64_t machineNs) const;
  bool empty() const;

  // Hands every event due by machineNs to keys, in order; returns how many.
  size_t deliverDue(uint64_t machineNs, console::KeySink& keys);

 private:
  // Takes the stream's next event into streamed_; false when it has none left.
  bool pull() const;
  // The stream's first event not yet delivered; nullptr when none is left.
  const TimedKey* firstStreamed() const;

  std::vector<TimedKey> keys_;
  size_t next_ = 0;  // the next event to deliver
  // Making an event ahead changes nothing that is seen, so the look-ups may make them.
  mutable std::unique_ptr<KeyStream> stream_;
  mutable std::deque<TimedKey> streamed_;  // made by the stream, not yet delivered
  // nextAfter's last answer and the machine time it was asked at: machine time only goes on,
  // so the answer holds up to the time it names, until an event is added.
  mutable bool answered_ = false;
  mutable uint64_t askedNs_ = 0;
  mutable uint64_t answerNs_ = 0;
};

}  // namespace zept::host
