// The console as one object: its services, the machine they run on, and the driver that runs
// the game's start-up routine and carries out the ways in which control leaves it.
#pragma once

#include "console/clock_random.h"
#include "console/console.h"
#include "console/display.h"
#include "console/display_memory.h"
#include "console/drawing.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/machine.h"
#include "console/machine_port.h"
#include "console/program_end.h"
#include "console/sound.h"

namespace zept::console {

struct ConsoleOptions {
  int speedPercent = 100;  // 10..1000
};

class Console {
 public:
  explicit Console(MachinePort& port, ConsoleOptions options = {});
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Run the program from its start-up routine to its end; returns the exit status (0).
  int run(Routine startUp);

  MachinePort& port;
  DisplayMemory memory;
  Machine machine;
  Display display;
  Drawing drawing;
  ClockRandom clockRandom;
  Keyboard keyboard;
  Sound sound;
  LineInput lineInput;
  ProgramEnd programEnd;
};

namespace detail {
extern Console* activeConsole;
}

// The console the operations of console.h act on: the one most recently constructed.
inline Console& activeConsole() {
  return *detail::activeConsole;
}

}  // namespace zept::console
