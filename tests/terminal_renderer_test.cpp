// When the terminal front end writes what: the picture at most once a retrace period, pixels
// within their byte rate, the line for a terminal too small, and what a redraw takes away.
#include <gtest/gtest.h>

#include <string>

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
  TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::NONE);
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

TEST(TerminalRenderer, ATerminalTooSmallSaysWhatItNeeds) {
  TerminalRenderer renderer(ColourDepth::ANSI_16, PixelProtocol::SIXEL);
  renderer.resize(60, 20, CellPixels{});
  renderer.retrace(field(10));
  std::string out;
  renderer.update(0, out);
  EXPECT_NE(out.find(tooSmallMessage(60, 20)), std::string::npos);
  EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "no pixels in a terminal too small";
  EXPECT_EQ(tooSmallMessage(60, 20), "zept needs at least 80x25; this terminal is 60x20");
  // Narrower than the line: as much of it as fits.
  TerminalRenderer narrow(ColourDepth::ANSI_16, PixelProtocol::NONE);
  narrow.resize(10, 3, CellPixels{});
  narrow.retrace(textPage('A'));
  out.clear();
  narrow.update(0, out);
  EXPECT_NE(out.find("zept needs"), std::string::npos);
  EXPECT_EQ(out.find("zept needs a"), std::string::npos) << "cut at the terminal's width";
}

TEST(TerminalRenderer, PixelsWithinTheirByteRate) {
  TerminalRenderer renderer(ColourDepth::TRUE_COLOUR, PixelProtocol::KITTY);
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
