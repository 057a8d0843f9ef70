/*
 * Replays a recording by splitting its events: key events go to a timed queue, clock readings and
 * input bytes to one ordered list, and the recorded end and exit are held apart. nextDeadline
 * names the next time that needs a pump, pump hands over the keys of that time, and clock and
 * inputByte are answered from the ordered list. pump and answer first look for a recorded event
 * that the run has already passed. The first mismatch fills failure_, which stops the comparing
 * and makes later pumps return false, and finish reports it.
 */
#include "host/record/replayer.h"

#include "host/core/front_end.h"
#include "host/input/script.h"

namespace zept::host {
namespace {

using Kind = RecordedEvent::Kind;

std::string seconds(uint64_t ns) {
  return formatMachineSeconds(ns, true) + " s";
}

std::string summaryText(const RunSummary& s) {
  return "frames=" + std::to_string(s.frames) + " picture=" + formatHash(s.pictureHash) +
         " sound=" + formatHash(s.soundHash);
}

// What zept has mended since recordings of a format version were made, for a replay of such a
// recording that goes otherwise: "" when nothing was.
std::string mendedSince(int formatVersion) {
  if (formatVersion >= 2) return "";
  return "; this recording was made by an earlier version (" + std::to_string(formatVersion) +
         "), and zept has since mended the restart inside a move key's handler and the first "
         "sound tick at high speed: a run recorded before those mends may go otherwise now";
}

}  // namespace

// The loop runs over the member recording_, not the moved-from parameter, because the stored
// pointers aim into its events. That vector must not change afterwards. keys and keyLines_ are
// filled in step, so one index names the same key event in both.
Replayer::Replayer(Recording recording) : recording_(std::move(recording)) {
  std::vector<TimedKey> keys;
  for (const RecordedEvent& event : recording_.events) {
    switch (event.kind) {
      case Kind::KEY:
        keys.push_back({event.machineNs, event.key});
        keyLines_.push_back(&event);
        break;
      case Kind::CLOCK:
      case Kind::INPUT:
        others_.push_back(&event);
        break;
      case Kind::END:
        end_ = &event;
        break;
      case Kind::EXIT:
        exit_ = &event;
        break;
    }
  }
  keys_ = TimedKeys(std::move(keys));
}

uint64_t Replayer::lengthNs() const {
  return exit_ ? exit_->machineNs : 0;
}

std::string Replayer::describe(const RecordedEvent& event) {
  std::string what;
  switch (event.kind) {
    case Kind::KEY:
      what = "a key event";
      break;
    case Kind::CLOCK:
      what = "a clock reading";
      break;
    case Kind::INPUT:
      what = "a byte of input";
      break;
    case Kind::END:
      what = "the end";
      break;
    case Kind::EXIT:
      what = "the exit";
      break;
  }
  return what + " at " + seconds(event.machineNs) + " (line " + std::to_string(event.line) + ")";
}

// Only the first failure is kept: once the run has left the recording, later differences are
// merely its consequences.
void Replayer::fail(uint64_t machineNs, const std::string& what) {
  if (!failure_.empty()) return;
  failure_ = "replay of " + recording_.path + ": the run left the recording at machine time " +
             seconds(machineNs) + ": " + what + mendedSince(recording_.header.formatVersion);
}

const RecordedEvent* Replayer::nextOther() const {
  return nextOther_ < others_.size() ? others_[nextOther_] : nullptr;
}

// Reports the earliest missed event of the three tracks. With a key at 5 s and a clock reading at
// 3 s both missed, a poll at 6 s names the reading. The comparison is strict, since an event at
// machineNs itself may still happen at this time.
bool Replayer::overdue(uint64_t machineNs, std::string_view what) {
  const RecordedEvent* missed = nullptr;
  if (keys_.nextNs() < machineNs) missed = keyLines_[keysDelivered_];
  if (const RecordedEvent* other = nextOther();
      other && other->machineNs < machineNs && (!missed || other->machineNs < missed->machineNs)) {
    missed = other;
  }
  if (!ended_ && end_ && end_->machineNs < machineNs &&
      (!missed || end_->machineNs < missed->machineNs)) {
    missed = end_;
  }
  if (!missed) return false;
  fail(machineNs, std::string(what) + " after " + describe(*missed) + " had not happened");
  return true;
}

uint64_t Replayer::nextDeadline(uint64_t machineNs) const {
  if (!comparing()) return NO_DEADLINE;
  // Only keys and the end need a pump made for them; clock readings and input bytes come when the
  // program asks.
  uint64_t deadline = keys_.nextAfter(machineNs);
  if (end_ && !ended_ && end_->machineNs > machineNs) {
    deadline = std::min(deadline, end_->machineNs);
  }
  return deadline;
}

bool Replayer::pump(uint64_t machineNs, console::KeySink& keys) {
  if (!failure_.empty() || ended_) return false;
  // The run goes on without recorded keys here, as whoever ended it from outside decides when it
  // stops.
  if (endedElsewhere_) return true;
  if (overdue(machineNs, "it polled")) return false;
  // Keys go first, so those recorded at the same time as the end still reach the console before
  // pump returns false.
  keysDelivered_ += keys_.deliverDue(machineNs, keys);
  if (end_ && end_->machineNs == machineNs) {
    ended_ = true;
    return false;
  }
  return true;
}

const RecordedEvent* Replayer::answer(uint64_t machineNs, RecordedEvent::Kind kind,
                                      std::string_view what, std::string_view noMore) {
  if (!comparing()) return nullptr;
  if (overdue(machineNs, "it " + std::string(what))) return nullptr;
  const RecordedEvent* event = nextOther();
  // The event is consumed only when kind and time both match exactly; otherwise it stays next and
  // is named in the failure.
  if (event && event->kind == kind && event->machineNs == machineNs) {
    ++nextOther_;
    return event;
  }
  fail(machineNs, "it " + std::string(what) + " where the recording has " +
                      (event ? describe(*event) : std::string(noMore)));
  return nullptr;
}

std::optional<console::TimeOfDay> Replayer::clock(uint64_t machineNs) {
  if (recording_.clockFromMachineTime) return std::nullopt;  // the core's machine-time clock
  const RecordedEvent* event = answer(machineNs, Kind::CLOCK, "read the clock", "no more readings");
  if (!event) return std::nullopt;
  return event->clock;
}

std::optional<int> Replayer::inputByte(uint64_t machineNs) {
  const RecordedEvent* event =
      answer(machineNs, Kind::INPUT, "read a byte of input", "no more input");
  if (!event) return std::nullopt;
  // A value of -1 is the recorded end of input, unlike nullopt, which means that there is no
  // answer.
  return event->inputByte;
}

bool Replayer::finish(const RunSummary& summary, uint64_t machineNs, std::string& error) {
  if (comparing()) {
    if (!ended_ && end_) {
      fail(machineNs,
           "the run ended before the recording did, which has " + describe(*end_) + " to come");
    } else if (!overdue(machineNs + 1, "it ended") && exit_->machineNs != machineNs) {
      fail(machineNs, "the run ended here and the recorded run at " + seconds(exit_->machineNs));
    } else if (failure_.empty() && !(exit_->summary == summary)) {
      fail(machineNs, "the run ended with " + summaryText(summary) + " and the recorded run with " +
                          summaryText(exit_->summary));
    }
  }
  error = failure_;
  return failure_.empty();
}

}  // namespace zept::host
