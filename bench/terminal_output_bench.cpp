// What the terminal front end writes during play, and what it costs: the game headless with
// the terminal's renderer in a 120x45 terminal, from the start of play to its end, as symbols
// (sextants in 24-bit and 256 colours, quadrants and half blocks in 16 colours) and as sixels.
// Counters: KB_per_s, the bytes written per second of play (the goal: at most 64 KB/s, playable
// over a slow link), and cpu_percent, the renderer's processor time as a share of the time played
// (the goal: at most 5 % of a core), and updates_per_s, how often something was written.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "game/game.h"
#include "host/core/host_core.h"
#include "host/input/script.h"
#include "host/terminal/terminal_renderer.h"

namespace zept::host::terminal {
namespace {

constexpr int COLUMNS = 120, ROWS = 45;
constexpr double PLAY_STARTS_S = 4.0;  // by then the prompt is answered and play has begun
constexpr double PLAY_ENDS_S = 34.0;

// The title skipped (F1, "y"), then the paddle steered left and right for half a minute.
std::string playScript() {
  std::string script = "1.0 tap F1\n+0.3 type \"y\\n\"\n";
  for (double t = PLAY_STARTS_S; t < PLAY_ENDS_S; t += 1.0) {
    script += std::to_string(t) + " press F5\n+0.4 release F5\n+0.1 press F4\n+0.4 release F4\n";
  }
  script += std::to_string(PLAY_ENDS_S) + " tap F2\n";
  return script;
}

// The processor time of the whole process, whichever of its threads does the work.
uint64_t cpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000'000 + uint64_t(ts.tv_nsec);
}

// The headless front end with the terminal's renderer: machine time stands for the wall
// clock, so the renderer paces its updates as in a terminal.
class RenderingFrontEnd final : public FrontEnd {
 public:
  RenderingFrontEnd(ColourDepth depth, PixelProtocol protocol, SymbolSet symbols, CellPixels cell)
      : renderer_(depth, protocol, symbols) {
    renderer_.resize(COLUMNS, ROWS, cell);
  }
  // Pace points every millisecond of machine time, never a wait: the terminal's updates; every
  // retrace's picture.
  FrontEndTraits traits() const override {
    return {.pace = PacePolicy{PACE_MS, 0, 0, 0, false},
            .showing = Showing::PICTURES,
            .pictureMode = PictureMode::RETRACE};
  }
  bool waitUntil(uint64_t, uint64_t machineNs) override {
    nowNs_ = machineNs;
    const uint64_t before = cpuNs();
    out_.clear();
    renderer_.update(machineNs, out_);
    if (playing()) {
      playBytes_ += out_.size();
      if (!out_.empty()) ++playUpdates_;
      playCpuNs_ += cpuNs() - before;
    }
    return true;
  }
  void show(const FinishedPicture& picture) override {
    const uint64_t before = cpuNs();
    renderer_.retrace(*picture.memory());
    if (playing()) playCpuNs_ += cpuNs() - before;
  }

  uint64_t playBytes_ = 0, playCpuNs_ = 0, playUpdates_ = 0;

 private:
  bool playing() const { return nowNs_ >= uint64_t(PLAY_STARTS_S * 1e9); }

  TerminalRenderer renderer_;
  std::string out_;
  uint64_t nowNs_ = 0;  // machine time at the last pace point
};

void BM_TerminalPlay(benchmark::State& state, ColourDepth depth, PixelProtocol protocol,
                     SymbolSet symbols, CellPixels cell) {
  ScriptParse parsed = parseScript(playScript(), "play");
  if (!parsed.error.empty()) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
  uint64_t bytes = 0, processorNs = 0, updates = 0;
  for (auto _ : state) {
    RunPlan plan;
    plan.options.mode = RunMode::HEADLESS;
    plan.script = parsed.script;
    RenderingFrontEnd frontEnd(depth, protocol, symbols, cell);
    runProgram(std::move(plan), frontEnd, game::startUp);
    bytes += frontEnd.playBytes_;
    processorNs += frontEnd.playCpuNs_;
    updates += frontEnd.playUpdates_;
  }
  const double played = double(state.iterations()) * (PLAY_ENDS_S - PLAY_STARTS_S);
  state.counters["KB_per_s"] = double(bytes) / 1024.0 / played;
  state.counters["cpu_percent"] = double(processorNs) / 1e9 / played * 100.0;
  state.counters["updates_per_s"] = double(updates) / played;
}

BENCHMARK_CAPTURE(BM_TerminalPlay, sextants_24bit, ColourDepth::TRUE_COLOUR, PixelProtocol::NONE,
                  SymbolSet::SEXTANT, CellPixels{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPlay, sextants_256, ColourDepth::PALETTE_256, PixelProtocol::NONE,
                  SymbolSet::SEXTANT, CellPixels{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPlay, quadrants_16, ColourDepth::ANSI_16, PixelProtocol::NONE,
                  SymbolSet::QUADRANT, CellPixels{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPlay, half_blocks_8, ColourDepth::ANSI_8, PixelProtocol::NONE,
                  SymbolSet::HALF, CellPixels{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPlay, sixel, ColourDepth::TRUE_COLOUR, PixelProtocol::SIXEL,
                  SymbolSet::SEXTANT, CellPixels{9, 18})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zept::host::terminal
