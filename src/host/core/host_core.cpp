#include "host/core/host_core.h"

#include "host/sound/background_synth.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "console/console_system.h"
#include "console/machine.h"
#include "host/live/wall_clock.h"
#include "host/picture/screenshot.h"
#include "host/picture/video_track.h"
#include "host/record/recorder.h"
#include "host/record/replayer.h"
#include "host/sound/synth.h"
#include "host/sound/wav_writer.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;

// Samples gathered before they go to the WAV file (one second).
constexpr size_t WAV_BATCH_SAMPLES = SYNTH_SAMPLE_RATE_HZ;

const char* signalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

// The front end's key events wait here for the pump that hands them to the console, so that
// each has a pump to be recorded at (a front end also hands keys over while the console waits
// for redirected input, outside any pump).
class HostCore::LiveKeys : public console::KeySink {
 public:
  void keyEvent(const console::KeyEvent& event) override { held.push_back(event); }
  std::vector<console::KeyEvent> held;
};

// The console's key interceptor, with every event written into the recording on its way.
class HostCore::Deliver : public console::KeySink {
 public:
  Deliver(console::KeySink& keys, Recorder* recorder, uint64_t pumpNs)
      : keys_(keys), recorder_(recorder), pumpNs_(pumpNs) {}
  void keyEvent(const console::KeyEvent& event) override {
    if (recorder_) recorder_->key(pumpNs_, event);
    keys_.keyEvent(event);
  }

 private:
  console::KeySink& keys_;
  Recorder* recorder_;
  uint64_t pumpNs_;
};

HostCore::HostCore(RunPlan plan, FrontEnd& frontEnd, ConsoleStreams& streams)
    : plan_(std::move(plan)),
      frontEnd_(frontEnd),
      traits_(frontEnd.traits()),
      streams_(streams),
      shots_(scriptShots(plan_.script)),
      live_(std::make_unique<LiveKeys>()),
      livePad_(std::make_unique<LiveKeys>()),
      binder_(plan_.options.keyBindings()),
      keyRepeater_(plan_.options.keyRepeat()),
      padRepeater_(plan_.options.gamepadRepeat()),
      speaker_(plan_.options.speaker),
      endNs_(plan_.options.maxMachineNs) {
  // A replay plays the recorded keys only; the script's are made as they come due.
  keys_ = TimedKeys(std::move(plan_.keys),
                    plan_.replay ? nullptr : std::make_unique<ScriptKeys>(std::move(plan_.script)));
  if (plan_.replay && plan_.replay->clockFromMachineTime) {
    startOfDayNs_ = nsSinceMidnight(plan_.replay->header.clock);
  } else if (plan_.options.clock) {
    startOfDayNs_ = nsSinceMidnight(*plan_.options.clock);
  } else if (!traits_.realClock) {
    startOfDayNs_ = nsSinceMidnight(HEADLESS_DEFAULT_CLOCK);
  }
  if (traits_.pace) pacer_.emplace(*traits_.pace);
}

HostCore::~HostCore() = default;

