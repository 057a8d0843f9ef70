// What a front end adds to the host core (host_core.h): only what is its own. The core does
// everything that is a matter of machine time and files, the same for every front end (the
// script, timed keys, shots, WAV, video, recordings and replays, printer output, lost output,
// the run's end and its figures), and what every front end that a person uses needs alike: the
// pace (pacer.h, by the front end's policy), the time of day, and the picture a person is shown
// (steady_frames.h, one finished picture: finished_picture.h). A front end gives the person a
// picture, keys and sound, and its wall clock and its way of waiting. The headless front end
// gives nothing at all: every call below has a default that does nothing, so that machine time
// is its only time.
//
// All calls come on the game's thread, from inside the console's machine time: a front end may
// sleep or yield in waitUntil, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "console/key_event.h"
#include "host/core/run_status.h"
#include "host/live/pacer.h"
#include "host/live/wall_clock.h"
#include "host/picture/finished_picture.h"
#include "host/picture/steady_frames.h"

namespace zept::host {

inline constexpr uint64_t NO_DEADLINE = std::numeric_limits<uint64_t>::max();

// What a front end shows of the picture.
enum class Showing : uint8_t {
  NOTHING,   // no picture: nothing is copied or rendered for it
  GLIMPSES,  // display memory as it stands whenever the front end waits, no whole frames
  PICTURES,  // the finished picture whenever its stamp changes
};

// What a front end is. Asked once, at the start (after the front end was opened), and then for
// the picture's mode only, after every wait (a page may switch it while it waits).
struct FrontEndTraits {
  // Machine time kept to this front end's wall clock by the core's pacer; none: machine time
  // runs as fast as it goes, and waitUntil is never called but while redirected input waits.
  std::optional<PacePolicy> pace = std::nullopt;
  // The core synthesises the speaker from machine time and hands the samples over
  // (SYNTH_SAMPLE_RATE_HZ, 16-bit mono) as machine time passes. Where nobody listens, the core
  // makes the samples for the WAV file and the sound hash on a thread of its own.
  bool playsSound = false;
  Showing showing = Showing::NOTHING;
  PictureMode pictureMode = PictureMode::STEADY;
  // The time of day is the local one (localTimeOfDay) unless the run sets a clock; otherwise
  // it is --clock plus machine time.
  bool realClock = false;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  virtual FrontEndTraits traits() const { return {}; }

  // --- Time ---------------------------------------------------------------------------------
  // The front end's monotonic wall clock, in nanoseconds: the pacer's.
  virtual uint64_t wallNs() { return monotonicNs(); }
  // Called at every pace point (machine time stands at machineNs meanwhile), and about every
  // INPUT_IDLE_MS of wall time while redirected input keeps the console waiting: sleeps or
  // yields until the wall clock reaches untilNs (a time that has passed: a wait that only lets
  // others run; 0: no wait is due), and keeps up meanwhile (presents at the display's refresh,
  // draws the terminal). Returns false when the front end cannot go on: the run then ends.
  virtual bool waitUntil(uint64_t untilNs, uint64_t machineNs) {
    (void)untilNs;
    (void)machineNs;
    return true;
  }

  // --- Picture ------------------------------------------------------------------------------
  // The picture to show has a new stamp (traits().showing says when that is told). The picture
  // is the core's, the same object for the whole run: a front end may keep a reference to it and
  // read it whenever it shows.
  virtual void show(const FinishedPicture& picture) { (void)picture; }

  // --- Keys ---------------------------------------------------------------------------------
  // Hands the PC key events the person made since the last call to keys, and those of a
  // gamepad's controls (gamepad_map.h) to padKeys. Returns false when the person ended the
  // program (closed the window, ...): the console then runs its end sequence. Called at the
  // core's pumps, and while the console waits for redirected input. The core maps keys through
  // the key bindings (key_bindings.h) and, when the program makes its own repeats of held keys,
  // drops a press of a key that is held (key_repeat.h): a front end hands over every key event
  // as it comes, the desktop's auto-repeat included. A pad's keys are not bound, and the core
  // repeats a held one itself.
  virtual bool collectKeys(console::KeySink& keys, console::KeySink& padKeys) {
    (void)keys;
    (void)padKeys;
    return true;
  }

  // --- Sound --------------------------------------------------------------------------------
  // Samples to play, when traits().playsSound.
  virtual void playSamples(const int16_t* samples, size_t count) {
    (void)samples;
    (void)count;
  }

  // --- Status -------------------------------------------------------------------------------
  // What the run is doing has changed (called once at the start, then on every change).
  virtual void statusChanged(const RunStatus& status) { (void)status; }

  // --- Failure ------------------------------------------------------------------------------
  // Why the front end could not go on (the display went away), for standard error; "" while
  // all is well. The run then ends through the console's end sequence with exit status 1.
  virtual std::string failure() const { return {}; }
};

// How often FrontEnd::waitUntil is called while redirected input keeps the console waiting.
inline constexpr int INPUT_IDLE_MS = 50;

}  // namespace zept::host
