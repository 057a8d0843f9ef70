// The real window with a virtual gamepad of SDL's own, for the window tests: zept's window
// front end, host core and game, as `zept` runs them, with the pad driven by commands read
// from a FIFO (named by the first argument; the rest are zept's options). One command a line:
//   attach                        plugs the pad in (it may be plugged in at any time)
//   press BUTTON | release BUTTON SDL's button names: a, b, x, y, back, start, dpleft, ...
//   axis AXIS VALUE               SDL's axis names: leftx, lefty, ...; VALUE -32768..32767
// The commands are carried out at the window's next look at its events, so the pad's events
// reach the window's own event loop as a real pad's do.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/core/host_core.h"
#include "host/core/run_plan.h"
#include "host/sdl/window.h"
#include "host/settings/configuration.h"
#include "support/virtual_pad.h"

namespace {

using namespace zept::host;

class PadDriver final : public FrontEnd {
 public:
  PadDriver(std::unique_ptr<FrontEnd> window, int fifo) : window_(std::move(window)), fifo_(fifo) {}
  ~PadDriver() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
  }

  FrontEndTraits traits() const override { return window_->traits(); }
  uint64_t wallNs() override { return window_->wallNs(); }
  bool waitUntil(uint64_t untilNs, uint64_t machineNs) override {
    return window_->waitUntil(untilNs, machineNs);
  }
  void show(const FinishedPicture& picture) override { window_->show(picture); }
  bool collectKeys(zept::console::KeySink& keys, zept::console::KeySink& padKeys) override {
    readCommands();
    return window_->collectKeys(keys, padKeys);
  }
  void playSamples(const int16_t* samples, size_t count) override {
    window_->playSamples(samples, count);
  }
  void statusChanged(const RunStatus& status) override { window_->statusChanged(status); }
  std::string failure() const override { return window_->failure(); }

 private:
  void readCommands() {
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fifo_, buffer, sizeof buffer)) > 0) pending_.append(buffer, size_t(got));
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      run(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }

  void run(const std::string& line) {
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    words >> command >> name >> value;
    if (command == "attach" && device_ < 0) {
      device_ = zept::test::attachVirtualPad();
      joystick_ = device_ >= 0 ? SDL_JoystickOpen(device_) : nullptr;
      if (!joystick_) std::cerr << "pad_driver: no virtual pad: " << SDL_GetError() << "\n";
    } else if ((command == "press" || command == "release") && joystick_) {
      const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
      SDL_JoystickSetVirtualButton(joystick_, button, command == "press" ? 1 : 0);
    } else if (command == "axis" && joystick_) {
      const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
      SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
    } else {
      std::cerr << "pad_driver: cannot do '" << line << "'\n";
    }
  }

  std::unique_ptr<FrontEnd> window_;
  int fifo_;
  std::string pending_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: pad_driver FIFO [ZEPT OPTIONS]\n";
    return 2;
  }
  const int fifo = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) {
    std::cerr << "pad_driver: cannot open " << argv[1] << "\n";
    return 2;
  }
  ConfiguredOptions parsed = configuredOptions(std::vector<std::string>(argv + 2, argv + argc),
                                               [](const char* name) { return std::getenv(name); });
  if (!parsed.error.empty() || parsed.options.headless()) {
    std::cerr << "pad_driver: " << parsed.error << "\n";
    return 2;
  }
  RunPlan plan;
  std::string error;
  if (!planRun(parsed.options, plan, error)) {
    std::cerr << error << "\n";
    return 2;
  }
  std::unique_ptr<FrontEnd> window = openWindow(plan.options, error);
  if (!window) {
    std::cerr << "pad_driver: " << error << "\n";
    return 1;
  }
  PadDriver driver(std::move(window), fifo);
  return runProgram(std::move(plan), driver, zept::game::startUp).status;
}
