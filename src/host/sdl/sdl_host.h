// The SDL host: the one a player uses. A resizable window titled "zept" shows the picture at
// every retrace of machine time (4:3, letterboxed, sharply scaled); the keyboard's events
// become PC key events; an audio device plays the speaker; machine time is kept locked to the
// wall clock by sleeping whenever it runs ahead. Closing the window, SIGINT, SIGTERM and SIGHUP
// end the program through the console's end sequence. Alt+Enter toggles fullscreen; Ctrl+Alt+S
// saves a screenshot in the pictures folder (desktop_screenshot.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/machine_port.h"
#include "host/options.h"

namespace zept::host {

class WindowHost : public console::MachinePort {
 public:
  // FNV-1a 64 of every sample played so far while the sound player ticks from machine time
  // (recording or replaying; see MachineTimeSpeaker), else 0.
  virtual uint64_t soundHash() const = 0;
  // After the run: finishes the WAV file. False, with the first failure in error, when output
  // was lost (a screenshot or the WAV file that could not be written).
  virtual bool finish(std::string& error) = 0;
};

// The host for the given options, or nullptr with the reason in error (no display, an output
// file that cannot be created).
std::unique_ptr<WindowHost> makeSdlHost(const Options& options, std::string& error);

}  // namespace zept::host
