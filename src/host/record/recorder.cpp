/*
 * Appends a run's outside events as text lines to a file that takes its place at the path when
 * finish() succeeds. The event methods fill a RecordedEvent and hand it to write(), which does not
 * check for errors: the stream keeps its error mark, and finish() reads it. Once file_ is null,
 * writes and flushes do nothing.
 */
#include "host/record/recorder.h"

#include <cerrno>
#include <cstring>

namespace zept::host {

std::unique_ptr<Recorder> Recorder::create(const std::string& path, const RecordingHeader& header,
                                           std::string& error) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Recorder> recorder(new Recorder(path));
  std::string reason;
  if (!recorder->output_.create(path, reason)) {
    error = "cannot create recording " + path + ": " + reason;
    return nullptr;
  }
  recorder->file_ = std::fopen(recorder->output_.writePath().c_str(), "wb");
  if (!recorder->file_) {
    error = "cannot create recording " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  const std::string line = formatRecordingHeader(header);
  std::fwrite(line.data(), 1, line.size(), recorder->file_);
  return recorder;
}

Recorder::~Recorder() {
  // Matters when finish() was not called: the file is closed here before output_ is destroyed, as
  // members go after this body.
  if (file_) std::fclose(file_);
}

void Recorder::write(const RecordedEvent& event) {
  if (!file_) return;
  const std::string line = formatRecordedEvent(event);
  std::fwrite(line.data(), 1, line.size(), file_);
  unflushed_ = true;
}

void Recorder::key(uint64_t pumpNs, const console::KeyEvent& key) {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::KEY;
  event.machineNs = pumpNs;
  event.key = key;
  write(event);
}

void Recorder::clock(uint64_t machineNs, const console::TimeOfDay& clock) {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::CLOCK;
  event.machineNs = machineNs;
  event.clock = clock;
  write(event);
}

void Recorder::input(uint64_t machineNs, int byte) {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::INPUT;
  event.machineNs = machineNs;
  event.inputByte = byte;
  write(event);
}

void Recorder::end(uint64_t pumpNs) {
  RecordedEvent event;
  event.kind = RecordedEvent::Kind::END;
  event.machineNs = pumpNs;
  write(event);
}

void Recorder::flush() {
  if (!file_ || !unflushed_) return;
  std::fflush(file_);
  unflushed_ = false;
}

bool Recorder::finish(const RunSummary& summary, uint64_t machineNs, std::string& error) {
  if (!file_) return true;
  RecordedEvent exit;
  exit.kind = RecordedEvent::Kind::EXIT;
  exit.machineNs = machineNs;
  exit.summary = summary;
  write(exit);
  const bool failed = std::ferror(file_) != 0;
  // fclose writes out what is still buffered, so it can fail where the writes did not. Setting
  // file_ to null keeps the destructor from closing it again.
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (failed || closed != 0) {
    output_.discard();
    error = "recording " + path_ + " could not be written whole";
    return false;
  }
  if (std::string reason; !output_.commit(reason)) {
    error = "cannot write recording " + path_ + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace zept::host
