// The speaker's synthesis away from the game's thread, for runs in which nobody listens
// (headless, a timedemo): the game's thread hands over the tone generator's frequency after
// every sound tick, in batches; a worker makes the samples, counts them into the sound hash and
// writes them to the WAV file. The samples and the hash are exactly those of synthesis on the
// game's thread; the game's thread is spared the synthesiser's work.
//
// The worker is a thread of the process (background_synth.cpp: batches are the only state the
// two threads share, under one lock, and the game's thread waits when the worker is far
// behind, so memory stays bounded), or, in a browser page, a web worker running the
// synthesiser's own code (web/background_synth_web.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/sound/synth.h"

namespace zept::host {

class WavWriter;

class BackgroundSynth {
 public:
  // Whether there is a worker to synthesise on here.
  static bool available();

  // wav: where the samples go besides the hash, or nullptr; used by the worker only, until
  // finish() returns.
  BackgroundSynth(SpeakerResponse response, WavWriter* wav);
  ~BackgroundSynth();
  BackgroundSynth(const BackgroundSynth&) = delete;
  BackgroundSynth& operator=(const BackgroundSynth&) = delete;

  // The frequency the tone generator sounds until the next tick (0: silent).
  void tick(int frequencyHz) {
    filling_.push_back(frequencyHz);
    if (filling_.size() == BATCH_TICKS) handOver();
  }
  // Every tick handed over is synthesised and written; the hash of all the samples.
  uint64_t finish();

 private:
  static constexpr size_t BATCH_TICKS = 4096;  // about 7 s of machine time

  struct Worker;
  // Hands filling_ to the worker and starts a new batch.
  void handOver();

  std::vector<int> filling_;  // the game's thread's batch
  std::unique_ptr<Worker> worker_;
  bool finished_ = false;
  uint64_t hash_ = 0;
};

}  // namespace zept::host
