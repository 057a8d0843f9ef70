// When the terminal front end writes what: the picture at most once a retrace period, pixels
// within their byte rate, the line for a terminal too small, and what a redraw takes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/display_memory.h"
#include "host/terminal/terminal_renderer.h"

namespace zept::host::terminal {
namespace {

constexpr uint64_t MS = 1'000'000;

console::DisplayMemory textPage(char letter) {
  console::DisplayMemory memory;
  memory.palette[7] = console::Rgb6{42, 42, 42};
  memory.text[0] = console::TextCell{static_cast<uint8_t>(letter), 0x07};
  memory.generation = static_cast<uint64_t>(letter);
  return memory;
}

console::DisplayMemory field(uint8_t colour) {
  console::DisplayMemory memory;
  memory.graphics = true;
  memory.palette[14] = console::Rgb6{63, 63, 21};
  memory.pixels.fill(0);
  for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) memory.pixels[size_t(x)] = 14;
  memory.pixels[size_t(100 * console::GRAPHICS_WIDTH + 160)] = colour;
  memory.generation = colour + 1000u;
  return memory;
}

TEST(TerminalRenderer, AtMostOneUpdateARetracePeriodAndNothingWhenNothingChanged) {
  TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::NONE, SymbolSet::SEXTANT);
  renderer.resize(80, 25, CellPixels{});
  std::string out;
  renderer.update(0, out);
  EXPECT_EQ(out, "") << "nothing to show yet";
  renderer.retrace(textPage('A'));
  renderer.update(0, out);
  EXPECT_NE(out.find('A'), std::string::npos);
  out.clear();
  renderer.retrace(textPage('A'));  // the same picture
  EXPECT_FALSE(renderer.pending());
  renderer.retrace(textPage('B'));
  renderer.update(MIN_UPDATE_INTERVAL_NS - 1, out);
  EXPECT_EQ(out, "") << "too soon";
  renderer.update(MIN_UPDATE_INTERVAL_NS, out);
  EXPECT_EQ(out, "\x1b[1HB");
}

TEST(TerminalRenderer, ATerminalTooSmallSaysWhatItNeedsInItsWidth) {
  struct Case {
    int columns, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {60, 20, {"zept needs at least 80x25; this terminal is 60x20"}},
      {40, 12, {"zept needs at least 80x25; this terminal", "is 40x12"}},
      {10, 3, {"zept needs", "at least", "80x25;"}},  // as many lines as there are rows
      {4, 2, {"zept", "need"}},                       // a word longer than the width is cut
      {79, 1, {"zept needs at least 80x25; this terminal is 79x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    EXPECT_EQ(tooSmallMessage(c.columns, c.rows), c.lines);
    TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::SIXEL, SymbolSet::SEXTANT);
    renderer.resize(c.columns, c.rows, CellPixels{});
    renderer.retrace(field(10));
    std::string out;
    renderer.update(0, out);
    for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "no pixels in a terminal too small";
  }
}

TEST(TerminalRenderer, PixelsWithinTheirByteRate) {
  TerminalRenderer renderer(ColourDepth::TRUE_COLOUR, PixelProtocol::KITTY, SymbolSet::SEXTANT);
  renderer.resize(120, 45, CellPixels{8, 16});
  renderer.retrace(field(10));
  std::string first;
  renderer.update(0, first);
  ASSERT_NE(first.find("\x1b_Ga=T"), std::string::npos);
  // The next picture waits until the first one's bytes have had their time.
  const uint64_t dueNs = first.size() * 1'000'000'000 / PIXEL_BYTES_PER_SECOND;
  renderer.retrace(field(12));
  std::string out;
  renderer.update(std::max(dueNs, MIN_UPDATE_INTERVAL_NS) - 1, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(renderer.pending());
  renderer.update(std::max(dueNs, MIN_UPDATE_INTERVAL_NS), out);
  EXPECT_NE(out.find("\x1b_Ga=T"), std::string::npos);
  // Redrawn from scratch, the images before go first; back on the text display they go too.
  renderer.invalidate();
  out.clear();
  renderer.update(1000 * MS, out);
  EXPECT_TRUE(out.starts_with("\x1b_Ga=d")) << out.substr(0, 20);
  renderer.retrace(textPage('A'));
  out.clear();
  renderer.update(2000 * MS, out);
  EXPECT_TRUE(out.starts_with("\x1b_Ga=d")) << out.substr(0, 20);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find('A'), std::string::npos);
}

}  // namespace
}  // namespace zept::host::terminal
