// Key traps, their handlers and the record stack, through the keyboard of a console on the
// test host. Handlers are plain routines, so they report through the globals below.
#include "console/key_traps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/scan_codes.h"
#include "support/console_fixture.h"

namespace zept::console {
namespace {

std::vector<std::string> g_log;
int g_runs = 0;
Keyboard* g_keyboard = nullptr;

KeyEvent pressOf(uint8_t scan, bool e0 = false, uint8_t shift = 0) {
  return KeyEvent{scan, e0, false, shift, 0};
}
void pressKey(uint8_t scan, bool e0 = false, uint8_t shift = 0) {
  g_keyboard->keyEvent(pressOf(scan, e0, shift));
}

// A handler that never returns: it leaves its dispatch record behind, as the game's quit and
// end-of-game routines do.
struct Abandoned {};

void logF4ThenPoll() {
  g_log.push_back("F4 start");
  pollEvents();
  g_log.push_back("F4 end");
  g_keyboard->returnFromSubroutine(Where::current());
}
void logF5() {
  g_log.push_back("F5");
  g_keyboard->returnFromSubroutine(Where::current());
}
void countRun() {
  ++g_runs;
  g_keyboard->returnFromSubroutine(Where::current());
}
void countAndNeverReturn() {
  ++g_runs;
  throw Abandoned{};
}
// On its first run, F5 is pressed three times and a poll point follows.
void countAndPressThreeTimes() {
  if (++g_runs == 1) {
    for (int i = 0; i < 3; ++i) pressKey(scan::F5);
    pollEvents();
  }
  g_keyboard->returnFromSubroutine(Where::current());
}
// On its first run, F5 is pressed once and a poll point collects it.
void countAndPressOnce() {
  if (++g_runs == 1) {
    pressKey(scan::F5);
    pollEvents();
  }
  g_keyboard->returnFromSubroutine(Where::current());
}
// A routine that carries on elsewhere: it never takes its call record off.
void leaveCallRecord() {
  ++g_runs;
}

class KeyTrapsTest : public test::ConsoleTest {
 protected:
  void SetUp() override {
    g_log.clear();
    g_runs = 0;
    g_keyboard = &keyboard;
  }
  void TearDown() override { g_keyboard = nullptr; }

  void enable(int n) { keyboard.enableKeyTrap(static_cast<int16_t>(n), Where::current()); }
  void bind(int n, Routine handler) {
    keyboard.setKeyTrapHandler(static_cast<int16_t>(n), handler, Where::current());
  }
  void poll() { pollEvents(); }
  // Polls until the handler throws Abandoned; false if it never did.
  bool pollUntilAbandoned() {
    try {
      poll();
    } catch (const Abandoned&) {
      return true;
    }
    return false;
  }

