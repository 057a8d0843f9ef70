/*
 * Replays a recording as a wrapper around the real host, with one cursor, next_, moving through
 * all events in file order. advance brings the real host's deadline forward to the next recorded
 * key or end, pump delivers what is due then, and timeOfDay and readInputByte each take the next
 * event if it fits. A request that does not match the event at the cursor is a failure, which
 * makes pump return false and which finish reports.
 */
#include "host/replayer.h"

#include "host/options.h"
#include "host/script.h"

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

// These two kinds happen at a poll, so advance must provide a deadline for them; the others come
// at the program's own request.
bool isPollEvent(const RecordedEvent& event) {
  return event.kind == Kind::KEY || event.kind == Kind::END;
}

}  // namespace

Replayer::Replayer(console::MachinePort& real, Recording recording)
    : HostWrapper(real), recording_(std::move(recording)) {}

const RecordedEvent* Replayer::nextEvent() const {
  return next_ < recording_.events.size() ? &recording_.events[next_] : nullptr;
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

void Replayer::fail(uint64_t machineNs, const std::string& what) {
  if (!failure_.empty()) return;
  failure_ = "replay of " + recording_.path + ": the run left the recording at machine time " +
             seconds(machineNs) + ": " + what;
}

console::TimeOfDay Replayer::timeOfDay(uint64_t machineNs) {
  if (comparing()) {
    const RecordedEvent* event = nextEvent();
    if (event && event->kind == Kind::CLOCK && event->machineNs == machineNs) {
      ++next_;
      return event->clock;
    }
    fail(machineNs, "it read the clock where the recording has " +
                        (event ? describe(*event) : std::string("nothing")));
  }
  // After a mismatch the caller still needs a time, so the real host's is given; the failure ends
  // the run at the next pump.
  return real_.timeOfDay(machineNs);
}

int Replayer::readInputByte() {
  const uint64_t nowNs = machine_ ? machine_->nowNs() : 0;
  if (comparing()) {
    const RecordedEvent* event = nextEvent();
    if (event && event->kind == Kind::INPUT && event->machineNs == nowNs) {
      ++next_;
      return event->inputByte;
    }
    fail(nowNs, "it read a byte of input where the recording has " +
                    (event ? describe(*event) : std::string("nothing")));
  }
  // Without a matching event the program sees the end of input.
  return -1;
}

uint64_t Replayer::advance(uint64_t machineNs) {
  uint64_t deadline = real_.advance(machineNs);
  if (!comparing()) return deadline;
  const auto& events = recording_.events;
  // nextPoll_ looks ahead of next_ without consuming anything and never moves back, so the whole
  // run scans the list once. With keys at 2 s and an end at 5 s, advance(2 s) skips the keys and
  // yields a deadline of at most 5 s.
  nextPoll_ = std::max(nextPoll_, next_);
  while (nextPoll_ < events.size() &&
         (!isPollEvent(events[nextPoll_]) || events[nextPoll_].machineNs <= machineNs)) {
    ++nextPoll_;
  }
  if (nextPoll_ < events.size()) deadline = std::min(deadline, events[nextPoll_].machineNs);
  return deadline;
}

bool Replayer::pump(uint64_t machineNs, console::KeySink& keys,
                    const console::DisplayMemory& memory) {
  // The real host is polled even when the replay has failed or ended, and its own keys go to
  // ignore_.
  const bool goOn = real_.pump(machineNs, ignore_, memory);
  if (!failure_.empty() || ended_) return false;
  if (!goOn) {
    // The real host stopped the run, so finish will not hold the missing rest against it.
    realEnded_ = true;
    return false;
  }
  while (const RecordedEvent* event = nextEvent()) {
    if (event->machineNs < machineNs) {
      fail(machineNs, "it polled after " + describe(*event) + " had not happened");
      return false;
    }
    if (event->machineNs > machineNs) break;
    if (event->kind == Kind::KEY) {
      // The cursor moves before the key is passed on, because the console may read the clock while
      // handling it, and timeOfDay then expects the event after the key. The pointer stays good,
      // as the list itself does not change.
      ++next_;
      keys.keyEvent(event->key);
    } else if (event->kind == Kind::END) {
      ++next_;
      ended_ = true;
      return false;
    } else {
      break;  // a clock reading or input at the poll's time comes after it
    }
  }
  return true;
}

// A failure found during the run comes first, even if the real host ended it later. Otherwise the
// cursor must stand on the exit line: any other event there is one that the run never reached.
// Time is compared before frames and hashes, so a run that stopped early is reported by its time.
bool Replayer::finish(const RunSummary& summary, uint64_t machineNs, std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (realEnded_) return true;
  const RecordedEvent* event = nextEvent();
  if (!event || event->kind != Kind::EXIT) {
    fail(machineNs, "the run ended before the recording did, which has " +
                        (event ? describe(*event) : std::string("nothing")) + " to come");
  } else if (event->machineNs != machineNs) {
    fail(machineNs, "the run ended here and the recorded run at " + seconds(event->machineNs));
  } else if (!(event->summary == summary)) {
    fail(machineNs, "the run ended with " + summaryText(summary) + " and the recorded run with " +
                        summaryText(event->summary));
  }
  error = failure_;
  return failure_.empty();
}

}  // namespace zept::host
