/*
 * Records a run while passing it through to the real host. create opens the file and writes the
 * header, then clock readings, input bytes and key events are each appended as they occur, and
 * finish adds the exit line. Keys arrive through sink_ and are written and forwarded only during a
 * pump; keys_ is set just for that time and so tells whether one is under way.
 */
#include "host/recorder.h"

#include <cerrno>
#include <cstring>

namespace zept::host {

std::unique_ptr<Recorder> Recorder::create(console::MachinePort& real, const std::string& path,
                                           RecordingHeader header, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create recording " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  header.inputIsConsole = real.inputIsConsole();
  header.outputIsConsole = real.outputIsConsole();
  // This reading goes into the header only and is not written as a clock event.
  header.clock = real.timeOfDay(0);
  const std::string line = formatRecordingHeader(header);
  std::fwrite(line.data(), 1, line.size(), file);
  return std::unique_ptr<Recorder>(new Recorder(real, file, path));
}

Recorder::Recorder(console::MachinePort& real, std::FILE* file, std::string path)
    : HostWrapper(real), file_(file), path_(std::move(path)) {}

Recorder::~Recorder() {
  // Reached with an open file only when finish was not called, so the recording then lacks its
  // exit line.
  if (file_) std::fclose(file_);
}

void Recorder::write(const RecordedEvent& event) {
  if (!file_) return;
  const std::string line = formatRecordedEvent(event);
  std::fwrite(line.data(), 1, line.size(), file_);
}

console::TimeOfDay Recorder::timeOfDay(uint64_t machineNs) {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::CLOCK;
  event.machineNs = machineNs;
  event.clock = real_.timeOfDay(machineNs);
  write(event);
  return event.clock;
}

bool Recorder::pump(uint64_t machineNs, console::KeySink& keys,
                    const console::DisplayMemory& memory) {
  keys_ = &keys;
  pollNs_ = machineNs;
  // Held keys go before the real host's new ones, which keeps the order of arrival, and they take
  // this poll's time.
  for (const console::KeyEvent& event : held_) deliver(event);
  held_.clear();
  const bool goOn = real_.pump(machineNs, sink_, memory);
  keys_ = nullptr;
  if (!goOn) {
    RecordedEvent end;
    end.kind = RecordedEvent::Kind::END;
    end.machineNs = machineNs;
    write(end);
  }
  // Flushing at each poll hands the lines so far to the system, so they outlast a crash of the
  // program.
  if (file_) std::fflush(file_);
  return goOn;
}

void Recorder::keyEvent(const console::KeyEvent& event) {
  if (keys_) {
    deliver(event);
  } else {
    held_.push_back(event);
  }
}

void Recorder::deliver(const console::KeyEvent& event) {
  RecordedEvent recorded;
  recorded.kind = RecordedEvent::Kind::KEY;
  recorded.machineNs = pollNs_;
  recorded.key = event;
  // Written before it is passed on, so that a clock reading made while the console handles the key
  // follows it in the file.
  write(recorded);
  keys_->keyEvent(event);
}

int Recorder::readInputByte() {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::INPUT;
  // The time is taken before the read, which may wait; it is 0 until watch has been called.
  event.machineNs = machine_ ? machine_->nowNs() : 0;
  event.inputByte = real_.readInputByte();
  write(event);
  return event.inputByte;
}

bool Recorder::finish(const RunSummary& summary, uint64_t machineNs, std::string& error) {
  if (!file_) return true;
  RecordedEvent exit;
  exit.kind = RecordedEvent::Kind::EXIT;
  exit.machineNs = machineNs;
  exit.summary = summary;
  write(exit);
  // write does not check its results, but the stream's error flag stays set, so an earlier failed
  // write shows here. fclose can fail as well, when it flushes the last lines.
  const bool failed = std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (failed || closed != 0) {
    error = "recording " + path_ + " could not be written whole";
    return false;
  }
  return true;
}

}  // namespace zept::host
