// The speaker's synthesis in a browser page: a web worker (page/synth_worker.js) runs the
// synthesiser's own code (synth_worker.cpp, built as a module of its own), so that a timedemo's
// game thread, the page's only one, is spared it. Batches of frequencies go to the worker as
// messages; at the end the run waits for the worker's hash through an import the page makes
// suspending. Where the page has no worker, the samples are made on the game's thread.
#include <emscripten.h>

#include "host/sound/background_synth.h"

namespace zept::host {

// The page's side: page/page.js.
extern "C" void zept_synth_finish();  // suspending: waits for the worker's hash
EM_JS(int, zeptSynthAvailable, (), { return Module.zeptSynth ? 1 : 0; });
EM_JS(void, zeptSynthStart, (int raw), { Module.zeptSynth.start(raw); });
EM_JS(void, zeptSynthTicks, (const int* ticks, size_t count),
      { Module.zeptSynth.ticks(HEAP32.slice(ticks >> 2, (ticks >> 2) + count)); });
EM_JS(uint32_t, zeptSynthHashHigh, (), { return Module.zeptSynth.hash[0]; });
EM_JS(uint32_t, zeptSynthHashLow, (), { return Module.zeptSynth.hash[1]; });

struct BackgroundSynth::Worker {};

bool BackgroundSynth::available() {
  return zeptSynthAvailable() != 0;
}

BackgroundSynth::BackgroundSynth(SpeakerResponse response, WavWriter*)
    : worker_(std::make_unique<Worker>()) {
  zeptSynthStart(response == SpeakerResponse::RAW ? 1 : 0);
  filling_.reserve(BATCH_TICKS);
}

BackgroundSynth::~BackgroundSynth() {
  finish();
}

void BackgroundSynth::handOver() {
  zeptSynthTicks(filling_.data(), filling_.size());
  filling_.clear();
}

uint64_t BackgroundSynth::finish() {
  if (!finished_) {
    finished_ = true;
    if (!filling_.empty()) handOver();
    zept_synth_finish();
    hash_ = uint64_t{zeptSynthHashHigh()} << 32 | zeptSynthHashLow();
  }
  return hash_;
}

}  // namespace zept::host
