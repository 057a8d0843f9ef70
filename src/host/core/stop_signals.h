// SIGINT, SIGTERM and SIGHUP ask the program to end, on every front end: while a StopSignals
// lives, they set a flag that the host core reads at its next pump, and the console then runs
// its end sequence, so that every output file is complete. A sleep or wait that a signal
// interrupts returns early. A second signal, once the first has been seen, removes the outputs
// not yet whole (the files that were there stay) and ends the process the default way,
// through the handler that was there before (the terminal front end's, which gives the
// terminal back first) where there was one.
#pragma once

namespace zept::host {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // One of the signals has arrived.
  static bool raised();
  // The signal that arrived first, 0 when none.
  static int signal();
};

}  // namespace zept::host
