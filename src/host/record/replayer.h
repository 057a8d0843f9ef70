// --replay FILE: plays a recording (recording.h) back to the identical game. The recorded key
// events reach the console at the pumps at exactly their machine times (each of those times is
// one of the core's deadlines, so that there is a pump at it), clock readings and bytes of
// redirected input are answered from the recording, and the run ends at the recorded end. The
// front end's own keys and the script's keys are not used; the script's shots are taken.
//
// As it goes the replayer checks that the run follows the recording: a pump after the time of a
// recorded event that has not happened, a clock reading or input byte at another time than
// recorded, or a different end (its time, frames or hashes) is a failure, which ends the run.
// The failure of a recording of an earlier format version says what zept has mended since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "console/machine_port.h"
#include "host/input/timed_keys.h"
#include "host/record/recording.h"

namespace zept::host {

class Replayer {
 public:
  explicit Replayer(Recording recording);

  const RecordingHeader& header() const { return recording_.header; }
  // Machine time at which the recorded run ended.
  uint64_t lengthNs() const;

  // The next recorded pump after machineNs: a deadline; NO_DEADLINE when none is left.
  uint64_t nextDeadline(uint64_t machineNs) const;
  // A pump: the recorded key events of this time go to keys. False when the run ends here
  // (the recorded end, or the run left the recording).
  bool pump(uint64_t machineNs, console::KeySink& keys);
  // A clock reading and a byte of input, from the recording; nullopt when the run left it (or,
  // for the clock, when the recording's readings are its clock run on with machine time).
  std::optional<console::TimeOfDay> clock(uint64_t machineNs);
  std::optional<int> inputByte(uint64_t machineNs);

  // The run was ended from outside first (a signal, the person, a time limit): it is not
  // compared any further.
  void endedElsewhere() { endedElsewhere_ = true; }

  // After the run: false with the reason when the run left the recording, or ended before it
  // or differently.
  bool finish(const RunSummary& summary, uint64_t machineNs, std::string& error);

 private:
  bool comparing() const { return failure_.empty() && !endedElsewhere_; }
  // A recorded event before machineNs that has not happened: the run left the recording.
  // what: what the run did there ("it polled").
  bool overdue(uint64_t machineNs, std::string_view what);
  void fail(uint64_t machineNs, const std::string& what);
  static std::string describe(const RecordedEvent& event);
  const RecordedEvent* nextOther() const;
  // The next clock reading or input byte when it is of this kind and at this time, else the
  // failure (what the run did: "read the clock"; noMore: when the recording has none left).
  const RecordedEvent* answer(uint64_t machineNs, RecordedEvent::Kind kind, std::string_view what,
                              std::string_view noMore);

  Recording recording_;
  TimedKeys keys_;                              // the recorded key events
  std::vector<const RecordedEvent*> keyLines_;  // the same, for messages
  size_t keysDelivered_ = 0;
  std::vector<const RecordedEvent*> others_;  // clock readings and input bytes, in order
  size_t nextOther_ = 0;
  const RecordedEvent* end_ = nullptr;   // the recorded end, if the host ended the run
  const RecordedEvent* exit_ = nullptr;  // the exit line
  bool ended_ = false;                   // the recorded end has been given
  bool endedElsewhere_ = false;
  std::string failure_;
};

}  // namespace zept::host
