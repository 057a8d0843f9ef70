/*
 * Keeps the standard streams in strings and turns a key tap into two events at machine times.
 */
#include "support/test_host.h"

#include "host/input/script.h"

namespace zept::test {

int TestStreams::readInputByte(const std::function<bool()>&) {
  if (inputPos_ >= input.size()) return -1;
  // The cast returns byte 0xFF as 255; a negative char could pass for the -1 that means end of
  // input.
  return static_cast<uint8_t>(input[inputPos_++]);
}

bool TestStreams::writeOutput(std::string_view text, std::string&) {
  output.append(text);
  return true;
}

bool TestStreams::openPrinter(const std::string&, std::string&) {
  return true;
}

bool TestStreams::writePrinter(std::string_view text, std::string&) {
  printer.append(text);
  return true;
}

bool TestStreams::closePrinter(std::string&) {
  return true;
}

TestHost::TestHost() : HostCore(host::RunPlan{}, frontEnd, streams) {
  std::string unused;
  open(unused);
}

void TestHost::scheduleTap(uint64_t atNs, uint8_t scanCode, bool e0, uint8_t character,
                           uint8_t shift) {
  console::KeyEvent press{scanCode, e0, false, shift, character};
  console::KeyEvent release = press;
  // The copy differs from the press only in this flag, so both carry the same key, shift and
  // character.
  release.release = true;
  schedule(atNs, press);
  schedule(atNs + host::TAP_NS, release);
}

}  // namespace zept::test
