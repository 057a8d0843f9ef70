// Poll points: the game calls pollEvents well over a thousand times a frame, so a poll that
// finds nothing caught and no handler due must cost a flag test and a queue test. The host is
// pumped only when machine time passes a host deadline (on the test host, every sound tick),
// and those pumps are part of the figures.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/console_system.h"
#include "console/scan_codes.h"
#include "support/test_host.h"

namespace zept::console {
namespace {

struct KeyConsole {
  test::TestHost host;
  Console console{host};
  KeyConsole() {
    for (int16_t n = 1; n <= 12; ++n) console.keyboard.enableKeyTrap(n, Where::current());
  }
};

// The game's own poll point: the operation of console.h.
void BM_PollEventsNothingDue(benchmark::State& state) {
  KeyConsole k;
  for (auto _ : state) pollEvents();
}
BENCHMARK(BM_PollEventsNothingDue);

Keyboard* g_keyboard = nullptr;
void returningHandler() {
  g_keyboard->returnFromSubroutine(Where::current());
}

// A caught press, its collection, the dispatch of its handler and the return.
void BM_PollEventsRunningAHandler(benchmark::State& state) {
  KeyConsole k;
  Keyboard& keyboard = k.console.keyboard;
  g_keyboard = &keyboard;
  keyboard.setKeyTrapHandler(5, returningHandler, Where::current());
  const KeyEvent f5{scan::F5, false, false, 0, 0};
  const Where where = Where::current();
  for (auto _ : state) {
    keyboard.keyEvent(f5);
    pollEvents(where);
  }
}
BENCHMARK(BM_PollEventsRunningAHandler);

}  // namespace
}  // namespace zept::console
