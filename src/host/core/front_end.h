// What a front end adds to the host core (host_core.h): only what is its own. The core does
// everything that is a matter of machine time and files, the same for every front end (the
// script, timed keys, shots, WAV, recordings and replays, printer output, lost output, the run's
// end and its figures); a front end gives the person a picture, keys, sound and the pace of the
// wall clock. The headless front end gives nothing at all: every call below has a default that
// does nothing, so that machine time is its only time.
//
// All calls come on the game's thread, from inside the console's machine time: a front end may
// sleep or yield in keepPace and idle, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "console/display_memory.h"
#include "console/key_event.h"
#include "console/machine_port.h"
#include "host/core/run_status.h"

namespace zept::host {

inline constexpr uint64_t NO_DEADLINE = std::numeric_limits<uint64_t>::max();

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // --- Time ---------------------------------------------------------------------------------
  // Machine time has reached machineNs, a deadline the core or this front end asked for. A
  // front end that shows the game to a person keeps machine time locked to the wall clock
  // here: it sleeps (or yields) while machine time runs ahead. Returns its own next deadline,
  // NO_DEADLINE for none; the core is advanced at the earliest of its own and this one.
  virtual uint64_t keepPace(uint64_t machineNs) {
    (void)machineNs;
    return NO_DEADLINE;
  }
  // The local time of day now, for a front end with a real clock; nullopt leaves the clock to
  // the core (--clock plus machine time).
  virtual std::optional<console::TimeOfDay> wallClock() { return std::nullopt; }

  // --- Picture ------------------------------------------------------------------------------
  // A vertical retrace of machine time (70 a second): display memory as the beam sees it now.
  virtual void retrace(const console::DisplayMemory& memory, uint64_t machineNs) {
    (void)memory;
    (void)machineNs;
  }
  // True when the front end wants frameComplete calls (steady frames). Asked once, at start.
  virtual bool wantsCompleteFrames() const { return false; }
  // Display memory holds a whole frame, nothing half drawn (machine_port.h says when). Called
  // only when wantsCompleteFrames() said so, and only when display memory was written since
  // the previous call. steady_frames.h picks what to show from these and the retraces.
  virtual void frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) {
    (void)memory;
    (void)machineNs;
  }

  // --- Keys ---------------------------------------------------------------------------------
  // Hands the PC key events the person made since the last call to keys. Returns false when
  // the person ended the program (closed the window, ...): the console then runs its end
  // sequence. Called at the core's pumps, and while the console waits for redirected input.
  // The core maps them through the key bindings (key_bindings.h) and, when the program makes
  // its own repeats of held keys, drops a press of a key that is held (key_repeat.h): a front
  // end hands over every key event as it comes, the desktop's auto-repeat included.
  virtual bool collectKeys(console::KeySink& keys) {
    (void)keys;
    return true;
  }
  // Hands the PC key events of a gamepad's controls (gamepad_map.h) since the last call to
  // keys. They are not bound, and the core repeats a held one itself. Called at the core's
  // pumps, right after collectKeys.
  virtual void collectPadKeys(console::KeySink& keys) { (void)keys; }

  // --- Sound --------------------------------------------------------------------------------
  // True when the front end plays the speaker's sound to a person (an audio device, not
  // muted). The core then synthesises the speaker from machine time and hands the samples
  // over (SYNTH_SAMPLE_RATE_HZ, 16-bit mono) as machine time passes. Asked once, at start.
  // Where nobody listens, the core makes the samples for the WAV file and the sound hash on a
  // thread of its own.
  virtual bool playsSound() const { return false; }
  virtual void playSamples(const int16_t* samples, size_t count) {
    (void)samples;
    (void)count;
  }
  // The sound player's tick that just ran (PIT_CLOCK_HZ / PIT_CLOCKS_PER_SOUND_TICK of them a
  // second of machine time) left the tone generator at frequencyHz (0: silent). For front ends
  // that show or check the speaker.
  virtual void speakerTicked(int frequencyHz) { (void)frequencyHz; }

  // --- Failure ------------------------------------------------------------------------------
  // Why the front end could not go on (the display went away), for standard error; "" while
  // all is well. The run then ends through the console's end sequence with exit status 1.
  virtual std::string failure() const { return {}; }

  // --- Status -------------------------------------------------------------------------------
  // What the run is doing has changed (called once at the start, then on every change).
  virtual void statusChanged(const RunStatus& status) { (void)status; }

  // --- Waiting ------------------------------------------------------------------------------
  // The console waits for a byte of redirected standard input that has not come: called about
  // every INPUT_IDLE_MS of wall time while it waits, so that the front end stays alive.
  // Returns false to give the wait up (the program is ending).
  virtual bool idle() { return true; }
};

// How often FrontEnd::idle is called while redirected input keeps the console waiting.
inline constexpr int INPUT_IDLE_MS = 50;

}  // namespace zept::host
