// The program's own repeat of held keys, from machine time.
#include "host/input/key_repeat.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/scan_codes.h"
#include "host/core/front_end.h"

namespace zept::host {
namespace {

// Plays key presses to KeyRepeater on a simulated clock and checks when repeats come out, so no
// test waits for real time. keyEvent() takes a key at a given time, nextNs() tells when the next
// repeat is due, and deliverDue() hands it to the sink. run() joins the three into a loop, while
// the last two tests call them directly. The repeater counts in nanoseconds and the tests in
// milliseconds, hence this factor.
constexpr uint64_t MS = 1'000'000;
using console::KeyEvent;
namespace scan = console::scan;

constexpr KeyEvent F5{scan::F5, false, false, 0, 0};
constexpr KeyEvent F5_UP{scan::F5, false, true, 0, 0};
constexpr KeyEvent F4{scan::F4, false, false, 0, 0};
constexpr KeyEvent SHIFT{scan::LEFT_SHIFT, false, false, console::SHIFT_LEFT, 0};

struct Presses : console::KeySink {
  std::vector<std::pair<uint64_t, uint8_t>> list;  // (ms, scan code) of every press
  // The sink is not told the time, so run() sets this before each delivery. Tests that skip run()
  // leave it at 0 and check only the number of presses.
  uint64_t nowMs = 0;
  void keyEvent(const KeyEvent& event) override {
    if (!event.release) list.emplace_back(nowMs, event.scanCode);
  }
};

// Pumps at every deadline the repeater asks for (and at the given events' times) up to endMs.
void run(KeyRepeater& repeater, std::vector<std::pair<uint64_t, KeyEvent>> events, uint64_t endMs,
         Presses& out) {
  size_t next = 0;
  for (;;) {
    uint64_t at = repeater.nextNs();
    // Takes whichever comes first, the repeat or the next event. NO_DEADLINE has to compare above
    // every real time for this to work. The events must be sorted by time, or the clock would run
    // backwards.
    if (next < events.size()) at = std::min(at, events[next].first * MS);
    // A key that is not released repeats without end, so endMs is what stops the loop then; a
    // deadline exactly at endMs is still served.
    if (at == NO_DEADLINE || at > endMs * MS) break;
    out.nowMs = at / MS;
    // Repeats go out before the events of the same moment. The call must also move the deadline
    // past this time, or the loop would not advance.
    repeater.deliverDue(at, out);
    while (next < events.size() && events[next].first * MS == at) {
      repeater.keyEvent(events[next++].second, at, out);
    }
  }
}

TEST(KeyRepeater, AHeldKeyRepeatsAfterTheDelayAtTheRate) {
  // The pace is the delay in milliseconds, then repeats per second: 200 ms, then one every 1000 /
  // 20 = 50 ms.
  KeyRepeater repeater(RepeatPace{200, 20});
  Presses out;
  run(repeater, {{0, F5}, {1190, F5_UP}}, 5000, out);
  // Repeats run from 200 to 1150 ms, (1150 - 200) / 50 + 1 = 20 of them. The release at 1190 comes
  // before the one due at 1200.
  ASSERT_EQ(out.list.size(), 21u) << "the press and 20 repeats in 1.19 s";
  EXPECT_EQ(out.list[1].first, 200u);
  EXPECT_EQ(out.list[2].first, 250u);
  EXPECT_EQ(out.list.back().first, 1150u);
  EXPECT_EQ(repeater.nextNs(), NO_DEADLINE) << "released: nothing more";
}

TEST(KeyRepeater, TheDesktopsRepeatsAreDroppedAndTheLastKeyRepeats) {
  KeyRepeater repeater(RepeatPace{100, 10});
  Presses out;
  // F5's desktop repeat at 50 ms is dropped; F4 at 150 ms takes the repeat over; Shift
  // neither repeats nor stops it.
  run(repeater, {{0, F5}, {50, F5}, {150, F4}, {200, SHIFT}}, 460, out);
  // F5 still repeats at 100, so the dropped press at 50 did not restart its delay. F4 waits its
  // own full delay, 150 + 100 = 250.
  EXPECT_EQ(out.list, (std::vector<std::pair<uint64_t, uint8_t>>{{0, scan::F5},
                                                                 {100, scan::F5},
                                                                 {150, scan::F4},
                                                                 {200, scan::LEFT_SHIFT},
                                                                 {250, scan::F4},
                                                                 {350, scan::F4},
                                                                 {450, scan::F4}}));
}

TEST(KeyRepeater, ModifiersAndLocksNeitherRepeatNorStopARepeat) {
  // The shift state is 0 in all of these, so the repeater has to know them by scan code.
  const KeyEvent keys[] = {
      {scan::LEFT_SHIFT, false, false, 0, 0},  {scan::RIGHT_SHIFT, false, false, 0, 0},
      {scan::CTRL, false, false, 0, 0},        {scan::CTRL, true, false, 0, 0},
      {scan::ALT, false, false, 0, 0},         {scan::ALT, true, false, 0, 0},
      {scan::CAPS_LOCK, false, false, 0, 0},   {scan::NUM_LOCK, false, false, 0, 0},
      {scan::SCROLL_LOCK, false, false, 0, 0},
  };
  for (const KeyEvent& key : keys) {
    // A new repeater for each key, so nothing held in one round reaches the next.
    KeyRepeater repeater(RepeatPace{100, 10});
    Presses out;
    run(repeater, {{0, F5}, {150, key}}, 460, out);
    EXPECT_EQ(out.list, (std::vector<std::pair<uint64_t, uint8_t>>{{0, scan::F5},
                                                                   {100, scan::F5},
                                                                   {150, key.scanCode},
                                                                   {200, scan::F5},
                                                                   {300, scan::F5},
                                                                   {400, scan::F5}}))
        << "scan code " << int(key.scanCode) << (key.e0 ? " with E0" : "");
  }
}

TEST(KeyRepeater, ALatePumpGetsOneRepeatAndTheBeatStays) {
  KeyRepeater repeater(RepeatPace{200, 20});
  Presses out;
  repeater.keyEvent(F5, 0, out);
  // Five repeats were due by now, at 200, 250, 300, 350 and 400 ms, but only one is handed on. The
  // next stays on the beat at 450, not 50 ms after this call.
  repeater.deliverDue(420 * MS, out);
  EXPECT_EQ(out.list.size(), 2u);
  EXPECT_EQ(repeater.nextNs(), 450 * MS);
}

TEST(KeyRepeater, WithoutAPaceEverythingPasses) {
  KeyRepeater repeater(std::nullopt);
  Presses out;
  repeater.keyEvent(F5, 0, out);
  // With a pace set, this second press without a release would be dropped as a desktop repeat.
  repeater.keyEvent(F5, 30 * MS, out);
  EXPECT_EQ(out.list.size(), 2u);
  EXPECT_EQ(repeater.nextNs(), NO_DEADLINE);
}

}  // namespace
}  // namespace zept::host
