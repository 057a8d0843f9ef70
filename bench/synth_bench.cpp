// The synthesiser's cost: one second of speaker output at 48000 Hz per iteration. The share of
// one core it takes is the time per iteration over one second: "core_percent" (the library
// prints it with an "s" suffix, as it does every inverted rate); the target is under 2 %.
// "realtime" is how many seconds of sound one second of CPU renders.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/sound/synth.h"

namespace {

using zept::host::SpeakerResponse;
using zept::host::Synth;

constexpr int TICKS_PER_SECOND = 583;

// A tune-like plan: notes of 64 ticks with gaps of 9, across the octaves; or one held note.
int planHz(int tick, int heldHz) {
  if (heldHz != 0) return heldHz;
  static const int NOTES[] = {247, 220, 311, 277, 370, 330, 131, 147, 1047, 4186, 7902};
  int note = tick / 73;
  return tick % 73 < 64 ? NOTES[note % 11] : 0;
}

void pushOneSecond(benchmark::State& state, SpeakerResponse response, int heldHz) {
  Synth synth(zept::host::SYNTH_SAMPLE_RATE_HZ, response);
  std::vector<int16_t> samples;
  samples.reserve(zept::host::SYNTH_SAMPLE_RATE_HZ + 100);
  int tick = 0;
  for (auto _ : state) {
    samples.clear();
    for (int k = 0; k < TICKS_PER_SECOND; ++k) synth.tick(planHz(tick++, heldHz), samples);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["core_percent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SynthTune(benchmark::State& state) {
  pushOneSecond(state, SpeakerResponse::SMALL_SPEAKER, 0);
}
void BM_SynthTuneRaw(benchmark::State& state) {
  pushOneSecond(state, SpeakerResponse::RAW, 0);
}
// The most edges per second the game's notes produce: octave 6's B held.
void BM_SynthHeld7902Hz(benchmark::State& state) {
  pushOneSecond(state, SpeakerResponse::SMALL_SPEAKER, 7902);
}
void BM_SynthSilence(benchmark::State& state) {
  pushOneSecond(state, SpeakerResponse::SMALL_SPEAKER, -1);
}

BENCHMARK(BM_SynthTune)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthTuneRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthHeld7902Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthSilence)->Unit(benchmark::kMillisecond);

}  // namespace
