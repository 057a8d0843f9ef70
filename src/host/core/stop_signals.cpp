#include "host/core/stop_signals.h"

#include <csignal>
#include <iterator>

#include "host/core/output_files.h"

namespace zept::host {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_previous[std::size(STOP_SIGNALS)];

void onSignal(int number) {
  if (g_signal != 0) {
    // Asked again: the user means it. Outputs not yet whole are given up, leaving the files
    // that were there; the handler from before ends the process (a front end's that restores
    // its terminal first), or the default does.
    removeUnfinishedOutputs();
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
      if (STOP_SIGNALS[i] != number) continue;
      struct sigaction previous = g_previous[i];
      if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
      sigaction(number, &previous, nullptr);
    }
    raise(number);
    return;
  }
  g_signal = number;
}

}  // namespace

StopSignals::StopSignals() {
  g_signal = 0;
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: sleeps and waits come back early
  for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
    sigaction(STOP_SIGNALS[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
    sigaction(STOP_SIGNALS[i], &g_previous[i], nullptr);
}

bool StopSignals::raised() {
  return g_signal != 0;
}
int StopSignals::signal() {
  return g_signal;
}

}  // namespace zept::host
