// The speaker ticked from machine time, on the game's thread: each sound tick of the console's
// player runs when machine time reaches the tick's boundary, so what the player does depends
// on machine time alone, on every front end. The samples of each tick can be synthesised as it
// goes, and are then counted into an FNV-1a 64 hash (16-bit little-endian samples), the
// recordings' sound check.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/machine_port.h"
#include "host/core/fnv1a.h"
#include "host/sound/background_synth.h"
#include "host/sound/synth.h"

namespace zept::host {

class MachineTimeSpeaker {
 public:
  explicit MachineTimeSpeaker(SpeakerResponse response);

  // From now on samples are synthesised (and hashed), and advance() hands them over; before
  // the first tick only.
  void synthesize() { synthesize_ = true; }
  // From now on samples are synthesised on a thread of their own, into the WAV file (when
  // given) and the hash only: advance() hands none over. Before the first tick only.
  void synthesizeInBackground(WavWriter* wav);

  void attach(console::SoundTicker& ticker) { ticker_ = &ticker; }
  void detach() { ticker_ = nullptr; }

  // Runs every sound tick whose time is at or before machineNs; their samples (when
  // synthesised) are appended to out. Returns the machine time of the next tick after
  // machineNs: the host's next deadline for sound.
  uint64_t advance(uint64_t machineNs, std::vector<int16_t>& out);

  // Every sample made is made and written (in the background, the worker is done).
  void finish();
  // FNV-1a 64 of every sample so far; after finish() when synthesising in the background.
  uint64_t soundHash() const { return hash_.value(); }

 private:
  Synth synth_;
  bool synthesize_ = false;
  console::SoundTicker* ticker_ = nullptr;
  uint64_t nextTick_ = 0;  // index of the next sound tick to run
  Fnv1a64 hash_;
  std::unique_ptr<BackgroundSynth> background_;
};

}  // namespace zept::host
