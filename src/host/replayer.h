// --replay FILE: a host wrapped around the real one that plays a recording (recording.h) back
// to the identical game. The recorded key events reach the console at the polls at exactly
// their machine times (the replayer makes each of those times a host deadline, so there is a
// poll at it), clock readings and bytes of redirected input are answered from the recording,
// and the run ends at the recorded end. The real host still shows the picture, plays and
// writes the sound, takes the script's screenshots and may end the run early (a closed window,
// a signal, --max-seconds); its own key events and the script's keys are ignored.
//
// As it goes the replayer checks that the run follows the recording: a poll after the time of
// a recorded event that has not happened, a clock reading or input byte at another time than
// recorded, or a different end (its time, frames or hashes) is a failure, which ends the run.
#pragma once

#include <cstddef>
#include <string>

#include "console/machine.h"
#include "host/host_wrapper.h"
#include "host/recording.h"

namespace zept::host {

class Replayer : public HostWrapper {
 public:
  Replayer(console::MachinePort& real, Recording recording);

  // The console's machine, for the machine time of input bytes.
  void watch(const console::Machine& machine) { machine_ = &machine; }

  // After the run: false with the reason when the run left the recording, or ended before it
  // or differently. A run the real host ended early is not compared any further.
  bool finish(const RunSummary& summary, uint64_t machineNs, std::string& error);
  // The real host ended the run before the recording did.
  bool endedEarly() const { return realEnded_; }

  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  uint64_t advance(uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  bool inputIsConsole() override { return recording_.header.inputIsConsole; }
  bool outputIsConsole() override { return recording_.header.outputIsConsole; }
  int readInputByte() override;

 private:
  class Ignore : public console::KeySink {
   public:
    void keyEvent(const console::KeyEvent&) override {}
  };

  const RecordedEvent* nextEvent() const;
  bool comparing() const { return failure_.empty() && !realEnded_; }
  void fail(uint64_t machineNs, const std::string& what);
  static std::string describe(const RecordedEvent& event);

  Recording recording_;
  const console::Machine* machine_ = nullptr;
  Ignore ignore_;
  size_t next_ = 0;      // the next recorded event to happen
  size_t nextPoll_ = 0;  // the next key event or end, at or after next_
  bool ended_ = false;   // the recorded end has been given
  bool realEnded_ = false;
  std::string failure_;
};

}  // namespace zept::host
