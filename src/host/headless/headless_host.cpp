/*
 * Runs the console on machine time alone, without a display or a sleep. create opens the printer
 * and WAV outputs before it hands out a host, so a run never starts with a requested one missing.
 * During the run, advance moves the sound on and returns the next deadline, present keeps a
 * picture for a coming shot, and pump plays due script actions and says whether to go on. Failed
 * shots do not stop the run; they gather in failures_ until finish closes the WAV file and reports
 * them.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>
#include <limits>

#include "console/machine.h"
#include "host/headless/wav_writer.h"
#include "host/screenshot.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;

constexpr uint64_t kNsPerDay = 86'400 * NS_PER_SECOND;
constexpr uint64_t kNsPerHundredth = NS_PER_SECOND / 100;
// A retrace more than this before a .png shot is never the last one presented before it.
constexpr uint64_t kPictureKeepNs = 2 * NS_PER_SECOND / console::RETRACE_HZ;
// Samples gathered before they go to the WAV file (one second).
constexpr size_t kSampleBatch = SYNTH_SAMPLE_RATE_HZ;

// SIGINT or SIGTERM asks the run to end through the normal end sequence, so that the output
// files are complete.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int) {
  g_stopRequested = 1;
}

// The clock 01:02:03.04 gives 3723 seconds and 4 hundredths, in nanoseconds.
uint64_t nsSinceMidnight(const console::TimeOfDay& t) {
  uint64_t seconds = (uint64_t(t.hours) * 60 + uint64_t(t.minutes)) * 60 + uint64_t(t.seconds);
  return seconds * NS_PER_SECOND + uint64_t(t.hundredths) * kNsPerHundredth;
}

}  // namespace

HeadlessHost::HeadlessHost(const Options& options, Script script)
    : script_(std::move(script)),
      startOfDayNs_(nsSinceMidnight(options.clock.value_or(HEADLESS_DEFAULT_CLOCK))),
      endNs_(static_cast<uint64_t>(std::llround(options.maxSeconds * double(NS_PER_SECOND)))),
      speaker_(options.speaker) {}

HeadlessHost::~HeadlessHost() = default;

std::unique_ptr<HeadlessHost> HeadlessHost::create(const Options& options, Script script,
                                                   std::string& error) {
  std::unique_ptr<HeadlessHost> host(new HeadlessHost(options, std::move(script)));
  if (!options.printerPath.empty() && !host->printer_.open(options.printerPath, error)) {
    return nullptr;
  }
  if (!options.wavPath.empty()) {
    host->wav_ = std::make_unique<WavWriter>();
    // Samples are made only on request, and the request has to come before the run starts.
    host->speaker_.synthesize();
    if (!host->wav_->open(options.wavPath, SYNTH_SAMPLE_RATE_HZ, error)) return nullptr;
    host->samples_.reserve(kSampleBatch + SYNTH_SAMPLE_RATE_HZ / 100);
  }
  // Installed only once the outputs are open, so a failed create leaves the signals as they were.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  return host;
}

console::TimeOfDay HeadlessHost::timeOfDay(uint64_t machineNs) {
  // Wraps at midnight: a start of 23:59:59 plus 2 seconds gives 00:00:01. Reducing the machine
  // time first keeps the sum below two days, so it cannot overflow.
  uint64_t ns = (startOfDayNs_ + machineNs % kNsPerDay) % kNsPerDay;
  uint64_t hundredths = ns / kNsPerHundredth;
  console::TimeOfDay t;
  t.hundredths = static_cast<int>(hundredths % 100);
  uint64_t seconds = hundredths / 100;
  t.seconds = static_cast<int>(seconds % 60);
  t.minutes = static_cast<int>(seconds / 60 % 60);
  t.hours = static_cast<int>(seconds / 3600);
  return t;
}

uint64_t HeadlessHost::advance(uint64_t machineNs) {
  uint64_t deadline = speaker_.advance(machineNs, samples_);
  if (!wav_) {
    samples_.clear();
  } else if (samples_.size() >= kSampleBatch) {
    flushSamples();
  }
  // Only moments still ahead may shorten the deadline; one already due would pull it back to now
  // or earlier.
  if (uint64_t action = script_.nextActionNs(); action > machineNs) {
    deadline = std::min(deadline, action);
  }
  if (endNs_ > machineNs) deadline = std::min(deadline, endNs_);
  return deadline;
}

void HeadlessHost::present(const console::DisplayMemory& memory, uint64_t machineNs) {
  // Only the picture a .png shot will show is worth a copy.
  uint64_t shotNs = script_.nextPngShotNs();
  // The largest value stands for no .png shot to come. Otherwise pictures are kept from two
  // retraces before the shot onwards.
  if (shotNs == std::numeric_limits<uint64_t>::max() || machineNs + kPictureKeepNs < shotNs) {
    return;
  }
  if (!presented_) presented_ = std::make_unique<console::DisplayMemory>();
  *presented_ = memory;
  presentedValid_ = true;
}

bool HeadlessHost::pump(uint64_t machineNs, console::KeySink& keys,
                        const console::DisplayMemory& memory) {
  // Due actions run before the end is tested, so a shot due in the last pump is still taken.
  script_.runDue(machineNs, keys, [&](const ScriptAction& shot) { takeShot(shot, memory); });
  return machineNs < endNs_ && !g_stopRequested;
}

void HeadlessHost::takeShot(const ScriptAction& shot, const console::DisplayMemory& memory) {
  // Before the first retrace nothing was presented: the picture is display memory as it is.
  const console::DisplayMemory& picture = presentedValid_ ? *presented_ : memory;
  std::string error;
  if (!writeScreenshot(shot.argument, picture, memory, error)) {
    std::cerr << "zept: " << error << "\n";
    failures_.push_back(error);
  }
}

void HeadlessHost::flushSamples() {
  if (!wav_ || samples_.empty()) return;
  wav_->write(samples_.data(), samples_.size());
  samples_.clear();
}

bool HeadlessHost::finish(std::string& error) {
  if (wav_) {
    // The last part batch must reach the file before it is closed.
    flushSamples();
    std::string wavError;
    if (!wav_->close(wavError)) failures_.push_back(wavError);
    wav_.reset();
  }
  if (failures_.empty()) return true;
  // Three failures give the first message followed by (and 2 more).
  error = failures_.front();
  if (failures_.size() > 1) {
    error += " (and " + std::to_string(failures_.size() - 1) + " more)";
  }
  return false;
}

}  // namespace zept::host
