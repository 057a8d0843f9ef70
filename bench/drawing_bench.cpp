// Drawing and text output on the graphics display, as the game's frame uses them.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/console_system.h"
#include "support/test_host.h"

namespace zept::console {
namespace {

struct GraphicsConsole {
  test::TestHost host;
  Console console{host};
  GraphicsConsole() { console.display.setScreenMode(GRAPHICS_MODE_13, Where::current()); }
};

void BM_PlotPixel(benchmark::State& state) {
  GraphicsConsole g;
  float x = 0;
  for (auto _ : state) {
    plotPixel(x, 100, 4);
    x = x < 318 ? x + 1 : 0;
  }
}
BENCHMARK(BM_PlotPixel);

// The same pixel through the drawing service directly: the work without the call through the
// operation list and the loop's own arithmetic.
void BM_PlotPixelService(benchmark::State& state) {
  GraphicsConsole g;
  const Where where = Where::current();
  for (auto _ : state) g.console.drawing.plotPixel(100, 100, 4, where);
}
BENCHMARK(BM_PlotPixelService);

// The cost model's bookkeeping alone, which every operation above includes once.
void BM_ChargeOnly(benchmark::State& state) {
  GraphicsConsole g;
  for (auto _ : state) g.console.machine.charge(Cost::PIXEL);
}
BENCHMARK(BM_ChargeOnly);

void BM_DrawCircleRadius5(benchmark::State& state) {
  GraphicsConsole g;
  for (auto _ : state) drawCircle(160, 100, 5, 10);
}
BENCHMARK(BM_DrawCircleRadius5);

void BM_PrintText40Characters(benchmark::State& state) {
  GraphicsConsole g;
  const std::string line(39, 'x');
  for (auto _ : state) {
    locateCursor(1, 1);
    printText(line, false);
  }
}
BENCHMARK(BM_PrintText40Characters);

void BM_BorderPath(benchmark::State& state) {
  GraphicsConsole g;
  for (auto _ : state) {
    plotPixel(9, 0, 14);
    drawPath("d190r302u190l302");
  }
}
BENCHMARK(BM_BorderPath);

}  // namespace
}  // namespace zept::console
