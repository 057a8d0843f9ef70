#include "support/test_host.h"

#include <algorithm>

#include "console/machine.h"

namespace zept::test {

TestHost::TestHost() = default;

void TestHost::schedule(uint64_t atNs, const console::KeyEvent& event) {
  auto pos = std::upper_bound(events_.begin(), events_.end(), atNs,
                              [](uint64_t t, const Scheduled& s) { return t < s.atNs; });
  events_.insert(pos, Scheduled{atNs, event});
}

void TestHost::scheduleTap(uint64_t atNs, uint8_t scanCode, bool e0, uint8_t character,
                           uint8_t shift) {
  console::KeyEvent press{scanCode, e0, false, shift, character};
  console::KeyEvent release = press;
  release.release = true;
  schedule(atNs, press);
  schedule(atNs + 50'000'000, release);
}

console::TimeOfDay TestHost::timeOfDay(uint64_t machineNs) {
  uint64_t cs =
      ((static_cast<uint64_t>(clock.hours) * 60 + clock.minutes) * 60 + clock.seconds) * 100 +
      clock.hundredths + machineNs / 10'000'000;
  cs %= 24ull * 3600 * 100;
  console::TimeOfDay t;
  t.hundredths = static_cast<int>(cs % 100);
  t.seconds = static_cast<int>(cs / 100 % 60);
  t.minutes = static_cast<int>(cs / 6000 % 60);
  t.hours = static_cast<int>(cs / 360000);
  return t;
}

uint64_t TestHost::advance(uint64_t machineNs) {
  while (console::soundTickTimeNs(nextTick_) <= machineNs) {
    if (ticker) tickFrequencies.push_back(ticker->soundTick());
    ++nextTick_;
  }
  uint64_t next = console::soundTickTimeNs(nextTick_);
  // An event already due waits for the next pump; only a later one needs a deadline.
  for (const Scheduled& s : events_) {
    if (s.atNs > machineNs) {
      next = std::min(next, s.atNs);
      break;
    }
  }
  return next;
}

void TestHost::present(const console::DisplayMemory&, uint64_t) {
  ++presents;
}

bool TestHost::pump(uint64_t machineNs, console::KeySink& keys, const console::DisplayMemory&) {
  ++pumps;
  while (!events_.empty() && events_.front().atNs <= machineNs) {
    console::KeyEvent e = events_.front().event;
    events_.pop_front();
    keys.keyEvent(e);
  }
  return machineNs < stopAtNs;
}

void TestHost::attachSound(console::SoundTicker& soundTicker) {
  ticker = &soundTicker;
}

int TestHost::readInputByte() {
  if (inputPos_ >= input.size()) return -1;
  return static_cast<uint8_t>(input[inputPos_++]);
}

}  // namespace zept::test
