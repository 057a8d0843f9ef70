/*
 * Builds the console's services around one machine and runs the game as a loop of routines,
 * turning each kind of request or error thrown out of a routine into the next routine or an
 * ending.
 */
#include "console/console_system.h"

namespace zept::console {
Console* detail::activeConsole = nullptr;
detail::PollGate* detail::pollGate = nullptr;

Console::Console(MachinePort& portRef, ConsoleOptions options)
    : port(portRef),
      memory(),
      machine(portRef, memory, options.speedPercent),
      display(*this),
      drawing(*this),
      clockRandom(*this),
      keyboard(*this),
      sound(*this),
      lineInput(*this),
      programEnd(*this) {
  // Done last, when every member is constructed, so the global pointers never lead to a half-built
  // console.
  port.attachSound(sound);
  detail::activeConsole = this;
  detail::pollGate = &machine.pollGate();
}

Console::~Console() {
  port.detachSound();
  // A console constructed later may have taken over the pointers; then they must stay.
  if (detail::activeConsole == this) {
    detail::activeConsole = nullptr;
    detail::pollGate = nullptr;
  }
}

int Console::run(Routine startUp) {
  Routine next = startUp;
  for (;;) {
    try {
      next();
      // The start-up routine came to its end: the program ends as endProgram ends it.
      programEnd.endSequence(false);
      return 0;
    } catch (const ContinueAtRequest& request) {
      // Only noted here; the loop calls it after this handler has finished with the exception.
      next = request.target;
    } catch (const ProgramEndRequest&) {
      programEnd.endSequence(false);
      return 0;
    } catch (const RuntimeError& error) {
      programEnd.errorReport(error);
      return 0;
    } catch (const BreakRequest&) {
      programEnd.breakPath();
      return 0;
    }
  }
}

}  // namespace zept::console
