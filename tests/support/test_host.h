// A host for unit tests: machine time only, key events scheduled at machine times, the
// standard streams' console-ness settable, redirected input from a string, output captured.
// It ticks the attached sound player at every sound tick boundary, as the headless host does,
// and records the frequency of every tick.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/machine_port.h"

namespace zept::test {

class TestHost : public console::MachinePort {
 public:
  TestHost();

  // Configuration.
  console::TimeOfDay clock{12, 0, 0, 0};  // time of day at machine time 0
  bool inputConsole = true;
  bool outputConsole = true;
  std::string input;               // redirected standard input (when !inputConsole)
  uint64_t stopAtNs = UINT64_MAX;  // pump() returns false from this machine time on

  // Deliver the event at the first pump at or after machine time atNs.
  void schedule(uint64_t atNs, const console::KeyEvent& event);
  // A press and a release of one key, atNs and 50 ms later.
  void scheduleTap(uint64_t atNs, uint8_t scanCode, bool e0 = false, uint8_t character = 0,
                   uint8_t shift = 0);

  // What happened.
  std::string output;                // writeOutput
  std::string printer;               // writePrinter
  std::vector<int> tickFrequencies;  // one entry per sound tick since attachSound
  uint64_t presents = 0;
  uint64_t pumps = 0;
  console::SoundTicker* ticker = nullptr;

  // host::Host
  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  uint64_t advance(uint64_t machineNs) override;
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  void attachSound(console::SoundTicker& soundTicker) override;
  bool inputIsConsole() override { return inputConsole; }
  bool outputIsConsole() override { return outputConsole; }
  int readInputByte() override;
  void writeOutput(std::string_view text) override { output.append(text); }
  void writePrinter(std::string_view text) override { printer.append(text); }

 private:
  struct Scheduled {
    uint64_t atNs;
    console::KeyEvent event;
  };
  std::deque<Scheduled> events_;  // kept in time order
  uint64_t nextTick_ = 0;         // index of the next sound tick to run
  size_t inputPos_ = 0;
};

}  // namespace zept::test
