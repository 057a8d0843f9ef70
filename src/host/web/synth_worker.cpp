// The synthesiser as a module of its own, for the page's synthesis worker
// (page/synth_worker.js): frequencies in, the hash of the samples out; the same code as on the
// game's thread, so the same samples and the same hash.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "host/core/fnv1a.h"
#include "host/sound/synth.h"

namespace {

std::unique_ptr<zept::host::Synth> g_synth;
zept::host::Fnv1a64 g_hash;
std::vector<int> g_ticks;
std::vector<int16_t> g_samples;

}  // namespace

extern "C" {

// A new run: raw (1) or the small speaker's response (0).
EMSCRIPTEN_KEEPALIVE void zept_synth_start(int raw) {
  g_synth = std::make_unique<zept::host::Synth>(
      zept::host::SYNTH_SAMPLE_RATE_HZ,
      raw ? zept::host::SpeakerResponse::RAW : zept::host::SpeakerResponse::SMALL_SPEAKER);
  g_hash = zept::host::Fnv1a64();
}

// Where the worker puts the next count frequencies.
EMSCRIPTEN_KEEPALIVE int* zept_synth_buffer(int count) {
  g_ticks.resize(static_cast<size_t>(count));
  return g_ticks.data();
}

// Synthesises the frequencies in the buffer, a sound tick each, into the hash.
EMSCRIPTEN_KEEPALIVE void zept_synth_run() {
  for (int frequencyHz : g_ticks) {
    g_samples.clear();
    g_synth->tick(frequencyHz, g_samples, &g_hash);
  }
}

EMSCRIPTEN_KEEPALIVE uint32_t zept_synth_hash_high() {
  return static_cast<uint32_t>(g_hash.value() >> 32);
}

EMSCRIPTEN_KEEPALIVE uint32_t zept_synth_hash_low() {
  return static_cast<uint32_t>(g_hash.value());
}

}  // extern "C"
