// zept: parses the command line, reads the script and the recording once, picks the front end
// (a window, --terminal, or --headless and --timedemo) and runs the game on the host core.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/core/host_core.h"
#include "host/core/run_plan.h"
#include "host/headless/headless.h"
#include "host/sdl/window.h"
#include "host/settings/configuration.h"
#include "host/settings/options.h"
#include "host/terminal/terminal_front_end.h"
#include "host/video/video_module.h"

namespace {

using namespace zept::host;

// Descriptors 0 to 2 that are closed at start are opened on /dev/null, so that no file the
// program opens takes their place (and gets what was meant for standard output). They are
// opened for reading only: a write to a closed standard output still fails, and what was
// meant for it is output lost.
void fillStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// Text for standard output; a write that fails is output lost.
int print(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "zept: output lost: standard output could not be written\n";
  return EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  fillStandardDescriptors();
  // A reader of standard output that goes away must not kill the program.
  std::signal(SIGPIPE, SIG_IGN);

  // The command line, with the configuration's settings under it.
  ConfiguredOptions parsed = configuredOptions(std::vector<std::string>(argv + 1, argv + argc),
                                               [](const char* name) { return std::getenv(name); });
  if (!parsed.error.empty()) {
    if (!parsed.commandLine) {
      std::cerr << parsed.error << "\n";  // FILE:LINE: message, as for a script
    } else {
      std::cerr << "zept: " << parsed.error << "\nTry 'zept --help' for more information.\n";
    }
    return EXIT_USAGE;
  }
  const Options& options = parsed.options;
  if (options.help) return print(usageText());
  if (options.version) return print(versionText());
  if (options.printConfig) {
    std::string error;
    const std::string text = formatConfiguration(options, parsed.readFrom, error);
    if (!error.empty()) {
      std::cerr << "zept: " << error << "\n";
      return EXIT_USAGE;
    }
    return print(text);
  }

  // The script and the recording are read once and checked before anything starts.
  RunPlan plan;
  if (std::string error; !planRun(options, plan, error)) {
    std::cerr << error << "\n";
    return EXIT_USAGE;
  }
  plan.videoEncoder = loadVideoEncoder;

  std::unique_ptr<FrontEnd> frontEnd;
  std::string error;
  if (plan.options.headless()) {
    frontEnd = std::make_unique<Headless>();
  } else if (plan.options.mode == RunMode::TERMINAL) {
    frontEnd = openTerminal(plan.options, error);
    if (!frontEnd) {
      std::cerr << "zept: " << error << " (zept --headless runs without a terminal)\n";
      return EXIT_FAILED;
    }
  } else {
    frontEnd = openWindow(plan.options, error);
    if (!frontEnd) {
      // Started from a terminal, the game can be played right there.
      std::cerr << "zept: " << error
                << (isatty(STDIN_FILENO) ? " (zept --terminal plays in this terminal; zept "
                                           "--headless runs without a display)\n"
                                         : " (zept --headless runs without a display)\n");
      return EXIT_FAILED;
    }
  }
  return runProgram(std::move(plan), *frontEnd, zept::game::startUp).status;
}