bool HostCore::open(std::string& error) {
  const Options& o = plan_.options;
  if (!o.wavPath.empty()) {
    wav_ = std::make_unique<WavWriter>();
    if (!wav_->open(o.wavPath, SYNTH_SAMPLE_RATE_HZ, error)) return false;
    samples_.reserve(WAV_BATCH_SAMPLES + SYNTH_SAMPLE_RATE_HZ / 100);
  }
  if (plan_.replay) replayer_ = std::make_unique<Replayer>(std::move(*plan_.replay));
  if (!o.videoPath.empty()) {
    if (!plan_.videoEncoder) {
      error = "cannot write the video " + o.videoPath + ": this build of zept writes no videos";
      return false;
    }
    std::unique_ptr<VideoEncoder> encoder = plan_.videoEncoder(error);
    if (!encoder) {
      error = "cannot write the video " + o.videoPath + ": " + error;
      return false;
    }
    video_ = std::make_unique<VideoTrack>(std::move(encoder), o.videoSize);
    if (!video_->open(o.videoPath, error)) return false;
    videoLengthNs_ = replayer_ ? replayer_->lengthNs() : endNs_ < MAX_RUN_NS ? endNs_ : 0;
    showProgress_ = o.headless() && ::isatty(STDERR_FILENO) == 1;
  }
  pictures_ = traits_.showing == Showing::PICTURES || video_;
  if (!o.recordPath.empty()) {
    RecordingHeader header;
    header.speedPercent = o.speedPercent;
    header.speaker = o.speaker;
    header.inputIsConsole = streams_.inputIsConsole();
    header.outputIsConsole = streams_.outputIsConsole();
    header.clock = startOfDayNs_ ? timeOfDayAt(*startOfDayNs_) : localTimeOfDay();
    recorder_ = Recorder::create(o.recordPath, header, error);
    if (!recorder_) return false;
  }
  // The printer file is put in place at once, to fill as the game prints: the last, once every
  // other output could be created.
  if (!o.printerPath.empty() && !streams_.openPrinter(o.printerPath, error)) return false;
  RunStatus status;
  status.recording = recorder_ != nullptr;
  status.replaying = replayer_ != nullptr;
  if (replayer_) status.replayLengthNs = replayer_->lengthNs();
  frontEnd_.statusChanged(status);
  status_ = status;
  // The samples are made whenever anything wants them: a listener, the WAV file, or the
  // sound hash that recordings and replays check. Where nobody listens they are made on a
  // thread of their own, and the game's thread goes as fast as it can.
  if (traits_.playsSound || wav_ || recorder_ || replayer_ || video_) {
    if (!traits_.playsSound && !video_ && BackgroundSynth::available()) {
      speaker_.synthesizeInBackground(wav_.get());
    } else {
      speaker_.synthesize();
    }
  }
  return true;
}

void HostCore::watch(const console::Machine& machine, const console::DisplayMemory& memory) {
  machine_ = &machine;
  memory_ = &memory;
}

void HostCore::outputLost(const std::string& what) {
  std::cerr << "zept: output lost: " << what << "\n";
  lost_.push_back(what);
}

// --- Time -----------------------------------------------------------------------------------

console::TimeOfDay HostCore::timeOfDay(uint64_t machineNs) {
  std::optional<console::TimeOfDay> clock;
  if (replayer_) clock = replayer_->clock(machineNs);
  if (!clock && startOfDayNs_) clock = timeOfDayAt(*startOfDayNs_ + machineNs % NS_PER_DAY);
  if (!clock) clock = localTimeOfDay();
  if (recorder_) recorder_->clock(machineNs, *clock);
  return *clock;
}

uint64_t HostCore::soundTo(uint64_t machineNs) {
  const size_t before = samples_.size();
  const uint64_t nextTickNs = speaker_.advance(machineNs, samples_);
  if (samples_.size() == before) return nextTickNs;
  if (traits_.playsSound) frontEnd_.playSamples(samples_.data() + before, samples_.size() - before);
  if (video_) video_->addSamples(samples_.data() + before, samples_.size() - before);
  if (!wav_) {
    samples_.clear();
  } else if (samples_.size() >= WAV_BATCH_SAMPLES) {
    wav_->write(samples_.data(), samples_.size());
    samples_.clear();
  }
  return nextTickNs;
}

uint64_t HostCore::keepPace(uint64_t machineNs) {
  uint64_t untilNs = 0;
  // Unpaced, the pacer only gives the thread back after its longest run: the clock is read
  // once a period of machine time has passed, not at every deadline.
  if (pacer_->policy().paced || machineNs >= nextClockNs_) {
    untilNs = pacer_->waitUntil(machineNs, frontEnd_.wallNs());
    nextClockNs_ = pacer_->nextDeadline(machineNs);
  }
  if (!wait(untilNs, machineNs)) personEnded_ = true;
  return pacer_->nextDeadline(machineNs);
}

bool HostCore::wait(uint64_t untilNs, uint64_t machineNs) {
  if (untilNs != 0) takeGlimpse();
  const bool goOn = frontEnd_.waitUntil(untilNs, machineNs);
  if (untilNs != 0) {
    traits_.pictureMode = frontEnd_.traits().pictureMode;
    if (pacer_) pacer_->woke(frontEnd_.wallNs());
  }
  return goOn;
}