  Keyboard& keyboard = console.keyboard;
};

TEST_F(KeyTrapsTest, TwoPressesBeforeOnePollRunNestedAtTheFirstHandlersPollPoint) {
  enable(4);
  bind(4, logF4ThenPoll);
  enable(5);
  bind(5, logF5);
  pressKey(scan::F4);
  pressKey(scan::F5);
  poll();
  EXPECT_EQ(g_log, (std::vector<std::string>{"F4 start", "F5", "F4 end"}));
  poll();
  EXPECT_EQ(g_log.size(), 3u);
  EXPECT_FALSE(keyboard.traps().trap(4).suspended);
  EXPECT_FALSE(keyboard.traps().trap(5).suspended);
  EXPECT_EQ(keyboard.records().recordCount(), 0);
  EXPECT_EQ(keyboard.records().activationCount(), 1);
  EXPECT_EQ(keyboard.readKey(), "");  // caught keys never reach the key buffer
}

TEST_F(KeyTrapsTest, PressesDuringItsOwnHandlerMergeIntoOneMoreRun) {
  enable(5);
  bind(5, countAndPressThreeTimes);
  pressKey(scan::F5);
  poll();
  EXPECT_EQ(g_runs, 1);
  EXPECT_TRUE(keyboard.traps().trap(5).pending);
  poll();
  EXPECT_EQ(g_runs, 2);
  poll();
  EXPECT_EQ(g_runs, 2);
}

TEST_F(KeyTrapsTest, TrapWithoutHandlerSwallowsItsKeyUntilBound) {
  enable(5);
  pressKey(scan::F5);
  pressKey(scan::A);  // 'a' goes on to the key buffer
  poll();
  EXPECT_TRUE(keyboard.traps().trap(5).pending);
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "");
  bind(5, countRun);
  poll();
  EXPECT_EQ(g_runs, 1);
  poll();
  EXPECT_EQ(g_runs, 1);
}

TEST_F(KeyTrapsTest, BindingAfterTheHandlerReturnsQueuesTheHeldPressASecondTime) {
  enable(5);
  bind(5, countAndPressOnce);
  pressKey(scan::F5);
  poll();  // runs the handler; a press during it is held, and queued when it returns
  EXPECT_EQ(g_runs, 1);
  bind(5, countAndPressOnce);  // the next step of the game binds trap 5 again
  EXPECT_EQ(keyboard.traps().queue().size(), 2);
  poll();
  poll();
  poll();
  EXPECT_EQ(g_runs, 3);  // twice for the one press
}

TEST_F(KeyTrapsTest, TheHandlerBoundWhenTheEntryIsTakenRuns) {
  enable(5);
  bind(5, logF5);
  pressKey(scan::F5);
  poll();
  g_log.clear();
  pressKey(scan::F5);
  keyboard.collect();
  bind(5, countRun);  // queued already; now queued twice, for the new handler
  poll();
  poll();
  EXPECT_EQ(g_runs, 2);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(KeyTrapsTest, NeverReturningHandlerLeavesItsTrapSuspendedUntilEnabled) {
  enable(5);
  bind(5, countAndNeverReturn);
  pressKey(scan::F5);
  ASSERT_TRUE(pollUntilAbandoned());
  EXPECT_TRUE(keyboard.traps().trap(5).suspended);
  EXPECT_EQ(keyboard.records().recordCount(), 1);
  EXPECT_EQ(keyboard.records().activationCount(), 2);
  pressKey(scan::F5);
  pressKey(scan::F5);
  EXPECT_FALSE(pollUntilAbandoned());  // held
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(keyboard.readKey(), "");
  enable(5);  // live again: the held press is delivered at the next poll point
  EXPECT_TRUE(pollUntilAbandoned());
  EXPECT_EQ(g_runs, 2);
  EXPECT_FALSE(pollUntilAbandoned());
}

TEST_F(KeyTrapsTest, EnablingALiveTrapChangesNothing) {
  enable(5);
  bind(5, countRun);
  pressKey(scan::F5);
  poll();
  pressKey(scan::F5);
  keyboard.collect();
  enable(5);
  EXPECT_EQ(keyboard.traps().queue().size(), 1);
}

TEST_F(KeyTrapsTest, SixtyEighthAbandonedHandlerFindsNoStackSpace) {
  // 2,024 bytes free; each dispatch leaves 28 and needs 28 + 129 free before it starts:
  // the 67th starts with 2,024 - 66 * 28 = 176 free, the 68th finds 148.
  enable(5);
  bind(5, countAndNeverReturn);
  for (int i = 1; i <= 67; ++i) {
    pressKey(scan::F5);
    ASSERT_TRUE(pollUntilAbandoned()) << "dispatch " << i;
    enable(5);
  }
  EXPECT_EQ(keyboard.records().freeBytes(), 2024 - 67 * 28);
  pressKey(scan::F5);
  int error = test::errorRaisedBy([&] { poll(); });
  EXPECT_EQ(error, ERROR_OUT_OF_STACK_SPACE);
  EXPECT_EQ(g_runs, 67);
  EXPECT_EQ(keyboard.records().recordCount(), 67);
}

TEST_F(KeyTrapsTest, CallNeedsFourFreeBytes) {
  // 2 bytes per call record: after 1,010 calls 4 bytes are free, enough for one more.
  for (int i = 1; i <= 1011; ++i) {
    ASSERT_EQ(
        test::errorRaisedBy([&] { keyboard.callSubroutine(leaveCallRecord, Where::current()); }), 0)
        << "call " << i;
  }
  EXPECT_EQ(keyboard.records().freeBytes(), 2);
  EXPECT_EQ(
      test::errorRaisedBy([&] { keyboard.callSubroutine(leaveCallRecord, Where::current()); }),
      ERROR_OUT_OF_STACK_SPACE);
  EXPECT_EQ(g_runs, 1011);
  EXPECT_EQ(keyboard.records().pendingCalls(), 1011);
}

TEST_F(KeyTrapsTest, ReturnPopsOnlyRecordsOfTheCurrentActivation) {
  // The main sequence has nothing to return to.
  EXPECT_EQ(test::errorRaisedBy([&] { keyboard.returnFromSubroutine(Where::current()); }),
            ERROR_RETURN_WITHOUT_GOSUB);
  EXPECT_EQ(keyboard.records().pendingCalls(), 0);
  // A routine that carried on elsewhere left its record: a later return takes it off.
  keyboard.callSubroutine(leaveCallRecord, Where::current());
  EXPECT_EQ(keyboard.records().pendingCalls(), 1);
  EXPECT_EQ(test::errorRaisedBy([&] { keyboard.returnFromSubroutine(Where::current()); }), 0);
  EXPECT_EQ(test::errorRaisedBy([&] { keyboard.returnFromSubroutine(Where::current()); }),
            ERROR_RETURN_WITHOUT_GOSUB);
  // A handler's activation has its own dispatch record only, whatever the main sequence holds.
  keyboard.callSubroutine(leaveCallRecord, Where::current());
  enable(5);
  bind(5, countAndNeverReturn);
  pressKey(scan::F5);
  ASSERT_TRUE(pollUntilAbandoned());
  EXPECT_EQ(keyboard.records().pendingCalls(), 1);
  keyboard.returnFromSubroutine(Where::current());  // pops the dispatch record
  EXPECT_FALSE(keyboard.traps().trap(5).suspended);
  EXPECT_EQ(keyboard.records().activationCount(), 1);
  EXPECT_EQ(keyboard.records().pendingCalls(), 1);  // the main sequence's call record
}

// A restart from inside a nested handler: the main sequence enters a subroutine, F5's handler
// runs there, and at its first poll point F1's handler continues at the restart point.
void restartAfterF5Again() {
  g_log.push_back("restart");
  setKeyTrapHandler(5, logF5);
  pressKey(scan::F5);
  pollEvents();
  endProgram();
}
void restartFromF1() {
  continueAt(restartAfterF5Again);
}
void moveInterruptedByF1() {
  g_log.push_back("F5 start");
  pressKey(scan::F1);
  pollEvents();
  g_log.push_back("F5 end");
  returnFromSubroutine();
}
void pressF5InASubroutine() {
  pressKey(scan::F5);
  pollEvents();
}
void playUntilRestart() {
  enableKeyTrap(1);
  setKeyTrapHandler(1, restartFromF1);
  enableKeyTrap(5);
  setKeyTrapHandler(5, moveInterruptedByF1);
  callSubroutine(pressF5InASubroutine);
}

TEST_F(KeyTrapsTest, RestartReleasesEveryRecordAndLiftsTheSuspensionOfAbandonedHandlers) {
  EXPECT_EQ(console.run(playUntilRestart), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"F5 start", "restart", "F5"}));
  EXPECT_EQ(keyboard.records().recordCount(), 0);
  EXPECT_EQ(keyboard.records().activationCount(), 1);
  EXPECT_EQ(keyboard.records().freeBytes(), RECORD_STACK_FREE_BYTES);
  EXPECT_FALSE(keyboard.traps().trap(5).suspended);
  EXPECT_FALSE(keyboard.traps().trap(1).suspended);
}

