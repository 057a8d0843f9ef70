// --record FILE: writes down everything that comes into the run from outside (recording.h):
// each key event at the machine time of the pump at which the console received it, each clock
// reading, each byte of redirected standard input, the pump at which the host ended the run,
// and at the end the run's frames and hashes. The file is written beside its place and put
// there when it is whole, with its exit line (output_files.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "console/key_event.h"
#include "console/machine_port.h"
#include "host/core/output_files.h"
#include "host/record/recording.h"

namespace zept::host {

class Recorder {
 public:
  // Creates the file and writes the header. nullptr with the reason when the file cannot be
  // created.
  static std::unique_ptr<Recorder> create(const std::string& path, const RecordingHeader& header,
                                          std::string& error);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void key(uint64_t pumpNs, const console::KeyEvent& event);
  void clock(uint64_t machineNs, const console::TimeOfDay& clock);
  void input(uint64_t machineNs, int byte);
  void end(uint64_t pumpNs);
  // Hands what was written so far to the file, so that little is lost if the run is cut short.
  void flush();

  // Writes the exit line, closes the file and puts it in place; false with the reason when
  // some of the recording could not be written (the file that was there then stays). A
  // recorder destroyed without it leaves the file that was there.
  bool finish(const RunSummary& summary, uint64_t machineNs, std::string& error);

 private:
  explicit Recorder(std::string path) : path_(std::move(path)) {}
  void write(const RecordedEvent& event);

  OutputFile output_;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool unflushed_ = false;
};

}  // namespace zept::host
