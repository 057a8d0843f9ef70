#include "host/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "console/number_model.h"

namespace zept::host {
namespace {

constexpr int HALF_WIDTH = Synth::LATENCY_SAMPLES;
constexpr int TAPS = 2 * HALF_WIDTH + 2;
constexpr int PHASES = 128;
// Cut-off of the band-limiting kernel, in cycles per sample: about 20 kHz at 48000 Hz, with
// the Blackman window's stop band reached by the Nyquist frequency.
constexpr double KERNEL_CUTOFF = 0.42;
constexpr double FADE_SECONDS = 0.002;
constexpr double DC_CUTOFF_HZ = 5.0;  // the DC blocker's -3 dB point
constexpr double SPEAKER_HIGH_PASS_HZ = 120.0;
constexpr double SPEAKER_LOW_PASS_HZ = 4300.0;
// Levels that put the peak near -12 dBFS (0.251): the raw wave overshoots its edges by about
// 9 %; through the small speaker the high-pass lifts the edges of the low notes instead.
constexpr double RAW_GAIN = 0.211;
constexpr double SMALL_SPEAKER_GAIN = 0.156;

// The band-limited step, sampled: row p holds, for a step at fraction p / PHASES of a sample,
// what it adds to each of the TAPS samples starting at the step's own sample (the step itself
// is centred HALF_WIDTH samples later). Each row sums to exactly 1.
struct StepTable {
  std::array<std::array<double, TAPS>, PHASES + 1> rows{};

  StepTable() {
    constexpr int FINE = PHASES * 8;  // integration steps per sample
    constexpr int POINTS = 2 * HALF_WIDTH * FINE;
    std::vector<double> integral(POINTS + 1, 0.0);
    auto impulse = [](double t) {
      double x = 2.0 * KERNEL_CUTOFF * t;
      double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / HALF_WIDTH) +
                 0.08 * std::cos(2.0 * std::numbers::pi * t / HALF_WIDTH);
      return 2.0 * KERNEL_CUTOFF * sinc * w;
    };
    // The kernel at each integration point t = -HALF_WIDTH + i / FINE. The points lie
    // exactly symmetric about 0 (FINE is a power of two) and the kernel is even, so each value
    // is worked out once, for the first half, and mirrored.
    std::vector<double> kernel(POINTS + 1);
    for (int i = 0; i <= POINTS / 2; ++i) {
      kernel[i] = kernel[POINTS - i] = impulse(-HALF_WIDTH + static_cast<double>(i) / FINE);
    }
    for (int i = 1; i <= POINTS; ++i) {
      integral[i] = integral[i - 1] + 0.5 * (kernel[i - 1] + kernel[i]) / FINE;
    }
    // The integral at x samples from the step's centre, x a multiple of 1 / PHASES.
    auto stepAt = [&](int xFine) {
      int index = std::clamp(xFine + HALF_WIDTH * FINE, 0, POINTS);
      return integral[index];
    };
    for (int p = 0; p <= PHASES; ++p) {
      double sum = 0.0;
      for (int j = 0; j < TAPS; ++j) {
        int hi = (j - HALF_WIDTH) * FINE - p * (FINE / PHASES);
        rows[p][j] = stepAt(hi) - stepAt(hi - FINE);
        sum += rows[p][j];
      }
      for (double& v : rows[p]) v /= sum;
    }
  }
};

const StepTable& stepTable() {
  static const StepTable TABLE;
  return TABLE;
}

// One-pole high-pass by the bilinear transform: y = b0 (x - x1) - a1 y1.
void highPassCoefficients(double cutoffHz, double rateHz, double& b0, double& a1) {
  double k = std::tan(std::numbers::pi * cutoffHz / rateHz);
  b0 = 1.0 / (1.0 + k);
  a1 = (k - 1.0) / (1.0 + k);
}

double flushTiny(double v) {
  return std::fabs(v) < 1e-20 ? 0.0 : v;
}

}  // namespace

