// A host that stands in front of another and hands every call on to it; the recorder and the
// replayer override only what they add.
#pragma once

#include "console/machine_port.h"

namespace zept::host {

class HostWrapper : public console::MachinePort {
 public:
  explicit HostWrapper(console::MachinePort& real) : real_(real) {}

  console::TimeOfDay timeOfDay(uint64_t machineNs) override { return real_.timeOfDay(machineNs); }
  uint64_t advance(uint64_t machineNs) override { return real_.advance(machineNs); }
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override {
    real_.present(memory, machineNs);
  }
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override {
    return real_.pump(machineNs, keys, memory);
  }
  void attachSound(console::SoundTicker& ticker) override { real_.attachSound(ticker); }
  void detachSound() override { real_.detachSound(); }
  bool inputIsConsole() override { return real_.inputIsConsole(); }
  bool outputIsConsole() override { return real_.outputIsConsole(); }
  int readInputByte() override { return real_.readInputByte(); }
  void writeOutput(std::string_view text) override { real_.writeOutput(text); }
  void writePrinter(std::string_view text) override { real_.writePrinter(text); }

 protected:
  console::MachinePort& real_;
};

}  // namespace zept::host
