// The headless host: machine time is its only time. Keys come from the script, the time of
// day is --clock plus machine time, the sound player ticks as machine time passes (its sound
// goes to the --wav file when one is given), screenshots are written when the script asks,
// and the program ends after --max-seconds of machine time. Runs are reproducible to the
// pixel and the sample, and as fast as the CPU allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display_memory.h"
#include "console/machine_port.h"
#include "host/machine_time_speaker.h"
#include "host/options.h"
#include "host/script.h"
#include "host/standard_streams.h"

namespace zept::host {

class WavWriter;

inline constexpr console::TimeOfDay HEADLESS_DEFAULT_CLOCK{12, 0, 0, 0};

class HeadlessHost : public console::MachinePort {
 public:
  // Opens the output files (--wav, --printer); nullptr with a reason when one cannot be
  // created. The script has been loaded and checked already.
  static std::unique_ptr<HeadlessHost> create(const Options& options, Script script,
                                              std::string& error);
  ~HeadlessHost() override;

  // The samples are synthesised even with no WAV file, for soundHash(); before the run only.
  void hashSound() { speaker_.synthesize(); }
  // FNV-1a 64 of every sample played so far (see MachineTimeSpeaker); with hashSound() or a
  // WAV file.
  uint64_t soundHash() const { return speaker_.soundHash(); }

  // Completes the output files. Returns false with a reason when some output was lost: a
  // screenshot or the WAV file could not be written.
  bool finish(std::string& error);

  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  uint64_t advance(uint64_t machineNs) override;
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  void attachSound(console::SoundTicker& ticker) override { speaker_.attach(ticker); }
  void detachSound() override { speaker_.detach(); }
  bool inputIsConsole() override { return streams_.inputIsConsole(); }
  bool outputIsConsole() override { return streams_.outputIsConsole(); }
  int readInputByte() override { return streams_.readInputByte(); }
  void writeOutput(std::string_view text) override { streams_.writeOutput(text); }
  void writePrinter(std::string_view text) override { printer_.write(text); }

 private:
  HeadlessHost(const Options& options, Script script);
  void takeShot(const ScriptAction& shot, const console::DisplayMemory& memory);
  void flushSamples();

  ScriptPlayer script_;
  uint64_t startOfDayNs_;  // --clock, as nanoseconds since midnight
  uint64_t endNs_;         // --max-seconds
  StandardStreams streams_;
  Printer printer_;

  MachineTimeSpeaker speaker_;
  std::unique_ptr<WavWriter> wav_;
  std::vector<int16_t> samples_;  // synthesised, not yet written to the WAV file

  // The picture last presented, kept only shortly before a .png shot.
  std::unique_ptr<console::DisplayMemory> presented_;
  bool presentedValid_ = false;

  std::vector<std::string> failures_;  // output that could not be written
};

}  // namespace zept::host