Synth::Synth(int sampleRateHz, SpeakerResponse response)
    : sampleRateHz_(std::clamp(sampleRateHz, 8000, 384000)),
      response_(response),
      unitsPerSample_(2 * PIT_CLOCK_HZ) {
  stepTable();
  const double rate = sampleRateHz_;
  envelopeStep_ = 1.0 / std::max(1.0, FADE_SECONDS * rate);
  gain_ = response_ == SpeakerResponse::RAW ? RAW_GAIN : SMALL_SPEAKER_GAIN;
  OutputStage& o = stage_;
  o.smallSpeaker = response_ != SpeakerResponse::RAW;
  highPassCoefficients(DC_CUTOFF_HZ, rate, o.dcGain, o.dcCoef);
  highPassCoefficients(SPEAKER_HIGH_PASS_HZ, rate, o.hpGain, o.hpCoef);
  // Second-order Butterworth low-pass.
  double cutoff = std::min(SPEAKER_LOW_PASS_HZ, 0.45 * rate);
  double w0 = 2.0 * std::numbers::pi * cutoff / rate;
  double alpha = std::sin(w0) / (2.0 * std::numbers::sqrt2 / 2.0);
  double cosW0 = std::cos(w0);
  double a0 = 1.0 + alpha;
  o.lpB0 = (1.0 - cosW0) / 2.0 / a0;
  o.lpB1 = (1.0 - cosW0) / a0;
  o.lpB2 = o.lpB0;
  o.lpA1 = -2.0 * cosW0 / a0;
  o.lpA2 = (1.0 - alpha) / a0;
}

void Synth::setFrequency(int frequencyHz) {
  if (frequencyHz < 19) {
    if (frequencyHz_ != 0) {
      frequencyHz_ = 0;
      scheduleEnvelope(0.0);
    }
    return;
  }
  uint64_t divisor = std::min<uint64_t>(65535, PIT_CLOCK_HZ / static_cast<uint64_t>(frequencyHz));
  uint64_t halfPeriod = divisor * static_cast<uint64_t>(sampleRateHz_);
  if (oscillating_) {
    if (halfPeriod != halfPeriodUnits_) {
      // Keep the phase: the same fraction of the half period is left to run.
      double left = static_cast<double>(unitsToEdge_) * static_cast<double>(halfPeriod) /
                    static_cast<double>(halfPeriodUnits_);
      unitsToEdge_ = static_cast<uint64_t>(std::llround(left));
    }
  } else {
    oscillating_ = true;
    unitsToEdge_ = halfPeriod;
  }
  halfPeriodUnits_ = halfPeriod;
  if (frequencyHz_ == 0) {
    scheduleEnvelope(1.0);
  }
  frequencyHz_ = frequencyHz;
}

void Synth::scheduleEnvelope(double target) {
  if (pendingCount_ == MAX_PENDING) {  // only reachable at very low rates: keep the newest
    std::copy(pending_.begin() + 1, pending_.end(), pending_.begin());
    --pendingCount_;
  }
  pending_[pendingCount_++] = {samples_ + LATENCY_SAMPLES, target};
}

void Synth::addStep(double fraction, double delta) {
  const StepTable& table = stepTable();
  double position = fraction * PHASES;
  int p = std::min(static_cast<int>(position), PHASES - 1);
  double f = position - p;
  const auto& r0 = table.rows[p];
  const auto& r1 = table.rows[p + 1];
  for (int j = 0; j < TAPS; ++j) {
    ring_[(ringPos_ + j) & (RING_SIZE - 1)] += delta * (r0[j] + f * (r1[j] - r0[j]));
  }
}

// Inlined into the render loop, which runs it for every sample.
[[gnu::always_inline]] inline double Synth::OutputStage::filter(double x) {
  double y = dcGain * (x - dcX) - dcCoef * dcY;
  dcX = x;
  dcY = flushTiny(y);
  if (!smallSpeaker) return y;
  double h = hpGain * (y - hpX) - hpCoef * hpY;
  hpX = y;
  hpY = flushTiny(h);
  double l = lpB0 * h + lpB1 * lpX1 + lpB2 * lpX2 - lpA1 * lpY1 - lpA2 * lpY2;
  lpX2 = lpX1;
  lpX1 = h;
  lpY2 = lpY1;
  lpY1 = flushTiny(l);
  return l;
}

