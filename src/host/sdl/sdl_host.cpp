#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>
#include <vector>

#include "console/display_memory.h"
#include "console/machine.h"
#include "host/desktop_screenshot.h"
#include "host/headless/wav_writer.h"
#include "host/machine_time_speaker.h"
#include "host/screenshot.h"
#include "host/script.h"
#include "host/sdl/audio_device.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/pacer.h"
#include "host/sdl/presenter.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/scaling.h"
#include "host/sdl/stop_signals.h"
#include "host/standard_streams.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;
using sdl::Size;

constexpr const char* WINDOW_TITLE = "zept";
// A .png shot shows the last picture presented: a copy is kept from this long before it.
constexpr uint64_t PICTURE_KEEP_NS = 2 * NS_PER_SECOND / console::RETRACE_HZ;
// Recorded sound goes to the WAV file about this often.
constexpr uint64_t RECORDING_FLUSH_NS = 250'000'000;
// A blocked read of redirected input looks at the window and the signals this often.
constexpr int INPUT_POLL_MS = 50;

uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * NS_PER_SECOND + static_cast<uint64_t>(ts.tv_nsec);
}

class SdlHost : public WindowHost {
 public:
  explicit SdlHost(const Options& options)
      : options_(options), audio_(options.speaker, options.mute) {
    // A recording or a replay needs the player to tick from machine time, on this thread.
    if (!options.recordPath.empty() || !options.replayPath.empty()) {
      speaker_ = std::make_unique<MachineTimeSpeaker>(options.speaker, true);
    }
  }
  ~SdlHost() override;

  bool open(std::string& error);
  uint64_t soundHash() const override { return speaker_ ? speaker_->soundHash() : 0; }
  bool finish(std::string& error) override;

