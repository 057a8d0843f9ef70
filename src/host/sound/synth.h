// The speaker's synthesiser, shared by every host: it turns the sound player's frequency, one
// sound tick at a time, into 16-bit mono samples.
//
// The tone generator is modelled as the PC's timer channel 2 in square-wave mode: a tone of f Hz
// uses the divisor floor(1193180 / f), so it sounds at 1193180 / divisor Hz. Every edge of the
// square wave is placed as a band-limited step at its exact sub-sample time, so even the notes
// of octave 6 do not alias. Frequency changes keep the wave's phase, starts and stops are faded
// over 2 ms so they do not click, DC is removed by a one-pole high-pass whose -3 dB point is at
// 5 Hz, and the level peaks at about -12 dBFS. The small-speaker response (high-pass near 120 Hz,
// low-pass near 4.3 kHz) is on by default; SpeakerResponse::RAW gives the plain band-limited wave.
//
// Time is kept in exact integer arithmetic: sound tick k starts at sample
// floor(k * 2048 * rate / 1193180), so no drift builds up however long the run.
//
// It is driven one sound tick at a time, from machine time: `synth.tick(sound.soundTick(),
// samples)`, on the game's thread, or on a worker of its own where nobody listens
// (background_synth.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/machine_port.h"
#include "host/core/fnv1a.h"
#include "host/settings/named_values.h"

namespace zept::host {

// How the speaker sounds: through a small speaker's response (the default) or as the raw wave.
enum class SpeakerResponse { SMALL_SPEAKER, RAW };

// The names --speaker and a recording's header give them.
inline constexpr Named<SpeakerResponse> SPEAKER_RESPONSE_NAMES[] = {
    {"filtered", SpeakerResponse::SMALL_SPEAKER}, {"raw", SpeakerResponse::RAW}};

inline constexpr int SYNTH_SAMPLE_RATE_HZ = 48000;
using console::PIT_CLOCK_HZ;
using console::PIT_CLOCKS_PER_SOUND_TICK;

// The first sample of sound tick k at the given sample rate: floor(k * 2048 * rate / 1193180),
// exact for any run length.
constexpr uint64_t soundTickStartSample(uint64_t tick,
                                        uint64_t sampleRateHz = SYNTH_SAMPLE_RATE_HZ) {
  const uint64_t num = PIT_CLOCKS_PER_SOUND_TICK * sampleRateHz;
  return tick / PIT_CLOCK_HZ * num + tick % PIT_CLOCK_HZ * num / PIT_CLOCK_HZ;
}

class Synth {
 public:
  explicit Synth(int sampleRateHz = SYNTH_SAMPLE_RATE_HZ,
                 SpeakerResponse response = SpeakerResponse::SMALL_SPEAKER);

  SpeakerResponse response() const { return response_; }

  // The samples of the next sound tick, sounding frequencyHz (0: silent), appended to out and,
  // when a hash is given, added to it (as 16-bit little-endian samples) as they are made.
  void tick(int frequencyHz, std::vector<int16_t>& out, Fnv1a64* hash = nullptr);

  // Its building blocks: set the tone generator's frequency (0 or below 19 Hz: silent),
  // and render count samples at it without regard to tick boundaries.
  void setFrequency(int frequencyHz);
  void render(int16_t* out, size_t count, Fnv1a64* hash = nullptr);

  // Silent and at rest: every sample from now on is 0 until the next tone.
  bool quiet() const;

  // Samples by which the output lags the tone generator (the band-limited steps are centred).
  static constexpr int LATENCY_SAMPLES = 16;

 private:
  static constexpr int KERNEL_TAPS = 2 * LATENCY_SAMPLES + 2;
  static constexpr size_t RING_SIZE = 64;  // power of two, at least KERNEL_TAPS

  void addStep(double fraction, double delta);

  int sampleRateHz_;
  SpeakerResponse response_;
  uint64_t unitsPerSample_;  // time unit: 1 / (2 * 1193180 * rate) s

  // Sound ticks started so far and samples rendered so far.
  uint64_t ticks_ = 0;
  uint64_t samples_ = 0;

  // Oscillator: square wave of +1/-1, its next edge, its half period in time units.
  int frequencyHz_ = 0;       // what the tone generator was last set to
  bool oscillating_ = false;  // edges are being produced (a tone, or one fading out)
  double level_ = 1.0;
  uint64_t halfPeriodUnits_ = 0;
  uint64_t unitsToEdge_ = 0;  // from the start of the current sample
  int samplesSinceEdge_ = 0;

  // Band-limited step accumulation, then integration.
  std::array<double, RING_SIZE> ring_{};
  size_t ringPos_ = 0;
  double integrator_ = 1.0;

  // Fade in and out.
  double envelope_ = 0.0;
  double envelopeTarget_ = 0.0;
  // Targets that take effect once the latency has passed, by the sample they apply from
  // (at low sample rates a tick can be shorter than the latency, so several may wait).
  struct EnvelopeChange {
    uint64_t atSample;
    double target;
  };
  static constexpr size_t MAX_PENDING = 4;
  std::array<EnvelopeChange, MAX_PENDING> pending_{};
  size_t pendingCount_ = 0;
  void scheduleEnvelope(double target);
  double envelopeStep_;

  // Output stage: DC blocker, then the small speaker (one-pole high-pass, biquad low-pass).
  // A value of its own, so that the render loop runs it on a local copy, in registers.
  struct OutputStage {
    bool smallSpeaker = true;
    double dcGain = 0, dcCoef = 0;
    double dcX = 0.0, dcY = 0.0;
    double hpGain = 0, hpCoef = 0;
    double hpX = 0.0, hpY = 0.0;
    double lpB0 = 0, lpB1 = 0, lpB2 = 0, lpA1 = 0, lpA2 = 0;
    double lpX1 = 0.0, lpX2 = 0.0, lpY1 = 0.0, lpY2 = 0.0;
    double filter(double x);
    bool atRest() const;
  };
  double gain_;
  OutputStage stage_;
};

}  // namespace zept::host
