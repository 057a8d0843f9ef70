// The machine port: what the console needs from the machine it runs on. The console owns this
// interface; a host implements it (a window with the keyboard, an audio device and the wall
// clock, or machine time only with keys from a script, screenshots and WAV files).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/display_memory.h"
#include "console/key_event.h"
#include "console/timebase.h"

namespace zept::console {

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// What a host's sound tick source drives: the console's sound player.
class SoundTicker {
 public:
  virtual ~SoundTicker() = default;
  // One sound tick (PIT_CLOCK_HZ / PIT_CLOCKS_PER_SOUND_TICK). Returns the tone generator's
  // frequency in hertz for the time up to the next tick, 0 when the speaker is silent or off. May
  // run on another thread.
  virtual int soundTick() = 0;
};

class MachinePort {
 public:
  virtual ~MachinePort() = default;

  // The local time of day at the given machine time.
  virtual TimeOfDay timeOfDay(uint64_t machineNs) = 0;

  // Machine time has reached the deadline the host last asked for. The host does what is due
  // by then (it ticks the sound player, and a host that keeps pace with the wall clock sleeps
  // while machine time runs ahead of it) and returns its next deadline, in machine nanoseconds.
  virtual uint64_t advance(uint64_t machineNs) = 0;

  // A vertical retrace: show the picture as display memory holds it now. The memory handed to
  // the port's calls is the console's own, the same object for the whole run.
  virtual void present(const DisplayMemory& memory, uint64_t machineNs) = 0;

  // Whether the host wants frameComplete calls; asked once, at start.
  virtual bool wantsCompleteFrames() { return false; }
  // Display memory holds a whole frame: just before the game's first erase of a frame (a draw
  // in the background colour), or where it reads a key after a frame that erased nothing.
  // Called at most once a frame, and only when display memory may have been written since
  // the last call.
  virtual void frameComplete(const DisplayMemory& memory, uint64_t machineNs) {
    (void)memory;
    (void)machineNs;
  }

  // Hand the key events that arrived by now to the sink (the console's key interceptor), and
  // carry out whatever else is due at a poll point (script actions). Returns false when the
  // program should end (window closed, a signal, the machine-time limit).
  virtual bool pump(uint64_t machineNs, KeySink& keys, const DisplayMemory& memory) = 0;

  // The keyboard's Ctrl+NumLock pause began (true) or ended (false): the game is held.
  virtual void pauseChanged(bool paused) { (void)paused; }

  // The console's sound player, driven by the host's tick source from now on.
  virtual void attachSound(SoundTicker& ticker) = 0;
  // The sound player is going away: once this returns the host no longer drives it (an audio
  // thread must not tick a destroyed player).
  virtual void detachSound() {}

  // The standard streams of the process.
  virtual bool inputIsConsole() = 0;
  virtual bool outputIsConsole() = 0;
  // Next byte of redirected standard input, or -1 at its end. Waits.
  virtual int readInputByte() = 0;
  // Plain characters to the redirected standard output.
  virtual void writeOutput(std::string_view text) = 0;
  // Characters echoed to the printer (Ctrl+PrtSc).
  virtual void writePrinter(std::string_view text) = 0;
};

}  // namespace zept::console