  console::TimeOfDay timeOfDay(uint64_t machineNs) override;
  uint64_t advance(uint64_t machineNs) override;
  void present(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override;
  void attachSound(console::SoundTicker& ticker) override;
  void detachSound() override;
  bool inputIsConsole() override { return streams_.inputIsConsole(); }
  bool outputIsConsole() override { return streams_.outputIsConsole(); }
  int readInputByte() override;
  void writeOutput(std::string_view text) override { streams_.writeOutput(text); }
  void writePrinter(std::string_view text) override { printer_.write(text); }

 private:
  bool ending() const { return closed_ || sdl::StopSignals::raised(); }
  void handleEvent(const SDL_Event& event, console::KeySink* keys);
  void handleKey(const SDL_Event& event, console::KeySink* keys);
  void toggleFullscreen();
  void saveScreenshot();
  void updateLayoutInfo();
  void takeShot(const ScriptAction& shot, const console::DisplayMemory& memory);

  Options options_;
  sdl::StopSignals signals_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  sdl::Presenter presenter_;
  sdl::KeyTranslator keys_;
  sdl::Pacer pacer_;
  sdl::AudioDevice audio_;
  StandardStreams streams_;
  Printer printer_;
  ScriptPlayer script_;
  std::unique_ptr<WavWriter> wav_;
  std::vector<std::string> failures_;  // output that could not be written
  uint64_t nextFlushNs_ = 0;
  std::unique_ptr<MachineTimeSpeaker> speaker_;  // sound from machine time, when wanted
  std::vector<int16_t> samples_;                 // made by speaker_, not yet handed on
  bool closed_ = false;                          // the window was closed
  console::KeySink* keySink_ = nullptr;          // the console's key interceptor, once pumped

  // The picture as last rendered, and what it was rendered from.
  std::vector<uint32_t> rgba_;
  Size pictureSize_;
  bool havePicture_ = false;
  uint64_t pictureGeneration_ = 0;
  bool pictureGraphics_ = false;
  bool pictureBlink_ = true;

  std::unique_ptr<console::DisplayMemory> presented_;  // kept shortly before a .png shot
};

bool SdlHost::open(std::string& error) {
  if (!options_.printerPath.empty() && !printer_.open(options_.printerPath, error)) return false;
  if (!options_.scriptPath.empty()) {
    ScriptParse loaded = loadScript(options_.scriptPath);
    if (!loaded.error.empty()) {
      error = loaded.error;
      return false;
    }
    script_ = ScriptPlayer(std::move(loaded.script));
  }
  if (!options_.wavPath.empty()) {
    wav_ = std::make_unique<WavWriter>();
    if (!wav_->open(options_.wavPath, sdl::AudioDevice::SAMPLE_RATE_HZ, error)) return false;
    if (!speaker_) {
      audio_.setRecorder(
          [this](const int16_t* samples, size_t count) { wav_->write(samples, count); });
    }
  }

  // The host takes the stop signals itself (StopSignals), so that they end the program
  // through the console's end sequence.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  int started;
  {
    sdl::QuietStandardError quiet;
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (started != 0) {
    error = std::string("cannot open a window: no display (") + SDL_GetError() + ")";
    return false;
  }
  videoStarted_ = true;
  // SDL falls back on drivers that draw into memory when there is no display; they count
  // only when asked for by name (SDL_VIDEODRIVER).
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      (asked == nullptr || driver != asked)) {
    error = "cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY names none)";
    return false;
  }

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = sdl::initialWindowSize(options_.scale, Size{usable.w, usable.h});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, flags);
  if (!window_) {
    error = std::string("no display: cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  if (!presenter_.open(window_, error)) return false;
  updateLayoutInfo();
  SDL_StartTextInput();
  return true;
}

SdlHost::~SdlHost() {
  std::string error;
  if (!finish(error)) std::cerr << "zept: output lost: " << error << "\n";
  presenter_.close();
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_Quit();
}

console::TimeOfDay SdlHost::timeOfDay(uint64_t) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  console::TimeOfDay t;
  t.hours = local.tm_hour;
  t.minutes = local.tm_min;
  t.seconds = local.tm_sec < 60 ? local.tm_sec : 59;  // a leap second
  t.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return t;
}

uint64_t SdlHost::advance(uint64_t machineNs) {
  const uint64_t wakeNs = pacer_.sleepUntil(machineNs, monotonicNs());
  if (wakeNs != 0) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(wakeNs / NS_PER_SECOND);
    ts.tv_nsec = static_cast<long>(wakeNs % NS_PER_SECOND);
    // A signal cuts the sleep short; the next poll then ends the program.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR &&
           !sdl::StopSignals::raised()) {
    }
  }
  uint64_t deadline = sdl::Pacer::nextDeadline(machineNs);
  if (speaker_) {
    // Every sound tick is a deadline of its own, so each one runs at the same point of the
    // game as in the headless host.
    deadline = std::min(deadline, speaker_->advance(machineNs, samples_));
    if (!samples_.empty()) {
      audio_.push(samples_.data(), samples_.size());
      if (wav_) wav_->write(samples_.data(), samples_.size());
      samples_.clear();
    }
  } else if (wav_ && machineNs >= nextFlushNs_) {
    audio_.flushRecording();
    nextFlushNs_ = machineNs + RECORDING_FLUSH_NS;
  }
  // A script's action comes at the first poll at or after its time.
  if (const uint64_t action = script_.nextActionNs(); action > machineNs) {
    deadline = std::min(deadline, action);
  }
  return deadline;
}

void SdlHost::present(const console::DisplayMemory& memory, uint64_t machineNs) {
  // Blinking only shows in the text mode; a picture whose memory and blink phase are as last
  // time is not rendered or uploaded again.
  const bool changed = !havePicture_ || memory.generation != pictureGeneration_ ||
                       memory.graphics != pictureGraphics_ ||
                       (!memory.graphics && memory.blinkVisible != pictureBlink_);
  if (changed) {
    int width = 0, height = 0;
    renderPicture(memory, rgba_, width, height);
    pictureSize_ = Size{width, height};
    havePicture_ = true;
    pictureGeneration_ = memory.generation;
    pictureGraphics_ = memory.graphics;
    pictureBlink_ = memory.blinkVisible;
  }
  presenter_.show(rgba_.data(), pictureSize_, changed);

  const uint64_t shotNs = script_.nextPngShotNs();
  if (shotNs != std::numeric_limits<uint64_t>::max() && machineNs + PICTURE_KEEP_NS >= shotNs) {
    if (!presented_) presented_ = std::make_unique<console::DisplayMemory>();
    *presented_ = memory;
  }
}

bool SdlHost::pump(uint64_t machineNs, console::KeySink& keys,
                   const console::DisplayMemory& memory) {
  keySink_ = &keys;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event, &keys);
  script_.runDue(machineNs, keys, [&](const ScriptAction& shot) { takeShot(shot, memory); });
  if (havePicture_) presenter_.show(rgba_.data(), pictureSize_, false);  // after an expose
  return !ending();
}

