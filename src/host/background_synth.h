// The speaker's synthesis on a thread of its own, for runs in which nobody listens (headless,
// a timedemo): the game's thread hands over the tone generator's frequency after every sound
// tick, in batches; the worker makes the samples, counts them into the sound hash and writes
// them to the WAV file. The samples and the hash are exactly those of synthesis on the game's
// thread; the game's thread is spared the synthesiser's work. Batches are the only state the
// two threads share, under one lock; the game's thread waits when the worker is far behind,
// so memory stays bounded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host/fnv1a.h"
#include "host/options.h"
#include "host/synth.h"

namespace zept::host {

class WavWriter;

class BackgroundSynth {
 public:
  // wav: where the samples go besides the hash, or nullptr; used by the worker only, until
  // finish() returns.
  BackgroundSynth(SpeakerResponse response, WavWriter* wav);
  ~BackgroundSynth();
  BackgroundSynth(const BackgroundSynth&) = delete;
  BackgroundSynth& operator=(const BackgroundSynth&) = delete;

  // The frequency the tone generator sounds until the next tick (0: silent).
  void tick(int frequencyHz);
  // Every tick handed over is synthesised and written; the hash of all the samples.
  uint64_t finish();

 private:
  static constexpr size_t BATCH_TICKS = 4096;  // about 7 s of machine time
  static constexpr size_t MAX_WAITING = 8;

  void handOver();
  void run();

  std::vector<int> filling_;  // the game's thread's batch
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::vector<int>> waiting_;
  bool closing_ = false;
  bool finished_ = false;
  Synth synth_;  // the worker's, as are the rest
  Fnv1a64 hash_;
  WavWriter* wav_;
  std::thread worker_;  // last: it starts once the rest is in place
};

}  // namespace zept::host
