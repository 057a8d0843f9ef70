// The host core: the one implementation of the console's machine port, the same for every
// front end. It does everything that is a matter of machine time and files:
// - key events at their machine times (timed_keys.h): the script's, a replay's, a test's;
//   the front end's live keys at the pump they arrive by;
// - the script's shots, with the picture kept for .png shots;
// - the speaker, ticked from machine time on the game's thread: samples synthesised when
//   anything wants them (the front end's audio, --wav, a recording's or a replay's hash), the
//   WAV file, the sound hash;
// - recordings (--record) and replays (--replay, --timedemo);
// - the time of day (the local one for a front end with a real clock, or --clock plus
//   machine time);
// - the pace: machine time kept to the front end's wall clock by its policy (pacer.h);
// - the picture a person is shown: the one steady frames (steady_frames.h) of the run, fed
//   from the retraces and, when anybody shows a picture (a front end, --video), whole frames;
//   their choice as the one finished picture (finished_picture.h), rendered once per stamp,
//   which the front end is shown and the video reads;
// - the standard streams and the printer;
// - the front end's live keys through the key bindings, and held keys repeated from machine
//   time (key_bindings.h, key_repeat.h);
// - the run's status for the front end to show (paused, recording, the replay's progress);
// - the run's end: the machine-time limit, the stop signals (SIGINT, SIGTERM, SIGHUP), the
//   front end's end; lost output (exit status 1, each reported once, as it is found), and
//   the run's figures and hashes.
// A front end (front_end.h) adds only what is its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/display_memory.h"
#include "console/machine_port.h"
#include "host/core/front_end.h"
#include "host/core/standard_streams.h"
#include "host/core/stop_signals.h"
#include "host/input/key_bindings.h"
#include "host/input/key_repeat.h"
#include "host/input/script.h"
#include "host/input/timed_keys.h"
#include "host/live/pacer.h"
#include "host/picture/finished_picture.h"
#include "host/picture/shots.h"
#include "host/picture/steady_frames.h"
#include "host/picture/video_encoder.h"
#include "host/record/recording.h"
#include "host/settings/options.h"
#include "host/sound/machine_time_speaker.h"

namespace zept::console {
class Machine;
}  // namespace zept::console

namespace zept::host {

// Exit statuses: 0 when the program ran and ended.
inline constexpr int EXIT_FAILED = 1;  // could not start, lost output, a replay that failed
inline constexpr int EXIT_USAGE = 2;   // a bad command line, script or recording

class Recorder;
class Replayer;
class VideoTrack;
class WavWriter;

// Everything a run is made of, checked before anything starts.
struct RunPlan {
  Options options;
  Script script;                             // parsed once
  std::optional<Recording> replay;           // --replay or --timedemo
  std::vector<TimedKey> keys;                // key events at machine times besides the script's
  VideoEncoderMaker videoEncoder = nullptr;  // for --video; none where the build has none
  // The script or the recording was read from standard input, so the console has none: it is
  // the console's keyboard, not redirected input.
  bool inputUsedUp = false;
};

// How a run ended.
struct RunEnd {
  int status = 0;                       // the process's exit status
  RunSummary summary;                   // frames and hashes
  uint64_t endNs = 0;                   // machine time at the end
  int stopSignal = 0;                   // the stop signal that ended it, 0 when none did
  std::vector<std::string> lostOutput;  // what could not be written, as reported
};

class HostCore : public console::MachinePort {
 public:
  // streams: the process's standard streams as the console sees them.
  HostCore(RunPlan plan, FrontEnd& frontEnd, ConsoleStreams& streams);
  ~HostCore() override;
  HostCore(const HostCore&) = delete;
  HostCore& operator=(const HostCore&) = delete;

  // Creates the output files (--wav, --video, --record, --printer) and checks that the
  // script's shots can be written. False with the reason when one cannot; the run does not
  // start then, and leaves every file as it was.
  bool open(std::string& error);

  // The machine and display memory of the console built on this core: for the machine time
  // of input bytes and the end's figures.
  void watch(const console::Machine& machine, const console::DisplayMemory& memory);

  // After the console's run: completes every file, checks a replay against its recording,
  // reports lost output on standard error, and works out the exit status from the console's.
  RunEnd finish(int consoleStatus);