void SdlHost::handleEvent(const SDL_Event& event, console::KeySink* keys) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (keys) {
            for (const console::KeyEvent& release : keys_.releaseAll(SDL_GetModState())) {
              keys->keyEvent(release);
            }
          }
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          presenter_.invalidate();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event, keys);
      break;
    case SDL_KEYMAPCHANGED:
      updateLayoutInfo();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_.texturesLost();
      break;
    default:
      break;
  }
}

void SdlHost::handleKey(const SDL_Event& event, console::KeySink* keys) {
  sdl::KeyInput input;
  input.scancode = event.key.keysym.scancode;
  input.pressed = event.type == SDL_KEYDOWN;
  input.repeat = event.key.repeat != 0;
  input.layoutKey = SDL_GetKeyFromScancode(input.scancode);
  input.sdlMod = event.key.keysym.mod;
  if (input.pressed) {
    // The text the layout types with a press comes as the event right after it.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT) {
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
      input.text = sdl::firstCodePoint(next.text.text);
    }
  }
  sdl::Translation translation = keys_.translate(input);
  if (translation.toggleFullscreen) toggleFullscreen();
  if (translation.saveScreenshot) saveScreenshot();
  if (translation.event && keys) keys->keyEvent(*translation.event);
}

void SdlHost::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
  }
  presenter_.invalidate();
}

void SdlHost::saveScreenshot() {
  if (!havePicture_) {
    std::cerr << "zept: no screenshot: nothing has been shown yet\n";
    return;
  }
  const std::string folder = picturesFolder([](const char* name) { return std::getenv(name); });
  if (folder.empty()) {
    std::cerr << "zept: no screenshot: no pictures folder, and HOME names no folder\n";
    return;
  }
  std::vector<uint32_t> corrected;
  int width = 0, height = 0;
  correctTo4x3(rgba_, pictureSize_.width, pictureSize_.height, corrected, width, height);
  std::string error;
  const std::string path =
      saveScreenshotPng(folder, std::time(nullptr), corrected, width, height, error);
  if (path.empty()) {
    std::cerr << "zept: " << error << "\n";
  } else {
    std::cerr << "zept: screenshot saved as " << path << "\n";
  }
}

void SdlHost::updateLayoutInfo() {
  // Layouts with a third level (AltGr) put the mode switch on the right Alt key.
  keys_.setRightAltIsAltGr(SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE);
}

void SdlHost::takeShot(const ScriptAction& shot, const console::DisplayMemory& memory) {
  const console::DisplayMemory& picture = presented_ ? *presented_ : memory;
  std::string error;
  if (!writeScreenshot(shot.argument, picture, memory, error)) {
    std::cerr << "zept: " << error << "\n";
    failures_.push_back(error);
  }
}

bool SdlHost::finish(std::string& error) {
  audio_.stop();
  if (wav_) {
    audio_.flushRecording();
    std::string wavError;
    if (!wav_->close(wavError)) failures_.push_back(wavError);
    wav_.reset();
  }
  if (failures_.empty()) return true;
  error = failures_.front();
  if (failures_.size() > 1) error += " (and " + std::to_string(failures_.size() - 1) + " more)";
  failures_.clear();
  return false;
}

void SdlHost::attachSound(console::SoundTicker& ticker) {
  std::string silent;
  if (speaker_) {
    speaker_->attach(ticker);
    silent = audio_.startPush();
  } else {
    silent = audio_.start(ticker);
  }
  if (!silent.empty()) std::cerr << silent << "\n";
}

void SdlHost::detachSound() {
  audio_.stop();
  if (speaker_) speaker_->detach();
}

int SdlHost::readInputByte() {
  // Redirected input may keep the program waiting for a long time: meanwhile the window is
  // kept alive, keys still reach the key interceptor, and a closed window or a stop signal
  // ends the wait as the end of the input does.
  while (!streams_.inputBuffered()) {
    pollfd fd{0, POLLIN, 0};
    int ready = ::poll(&fd, 1, INPUT_POLL_MS);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) break;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event, keySink_);
    if (ending()) return -1;
  }
  return streams_.readInputByte();
}

}  // namespace

std::unique_ptr<WindowHost> makeSdlHost(const Options& options, std::string& error) {
  auto host = std::make_unique<SdlHost>(options);
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace zept::host
