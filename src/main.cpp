// zept: parses the command line, picks a host (a window, or --headless), builds the console on
// it and runs the game.
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_system.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "host/options.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"

namespace {

constexpr int EXIT_HOST_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int runGame(zept::host::Host& host, const zept::host::Options& options) {
  zept::console::Console console(host, zept::console::ConsoleOptions{options.speedPercent});
  return console.run(zept::game::startUp);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zept::host;
  // A reader of standard output that goes away must not kill the program.
  std::signal(SIGPIPE, SIG_IGN);

  ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "zept: " << parsed.error << "\nTry 'zept --help' for more information.\n";
    return EXIT_USAGE;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << versionText();
    return 0;
  }

  // The script is checked before anything starts, whichever host plays it.
  Script script;
  if (!options.scriptPath.empty()) {
    ScriptParse loaded = loadScript(options.scriptPath);
    if (!loaded.error.empty()) {
      std::cerr << (loaded.error.starts_with("cannot ") ? "zept: " : "") << loaded.error << "\n";
      return EXIT_USAGE;
    }
    script = std::move(loaded.script);
  }

  std::string error;
  if (options.headless) {
    std::unique_ptr<HeadlessHost> host = HeadlessHost::create(options, std::move(script), error);
    if (!host) {
      std::cerr << "zept: " << error << "\n";
      return EXIT_HOST_FAILED;
    }
    int status = runGame(*host, options);
    if (!host->finish(error)) {
      std::cerr << "zept: output lost: " << error << "\n";
      return EXIT_HOST_FAILED;
    }
    return status;
  }

  std::unique_ptr<Host> host = makeSdlHost(options, error);
  if (!host) {
    std::cerr << "zept: " << error << " (zept --headless runs without a display)\n";
    return EXIT_HOST_FAILED;
  }
  return runGame(*host, options);
}