uint64_t HostCore::advance(uint64_t machineNs) {
  // A late frame gives way to the retrace picture at a moment of no retrace or frame of its
  // own: the front end is shown it before it waits.
  if (traits_.showing == Showing::PICTURES) takePictures(machineNs);
  uint64_t deadline = pacer_ ? keepPace(machineNs) : NO_DEADLINE;
  deadline = std::min(deadline, soundTo(machineNs));
  // Whatever is due at a time of its own gets a pump at that very time.
  auto due = [&](uint64_t atNs) {
    if (atNs > machineNs) deadline = std::min(deadline, atNs);
  };
  due(keys_.nextAfter(machineNs));
  due(shots_.nextAfter(machineNs));
  due(endNs_);
  due(keyRepeater_.nextNs());
  due(padRepeater_.nextNs());
  if (replayer_) due(replayer_->nextDeadline(machineNs));
  return deadline;
}

// --- Picture and keys -------------------------------------------------------------------------

void HostCore::present(const console::DisplayMemory& memory, uint64_t machineNs) {
  shots_.retrace(memory, machineNs);
  if (pictures_) {
    if (video_) video_->framesBefore(machineNs, steady_, videoPicture());
    steady_.retrace(memory, machineNs);
    takePictures(machineNs);
    if (video_) showVideoProgress();
  } else if (traits_.showing == Showing::GLIMPSES) {
    // Nothing is copied until the front end waits: only the last retrace before it counts.
    glimpse_ = &memory;
    glimpseNs_ = machineNs;
  }
}

bool HostCore::wantsCompleteFrames() {
  return pictures_;
}

void HostCore::frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) {
  if (video_) video_->framesBefore(machineNs, steady_, videoPicture());
  steady_.frameComplete(memory, machineNs);
  takePictures(machineNs);
}

FinishedPicture& HostCore::videoPicture() {
  const bool shared =
      traits_.showing != Showing::PICTURES || traits_.pictureMode == PictureMode::STEADY;
  return shared ? shown_ : videoPicture_;
}

void HostCore::takePictures(uint64_t machineNs) {
  const bool shows = traits_.showing != Showing::NOTHING;
  shown_.take(steady_.picture(machineNs, shows ? traits_.pictureMode : PictureMode::STEADY));
  // A picture taken from the frames stays theirs: the video's is taken again with every change.
  if (video_ && &videoPicture() != &shown_) {
    videoPicture_.take(steady_.picture(machineNs, PictureMode::STEADY));
  }
  if (shows && shown_.memory() && shown_.stamp() != toldStamp_) {
    toldStamp_ = shown_.stamp();
    frontEnd_.show(shown_);
  }
}

void HostCore::takeGlimpse() {
  if (!glimpse_) return;
  steady_.retrace(*glimpse_, glimpseNs_);
  glimpse_ = nullptr;
  takePictures(glimpseNs_);
}

// A headless video of a long run takes a while: a line on standard error, when that is a
// terminal, says how far it has come, twice a second.
void HostCore::showVideoProgress() {
  constexpr uint64_t EVERY_NS = NS_PER_SECOND / 2;
  if (!showProgress_) return;
  const uint64_t nowNs = monotonicNs();
  if (progressShownAtNs_ == 0) progressShownAtNs_ = nowNs;  // a short run shows nothing
  if (nowNs < progressShownAtNs_ + EVERY_NS) return;
  progressShownAtNs_ = nowNs;
  const auto tenths = [](uint64_t ns) {
    return formatMachineSeconds(ns / 100'000'000 * 100'000'000);
  };
  const uint64_t doneNs = video_->writtenNs();
  std::string line = "\rzept: video " + tenths(doneNs);
  if (videoLengthNs_ != 0) {
    line += " s of " + tenths(videoLengthNs_) + " s (" +
            std::to_string(std::min<uint64_t>(100, doneNs * 100 / videoLengthNs_)) + " %)";
  } else {
    line += " s";
  }
  std::cerr << line << "\x1b[K" << std::flush;
  progressLine_ = true;
}

bool HostCore::ending(uint64_t machineNs) {
  return personEnded_ || StopSignals::raised() || machineNs >= endNs_;
}

