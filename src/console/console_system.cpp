#include "console/console_system.h"

#include <cassert>

namespace zept::console {
namespace {
Console* g_active = nullptr;
}

Console::Console(host::Host& hostRef, ConsoleOptions options)
    : host(hostRef),
      memory(),
      machine(hostRef, memory, options.speedPercent),
      display(*this),
      drawing(*this),
      clockRandom(*this),
      keyboard(*this),
      sound(*this),
      lineInput(*this),
      programEnd(*this) {
  host.attachSound(sound);
  g_active = this;
}

Console::~Console() {
  host.detachSound();
  if (g_active == this) g_active = nullptr;
}

Console& activeConsole() {
  assert(g_active != nullptr && "no console is running");
  return *g_active;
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