  // console::MachinePort
  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  uint64_t advance(uint64_t machineNs) override;
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool wantsCompleteFrames() override;
  void frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  void pauseChanged(bool paused) override;
  void attachSound(console::SoundTicker& ticker) override;
  void detachSound() override;
  bool inputIsConsole() override;
  bool outputIsConsole() override;
  int readInputByte() override;
  void writeOutput(std::string_view text) override;
  void writePrinter(std::string_view text) override;

 private:
  class LiveKeys;  // the front end's key events, held until the pump that hands them on
  class Deliver;   // the console's key interceptor, with the recording written on the way
  class Repeat;    // a front end's key events through a repeater

  void outputLost(const std::string& what);
  void deliverLiveKeys(uint64_t machineNs, console::KeySink& deliver);
  void setStatus(const RunStatus& status);
  // Runs the sound ticks up to machineNs and hands their samples on; returns the next tick's
  // time.
  uint64_t soundTo(uint64_t machineNs);
  // The pace at machine time machineNs (a deadline); returns the next one.
  uint64_t keepPace(uint64_t machineNs);
  // The front end's wait (0: none due); false when it cannot go on.
  bool wait(uint64_t untilNs, uint64_t machineNs);
  // The finished pictures taken again at machineNs, and the front end shown a new one.
  void takePictures(uint64_t machineNs);
  // A front end that glimpses: the last retrace, when there was one since, as the picture.
  void takeGlimpse();
  FinishedPicture& videoPicture();
  void showVideoProgress();
  bool ending(uint64_t machineNs);

  RunPlan plan_;
  FrontEnd& frontEnd_;
  FrontEndTraits traits_;  // asked once; the picture's mode after every wait
  ConsoleStreams& streams_;
  StopSignals signals_;
  TimedKeys keys_;
  Shots shots_;
  std::unique_ptr<LiveKeys> live_;
  std::unique_ptr<LiveKeys> livePad_;
  KeyBinder binder_;
  KeyRepeater keyRepeater_;  // the keyboard's keys: the program's own repeat, if asked for
  KeyRepeater padRepeater_;  // a gamepad's: always
  RunStatus status_;
  MachineTimeSpeaker speaker_;
  std::vector<int16_t> samples_;  // synthesised, not yet handed on
  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<VideoTrack> video_;
  uint64_t videoLengthNs_ = 0;      // how long the video will be, where that is known
  uint64_t progressShownAtNs_ = 0;  // wall time of the last progress line, 0: none shown
  std::optional<Pacer> pacer_;      // for a front end with a pace policy
  uint64_t nextClockNs_ = 0;        // unpaced: the pacer is not asked before then
  // The picture: nothing of it is copied or rendered where nobody shows one.
  bool pictures_ = false;  // whole frames and every retrace go into steady_
  SteadyFrames steady_;
  FinishedPicture shown_;         // in the front end's mode; also the video's where that is STEADY
  FinishedPicture videoPicture_;  // the video's, where the front end shows the retrace picture
  uint64_t toldStamp_ = 0;        // of the picture the front end was last shown
  const console::DisplayMemory* glimpse_ = nullptr;  // the last retrace, not yet taken
  uint64_t glimpseNs_ = 0;
  bool showProgress_ = false;  // a headless video's progress, on a terminal
  bool progressLine_ = false;  // a progress line stands on standard error
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<Replayer> replayer_;
  std::optional<uint64_t> startOfDayNs_;  // the machine-time clock, when it is used
  uint64_t endNs_;
  bool personEnded_ = false;
  bool ended_ = false;  // a pump has said the run ends
  const console::Machine* machine_ = nullptr;
  const console::DisplayMemory* memory_ = nullptr;
  std::vector<std::string> lost_;  // output that could not be written
};

// The --timedemo line: frames, machine and wall seconds, their ratio and the two hashes.
std::string figuresLine(const RunEnd& end, double wallSeconds);

// Runs the program on the front end: a core for the plan, the console on it, the routine
// (the game's start-up) from start to end. Returns how it ended; lost output and a failed
// replay have been reported on standard error.
RunEnd runProgram(RunPlan plan, FrontEnd& frontEnd, console::Routine startUp);

}  // namespace zept::host