TEST_F(KeyTrapsTest, WhichPressesMatchWhichTrap) {
  for (int n : {1, 4, 10, 11, 12, 13, 14, 30, 31}) enable(n);
  struct Case {
    KeyEvent event;
    int trap;  // 0: not caught
  };
  const Case cases[] = {
      {pressOf(scan::F1), 1},
      {pressOf(scan::F4, false, SHIFT_LEFT), 4},
      {pressOf(scan::F4, false, CTRL), 4},
      {pressOf(scan::F4, false, ALT), 4},
      {pressOf(scan::F10), 10},
      {pressOf(scan::UP), 11},                      // keypad 8
      {pressOf(scan::UP, false, NUM_LOCK), 11},     // keypad 8 with NumLock on
      {pressOf(scan::LEFT), 12},                    // keypad 4
      {pressOf(scan::RIGHT, false, NUM_LOCK), 13},  // keypad 6
      {pressOf(scan::DOWN), 14},                    // keypad 2
      {pressOf(scan::UP, true), 0},                 // the separate cursor block
      {pressOf(scan::LEFT, true), 0},
      {pressOf(scan::RIGHT, true), 0},
      {pressOf(scan::DOWN, true), 0},
      {pressOf(scan::F11), 30},
      {pressOf(scan::F11, true), 30},  // F11 and F12 by scan code alone
      {pressOf(scan::F12, false, CTRL | ALT), 31},
      {KeyEvent{scan::F1, false, true, 0, 0}, 0},  // releases never match
      {KeyEvent{scan::UP, false, true, 0, 0}, 0},
      {pressOf(scan::F5), 0},  // not enabled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scan " << int(c.event.scanCode) << " e0 " << c.event.e0
                                    << " release " << c.event.release);
    keyboard.keyEvent(c.event);
    int caught = 0;
    for (int n = 1; n <= KEY_TRAP_COUNT; ++n) {
      if (keyboard.traps().trap(n).caught) caught = n;
    }
    EXPECT_EQ(caught, c.trap);
    keyboard.collect();
    keyboard.discardKeys();
  }
}