// A front end's key events on their way to the console through a repeater, at a pump's time.
class HostCore::Repeat : public console::KeySink {
 public:
  Repeat(KeyRepeater& repeater, uint64_t nowNs, console::KeySink& keys)
      : repeater_(repeater), nowNs_(nowNs), keys_(keys) {}
  void keyEvent(const console::KeyEvent& event) override {
    repeater_.keyEvent(event, nowNs_, keys_);
  }

 private:
  KeyRepeater& repeater_;
  uint64_t nowNs_;
  console::KeySink& keys_;
};

void HostCore::deliverLiveKeys(uint64_t machineNs, console::KeySink& deliver) {
  // The repeats due come first: they were due before the keys that this pump brought.
  keyRepeater_.deliverDue(machineNs, deliver);
  padRepeater_.deliverDue(machineNs, deliver);
  Repeat keyboard(keyRepeater_, machineNs, deliver);
  for (const console::KeyEvent& event : live_->held) binder_.keyEvent(event, keyboard);
  Repeat pad(padRepeater_, machineNs, deliver);
  for (const console::KeyEvent& event : livePad_->held) pad.keyEvent(event);
}

void HostCore::setStatus(const RunStatus& status) {
  if (status == status_) return;
  status_ = status;
  frontEnd_.statusChanged(status_);
}

void HostCore::pauseChanged(bool paused) {
  RunStatus status = status_;
  status.paused = paused;
  setStatus(status);
}

bool HostCore::pump(uint64_t machineNs, console::KeySink& keys,
                    const console::DisplayMemory& memory) {
  if (ended_) return false;
  if (!frontEnd_.collectKeys(*live_, *livePad_)) personEnded_ = true;
  Deliver deliver(keys, recorder_.get(), machineNs);
  bool goOn = !ending(machineNs);
  if (replayer_) {
    // a replay plays the recorded keys only
    if (!goOn) {
      replayer_->endedElsewhere();
    } else {
      goOn = replayer_->pump(machineNs, deliver);
    }
    RunStatus status = status_;
    status.replayNs = machineNs / NS_PER_SECOND * NS_PER_SECOND;
    setStatus(status);
  } else {
    deliverLiveKeys(machineNs, deliver);
    keys_.deliverDue(machineNs, deliver);
  }
  live_->held.clear();
  livePad_->held.clear();
  std::vector<std::string> failed;
  shots_.takeDue(machineNs, memory, failed);
  for (const std::string& failure : failed) outputLost(failure);
  if (!goOn) {
    ended_ = true;
    if (recorder_) recorder_->end(machineNs);
  }
  if (recorder_) recorder_->flush();
  return goOn;
}

// --- Sound ---------------------------------------------------------------------------------

void HostCore::attachSound(console::SoundTicker& ticker) {
  // The player is attached as the console starts, at machine time 0: its first tick is due
  // then, not at whichever deadline comes first on this front end.
  speaker_.attach(ticker);
  soundTo(0);
}

void HostCore::detachSound() {
  speaker_.detach();
}

// --- Streams and printer ---------------------------------------------------------------------

bool HostCore::inputIsConsole() {
  return replayer_ ? replayer_->header().inputIsConsole : streams_.inputIsConsole();
}

bool HostCore::outputIsConsole() {
  return replayer_ ? replayer_->header().outputIsConsole : streams_.outputIsConsole();
}

int HostCore::readInputByte() {
  const uint64_t nowNs = machine_ ? machine_->nowNs() : 0;
  if (replayer_) return replayer_->inputByte(nowNs).value_or(-1);
  // The wait keeps the front end alive; a stop signal or the person's end gives it up, as the
  // end of the input would.
  const int byte = streams_.readInputByte([this, nowNs] {
    if (!frontEnd_.collectKeys(*live_, *livePad_)) personEnded_ = true;
    if (personEnded_ || StopSignals::raised()) return false;
    if (!wait(frontEnd_.wallNs(), nowNs)) personEnded_ = true;
    return !personEnded_;
  });
  if (recorder_) recorder_->input(nowNs, byte);
  return byte;
}

void HostCore::writeOutput(std::string_view text) {
  std::string error;
  if (!streams_.writeOutput(text, error)) outputLost(error);
}

