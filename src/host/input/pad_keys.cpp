/*
 * Counts the holders of each key and queues events only when a count leaves zero or returns to it;
 * collect then drains the queue in order.
 */
#include "host/input/pad_keys.h"

namespace zept::host {

void PadKeys::hold(const std::string& key, bool down) {
  int& count = downs_[key];
  // With two holders the first release takes 2 to 1 and makes no event; a surplus release at 0 is
  // ignored.
  if (down && count++ == 0) {
    for (const console::KeyEvent& e : keyboard_.press(key)) events_.push_back(e);
  } else if (!down && count > 0 && --count == 0) {
    for (const console::KeyEvent& e : keyboard_.release(key)) events_.push_back(e);
  }
}

void PadKeys::releaseAll() {
  for (auto& [key, count] : downs_) {
    if (count == 0) continue;
    count = 0;
    for (const console::KeyEvent& e : keyboard_.release(key)) events_.push_back(e);
  }
}

void PadKeys::collect(console::KeySink& keys) {
  for (const console::KeyEvent& event : events_) keys.keyEvent(event);
  events_.clear();
}

}  // namespace zept::host
