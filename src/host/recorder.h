// --record FILE: a host wrapped around the real one that writes down everything that comes
// into the run from outside (recording.h): each key event at the machine time of the poll at
// which the console received it, each clock reading, each byte of redirected standard input,
// the poll at which the host ended the run, and at the end the run's frames and hashes.
// Everything else passes straight through to the real host.
//
// Key events that the real host hands over outside a poll (the SDL host does while the console
// waits for redirected input) are held and passed on at the next poll, so that every key event
// has a poll to be recorded at.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/machine.h"
#include "host/host_wrapper.h"
#include "host/recording.h"

namespace zept::host {

class Recorder : public HostWrapper {
 public:
  // Creates the file and writes the header; the header's streams and start clock come from
  // the real host. nullptr with the reason when the file cannot be created.
  static std::unique_ptr<Recorder> create(console::MachinePort& real, const std::string& path,
                                          RecordingHeader header, std::string& error);
  ~Recorder() override;

  // The console's machine, for the machine time of input bytes.
  void watch(const console::Machine& machine) { machine_ = &machine; }

  // Writes the exit line and closes the file; false with the reason when some of the
  // recording could not be written.
  bool finish(const RunSummary& summary, uint64_t machineNs, std::string& error);

  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  int readInputByte() override;

 private:
  // Stands between the real host and the console's key interceptor.
  class Sink : public console::KeySink {
   public:
    explicit Sink(Recorder& recorder) : recorder_(recorder) {}
    void keyEvent(const console::KeyEvent& event) override { recorder_.keyEvent(event); }

   private:
    Recorder& recorder_;
  };

  Recorder(console::MachinePort& real, std::FILE* file, std::string path);
  void keyEvent(const console::KeyEvent& event);
  void deliver(const console::KeyEvent& event);
  void write(const RecordedEvent& event);

  std::FILE* file_;
  std::string path_;
  const console::Machine* machine_ = nullptr;
  Sink sink_{*this};
  console::KeySink* keys_ = nullptr;     // the console's, during a poll
  uint64_t pollNs_ = 0;                  // machine time of the poll under way
  std::vector<console::KeyEvent> held_;  // handed over outside a poll
};

}  // namespace zept::host