void HostCore::writePrinter(std::string_view text) {
  std::string error;
  if (!streams_.writePrinter(text, error)) {
    outputLost(error);
    streams_.closePrinter(error);  // nothing more goes to a file that lost some
  }
}

// --- The end -----------------------------------------------------------------------------------

RunEnd HostCore::finish(int consoleStatus) {
  RunEnd end;
  end.status = consoleStatus;
  end.stopSignal = StopSignals::signal();
  if (machine_) {
    end.endNs = machine_->nowNs();
    end.summary.frames = machine_->retraceCount();
  }
  if (memory_) {
    Fnv1a64 picture;
    picture.add(textDump(*memory_));
    end.summary.pictureHash = picture.value();
  }
  soundTo(end.endNs);
  speaker_.finish();
  end.summary.soundHash = speaker_.soundHash();

  std::string error;
  for (const ScriptAction& shot : shots_.remaining()) {
    outputLost("shot " + shot.argument + " (line " + std::to_string(shot.line) +
               ") was not taken: its time " + formatMachineSeconds(shot.timeNs) +
               " s is after the end of the run at " + formatMachineSeconds(end.endNs) + " s");
  }
  if (video_) {
    if (progressLine_) std::cerr << "\r\x1b[K" << std::flush;
    if (!video_->finish(end.endNs, steady_, videoPicture(), error)) outputLost(error);
    video_.reset();
  }
  if (wav_) {
    if (!samples_.empty()) wav_->write(samples_.data(), samples_.size());
    samples_.clear();
    if (!wav_->close(error)) outputLost(error);
    wav_.reset();
  }
  if (!streams_.closePrinter(error)) outputLost(error);
  if (recorder_ && !recorder_->finish(end.summary, end.endNs, error)) outputLost(error);
  if (replayer_ && !replayer_->finish(end.summary, end.endNs, error)) {
    std::cerr << "zept: " << error << "\n";
    end.status = EXIT_FAILED;
  }
  if (const std::string failure = frontEnd_.failure(); !failure.empty()) {
    std::cerr << "zept: " << failure << "\n";
    end.status = EXIT_FAILED;
  }
  end.lostOutput = lost_;
  if (!lost_.empty()) end.status = EXIT_FAILED;
  return end;
}

std::string figuresLine(const RunEnd& end, double wallSeconds) {
  const double machineSeconds = double(end.endNs) / 1e9;
  char text[256];
  std::snprintf(
      text, sizeof text, "frames %llu machine %.3f s wall %.3f s ratio %.1f picture %s sound %s\n",
      static_cast<unsigned long long>(end.summary.frames), machineSeconds, wallSeconds,
      wallSeconds > 0 ? machineSeconds / wallSeconds : 0.0,
      formatHash(end.summary.pictureHash).c_str(), formatHash(end.summary.soundHash).c_str());
  return text;
}

RunEnd runProgram(RunPlan plan, FrontEnd& frontEnd, console::Routine startUp) {
  const bool timedemo = plan.options.timedemo();
  const int speedPercent = plan.options.speedPercent;
  StandardStreams streams(plan.inputUsedUp ? -1 : STDIN_FILENO);
  HostCore core(std::move(plan), frontEnd, streams);
  std::string error;
  if (!core.open(error)) {
    std::cerr << "zept: " << error << "\n";
    RunEnd failed;
    failed.status = EXIT_FAILED;
    return failed;
  }
  const auto wallStart = std::chrono::steady_clock::now();
  console::Console console(core, console::ConsoleOptions{speedPercent});
  core.watch(console.machine, console.memory);
  RunEnd end = core.finish(console.run(startUp));
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (timedemo) {
    if (end.stopSignal != 0) {
      std::cerr << "zept: the timedemo was stopped by " << signalName(end.stopSignal) << " after "
                << formatMachineSeconds(end.endNs)
                << " s of machine time; a partial run has no figures\n";
      end.status = EXIT_FAILED;
    } else {
      const std::string line = figuresLine(end, wallSeconds);
      if (!streams.writeOutput(line, error)) {
        std::cerr << "zept: output lost: " << error << "\n";
        end.status = EXIT_FAILED;
      }
    }
  }
  return end;
}

}  // namespace zept::host