bool Synth::OutputStage::atRest() const {
  return dcX == 0.0 && dcY == 0.0 && hpX == 0.0 && hpY == 0.0 && lpX1 == 0.0 && lpX2 == 0.0 &&
         lpY1 == 0.0 && lpY2 == 0.0;
}

bool Synth::quiet() const {
  // No tone, no fade under way or to come, the last step's kernel passed in full (so the ring
  // is all zeros) and every filter at rest: each sample is exactly 0, and stays so.
  return !oscillating_ && pendingCount_ == 0 && envelope_ == 0.0 && envelopeTarget_ == 0.0 &&
         samplesSinceEdge_ == KERNEL_TAPS && stage_.atRest();
}

void Synth::render(int16_t* out, size_t count, Fnv1a64* hash) {
  if (quiet()) {
    // What the loop below would do, at once: the ring moves on, every sample is 0.
    std::fill(out, out + count, int16_t{0});
    if (hash) hash->addZeros(2 * count);
    ringPos_ = (ringPos_ + count) & (RING_SIZE - 1);
    samples_ += count;
    return;
  }
  // The hash's chain of multiplications runs beside the filters' in the same loop, where the
  // processor overlaps the two. Both, and the integrator, are locals for the loop, out of
  // memory's way.
  Fnv1a64 hashed = hash ? *hash : Fnv1a64{};
  OutputStage stage = stage_;
  double integrator = integrator_;
  for (size_t i = 0; i < count; ++i) {
    if (oscillating_) {
      while (unitsToEdge_ < unitsPerSample_) {
        addStep(static_cast<double>(unitsToEdge_) / static_cast<double>(unitsPerSample_),
                -2.0 * level_);
        level_ = -level_;
        unitsToEdge_ += halfPeriodUnits_;
        samplesSinceEdge_ = 0;
      }
      unitsToEdge_ -= unitsPerSample_;
    }
    integrator += ring_[ringPos_];
    ring_[ringPos_] = 0.0;
    ringPos_ = (ringPos_ + 1) & (RING_SIZE - 1);
    if (samplesSinceEdge_ < KERNEL_TAPS && ++samplesSinceEdge_ == KERNEL_TAPS) {
      integrator = level_;  // the last step has passed in full: drop rounding residue
    }

    // The fade follows the tone generator with the same latency as the steps.
    if (pendingCount_ > 0 && pending_[0].atSample <= samples_ + i) {
      envelopeTarget_ = pending_[0].target;
      std::copy(pending_.begin() + 1, pending_.begin() + pendingCount_, pending_.begin());
      --pendingCount_;
    }
    if (envelope_ < envelopeTarget_) {
      envelope_ = std::min(envelopeTarget_, envelope_ + envelopeStep_);
    } else if (envelope_ > envelopeTarget_) {
      envelope_ = std::max(envelopeTarget_, envelope_ - envelopeStep_);
      if (envelope_ == 0.0 && frequencyHz_ == 0 && pendingCount_ == 0) oscillating_ = false;
    }
    double shaped = envelope_ * envelope_ * (3.0 - 2.0 * envelope_);

    double y = stage.filter(integrator * shaped * gain_) * 32767.0;
    out[i] = console::roundHalfEven<int16_t>(std::clamp(y, -32768.0, 32767.0)).value_or(0);
    if (hash) hashed.addSample(out[i]);
  }
  if (hash) *hash = hashed;
  stage_ = stage;
  integrator_ = integrator;
  samples_ += count;
}

void Synth::tick(int frequencyHz, std::vector<int16_t>& out, Fnv1a64* hash) {
  setFrequency(frequencyHz);
  ++ticks_;
  uint64_t end = soundTickStartSample(ticks_, static_cast<uint64_t>(sampleRateHz_));
  if (end <= samples_) return;
  size_t count = static_cast<size_t>(end - samples_);
  size_t at = out.size();
  out.resize(at + count);
  render(out.data() + at, count, hash);
}

}  // namespace zept::host