TEST_F(KeyTrapsTest, CursorBlockKeysReachReadKeyWhileTheKeypadsAreCaught) {
  enable(11);
  enable(12);
  bind(11, countRun);
  bind(12, countRun);
  pressKey(scan::UP, true);
  pressKey(scan::LEFT, true);
  pressKey(scan::UP);
  pressKey(scan::LEFT, false, NUM_LOCK);
  EXPECT_EQ(keyboard.readKey(), std::string("\0\x48", 2));
  EXPECT_EQ(keyboard.readKey(), std::string("\0\x4B", 2));
  EXPECT_EQ(keyboard.readKey(), "");
  poll();
  poll();
  EXPECT_EQ(g_runs, 2);
}

TEST_F(KeyTrapsTest, TrapNumbers) {
  // 0 enables all 31 traps but the invalid 26 to 29.
  enable(0);
  for (int n = 1; n <= 31; ++n) {
    EXPECT_EQ(keyboard.traps().trap(n).enabled, isValidTrapNumber(n)) << n;
  }
  for (int n : {-1, 26, 29, 32, 255}) {
    EXPECT_EQ(test::errorRaisedBy([&] { enable(n); }), ERROR_ILLEGAL_FUNCTION_CALL) << n;
  }
  for (int n : {-1, 0, 26, 29, 32}) {
    EXPECT_EQ(test::errorRaisedBy([&] { bind(n, countRun); }), ERROR_ILLEGAL_FUNCTION_CALL) << n;
  }
  for (int n : {1, 15, 25, 30, 31}) {
    EXPECT_EQ(test::errorRaisedBy([&] { bind(n, countRun); }), 0) << n;
  }
}

TEST_F(KeyTrapsTest, FullDispatchQueueLeavesTheTrapPending) {
  enable(5);
  bind(5, countRun);
  pressKey(scan::F5);
  keyboard.collect();
  for (int i = 0; i < 50; ++i) bind(5, countRun);  // each binding queues it once more
  EXPECT_EQ(keyboard.traps().queue().size(), DISPATCH_QUEUE_CAPACITY);
  for (int i = 0; i < 60; ++i) poll();
  EXPECT_EQ(g_runs, DISPATCH_QUEUE_CAPACITY);
}

TEST_F(KeyTrapsTest, NoHandlerRunsOnceTheProgramIsEnding) {
  enable(5);
  bind(5, countRun);
  pressKey(scan::F5);
  console.programEnd.endSequence(false);
  poll();
  EXPECT_EQ(g_runs, 0);
}

TEST_F(KeyTrapsTest, ShutDownTakesTheInterceptorAway) {
  enable(5);
  bind(5, countRun);
  keyboard.shutDown();
  pressKey(scan::F5);
  pressKey(scan::A);
  EXPECT_FALSE(keyboard.traps().trap(5).caught);
  EXPECT_EQ(keyboard.bufferedKeys(), 0);
}

TEST_F(KeyTrapsTest, PressesDuringAConsoleWaitAreQueuedForTheNextPollPoint) {
  enable(5);
  bind(5, countRun);
  host.scheduleTap(console.machine.nowNs() + 5'000'000, scan::F5);
  for (int i = 0; i < 20; ++i) keyboard.waitPass();  // about 34 ms of sound ticks
  EXPECT_EQ(g_runs, 0);
  EXPECT_TRUE(keyboard.traps().trap(5).pending);
  EXPECT_EQ(keyboard.traps().queue().size(), 1);
  poll();
  EXPECT_EQ(g_runs, 1);
}

TEST_F(KeyTrapsTest, HostAskingToEndEndsTheProgramAtAPollPoint) {
  host.endAt(0);
  bool ended = false;
  try {
    poll();
  } catch (const ProgramEndRequest&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace zept::console
