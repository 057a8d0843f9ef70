// zept: parses the command line, picks a host (a window, or --headless), wraps it for a
// recording or a replay when asked, builds the console on it and runs the game.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_system.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "host/options.h"
#include "host/recorder.h"
#include "host/recording.h"
#include "host/replayer.h"
#include "host/screenshot.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"

namespace {

using namespace zept::host;

constexpr int EXIT_HOST_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct RunResult {
  int status = 0;
  RunSummary summary;
  uint64_t endNs = 0;  // machine time at the end
};

RunResult runGame(zept::console::MachinePort& host, const Options& options, Recorder* recorder,
                  Replayer* replayer, const std::function<uint64_t()>& soundHash) {
  zept::console::Console console(host, zept::console::ConsoleOptions{options.speedPercent});
  if (recorder) recorder->watch(console.machine);
  if (replayer) replayer->watch(console.machine);
  RunResult result;
  result.status = console.run(zept::game::startUp);
  result.endNs = console.machine.nowNs();
  result.summary.frames = console.machine.retraceCount();
  Fnv1a64 picture;
  picture.add(textDump(console.memory));
  result.summary.pictureHash = picture.value();
  result.summary.soundHash = soundHash();
  return result;
}

// What a replay takes from its recording; a conflicting option is a usage error.
std::string applyRecording(const RecordingHeader& header, Options& options) {
  if (options.speedGiven && options.speedPercent != header.speedPercent) {
    return "--speed " + std::to_string(options.speedPercent) + " differs from the recording's " +
           std::to_string(header.speedPercent);
  }
  if (options.speakerGiven && options.speaker != header.speaker) {
    return "--speaker differs from the recording's";
  }
  options.speedPercent = header.speedPercent;
  options.speaker = header.speaker;
  // The recording decides when the run ends, unless a limit is asked for.
  if (!options.maxSecondsGiven) options.maxSeconds = MAX_MAX_SECONDS;
  return {};
}

std::string timedemoLine(const RunResult& result, double wallSeconds) {
  const double machineSeconds = double(result.endNs) / 1e9;
  char text[256];
  std::snprintf(
      text, sizeof text, "frames %llu machine %.3f s wall %.3f s ratio %.1f picture %s sound %s\n",
      static_cast<unsigned long long>(result.summary.frames), machineSeconds, wallSeconds,
      wallSeconds > 0 ? machineSeconds / wallSeconds : 0.0,
      formatHash(result.summary.pictureHash).c_str(), formatHash(result.summary.soundHash).c_str());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that goes away must not kill the program.
  std::signal(SIGPIPE, SIG_IGN);

  ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "zept: " << parsed.error << "\nTry 'zept --help' for more information.\n";
    return EXIT_USAGE;
  }
  Options options = parsed.options;
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << versionText();
    return 0;
  }

  // The script and the recording are checked before anything starts, whichever host plays.
  Script script;
  if (!options.scriptPath.empty()) {
    ScriptParse loaded = loadScript(options.scriptPath);
    if (!loaded.error.empty()) {
      std::cerr << (loaded.error.starts_with("cannot ") ? "zept: " : "") << loaded.error << "\n";
      return EXIT_USAGE;
    }
    script = std::move(loaded.script);
  }
  const bool timedemo = !options.timedemoPath.empty();
  if (timedemo) {
    options.replayPath = options.timedemoPath;
    options.headless = true;
  }
  std::unique_ptr<Recording> recording;
  if (!options.replayPath.empty()) {
    RecordingParse loaded = loadRecording(options.replayPath);
    if (!loaded.error.empty()) {
      std::cerr << (loaded.error.starts_with("cannot ") ? "zept: " : "") << loaded.error << "\n";
      return EXIT_USAGE;
    }
    if (std::string conflict = applyRecording(loaded.recording.header, options);
        !conflict.empty()) {
      std::cerr << "zept: " << conflict << "\n";
      return EXIT_USAGE;
    }
    recording = std::make_unique<Recording>(std::move(loaded.recording));
  }
  const bool checked = recording || !options.recordPath.empty();

  std::string error;
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<WindowHost> window;
  zept::console::MachinePort* real = nullptr;
  std::function<uint64_t()> soundHash = [] { return uint64_t{0}; };
  if (options.headless) {
    headless = HeadlessHost::create(options, std::move(script), error);
    if (!headless) {
      std::cerr << "zept: " << error << "\n";
      return EXIT_HOST_FAILED;
    }
    if (checked) headless->hashSound();
    soundHash = [&headless] { return headless->soundHash(); };
    real = headless.get();
  } else {
    window = makeSdlHost(options, error);
    if (!window) {
      std::cerr << "zept: " << error << " (zept --headless runs without a display)\n";
      return EXIT_HOST_FAILED;
    }
    soundHash = [&window] { return window->soundHash(); };
    real = window.get();
  }

  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Replayer> replayer;
  zept::console::MachinePort* host = real;
  if (!options.recordPath.empty()) {
    RecordingHeader header;
    header.speedPercent = options.speedPercent;
    header.speaker = options.speaker;
    recorder = Recorder::create(*real, options.recordPath, header, error);
    if (!recorder) {
      std::cerr << "zept: " << error << "\n";
      return EXIT_HOST_FAILED;
    }
    host = recorder.get();
  } else if (recording) {
    replayer = std::make_unique<Replayer>(*real, std::move(*recording));
    host = replayer.get();
  }

  const auto wallStart = std::chrono::steady_clock::now();
  RunResult result = runGame(*host, options, recorder.get(), replayer.get(), soundHash);
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  int status = result.status;
  if (timedemo) {
    std::cout << timedemoLine(result, wallSeconds) << std::flush;
  }
  if (replayer && !replayer->finish(result.summary, result.endNs, error)) {
    std::cerr << "zept: " << error << "\n";
    status = EXIT_HOST_FAILED;
  }
  if (recorder && !recorder->finish(result.summary, result.endNs, error)) {
    std::cerr << "zept: output lost: " << error << "\n";
    status = EXIT_HOST_FAILED;
  }
  if ((headless && !headless->finish(error)) || (window && !window->finish(error))) {
    std::cerr << "zept: output lost: " << error << "\n";
    status = EXIT_HOST_FAILED;
  }
  return status;
}
