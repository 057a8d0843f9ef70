// The speaker's synthesiser: exact tick positions, push and pull alike, pitch, level, the
// absence of aliasing, clicks and DC, phase-continuous changes and the small-speaker response.
#include "host/sound/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "host/sound/background_synth.h"
#include "host/sound/wav_writer.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

using Samples = std::vector<int16_t>;

Samples renderTicks(int hz, int ticks, SpeakerResponse response = SpeakerResponse::SMALL_SPEAKER) {
  Synth synth(SYNTH_SAMPLE_RATE_HZ, response);
  Samples out;
  for (int k = 0; k < ticks; ++k) synth.tick(hz, out);
  return out;
}

// Frequency from the rising zero crossings (interpolated) of out[from, to).
double measuredHz(const Samples& out, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (out[i - 1] < 0 && out[i] >= 0) {
      double t = static_cast<double>(i - 1) +
                 static_cast<double>(-out[i - 1]) / static_cast<double>(out[i] - out[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * SYNTH_SAMPLE_RATE_HZ / (last - first);
}

// Magnitude of one frequency in out[from, from + n), Hann-windowed.
double magnitudeAt(const Samples& out, size_t from, size_t n, double hz) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
    sum +=
        w * out[from + i] *
        std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / SYNTH_SAMPLE_RATE_HZ);
  }
  return std::abs(sum);
}

double peakDbfs(const Samples& out, size_t from = 0) {
  int peak = 0;
  for (size_t i = from; i < out.size(); ++i) peak = std::max(peak, std::abs(int{out[i]}));
  return 20 * std::log10(peak / 32768.0);
}

// The tone generator's real pitch: 1193180 / floor(1193180 / f).
double pitHz(int hz) {
  return double(PIT_CLOCK_HZ) / double(PIT_CLOCK_HZ / static_cast<uint64_t>(hz));
}

TEST(SynthTiming, TickStartsAreExactForAnyRunLength) {
  EXPECT_EQ(soundTickStartSample(0), 0u);
  EXPECT_EQ(soundTickStartSample(1), 82u);
  // 1193180 ticks are exactly 2048 s: 98,304,000 samples at 48000 Hz.
  EXPECT_EQ(soundTickStartSample(PIT_CLOCK_HZ), 98'304'000u);
  // Sixty seconds end inside tick 34956, which starts before 2,880,000 and the next after.
  EXPECT_LE(soundTickStartSample(34956), 2'880'000u);
  EXPECT_GT(soundTickStartSample(34957), 2'880'000u);
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000; ++i) {
    uint64_t k = random() % (uint64_t{1} << 40);  // far beyond ten hours (21 million ticks)
    __extension__ using Wide = unsigned __int128;
    Wide exact = Wide{k} * PIT_CLOCKS_PER_SOUND_TICK * 48000 / PIT_CLOCK_HZ;
    ASSERT_EQ(soundTickStartSample(k), static_cast<uint64_t>(exact)) << k;
    Wide exact44 = Wide{k} * PIT_CLOCKS_PER_SOUND_TICK * 44100 / PIT_CLOCK_HZ;
    ASSERT_EQ(soundTickStartSample(k, 44100), static_cast<uint64_t>(exact44)) << k;
  }
}

TEST(SynthSound, PitchIsTheToneGenerators) {
  for (SpeakerResponse response : {SpeakerResponse::RAW, SpeakerResponse::SMALL_SPEAKER}) {
    for (int hz : {37, 131, 247, 311, 494, 1000, 2093, 4186}) {
      Samples out = renderTicks(hz, 1200, response);  // about 2 s
      double measured = measuredHz(out, 4800, out.size());
      EXPECT_NEAR(measured, pitHz(hz), pitHz(hz) * 0.001) << hz << " Hz";
    }
  }
}

TEST(SynthSound, PeakLevelIsAboutMinus12Dbfs) {
  for (int hz : {37, 65, 131, 247, 494, 1000, 2000, 4186}) {
    EXPECT_NEAR(peakDbfs(renderTicks(hz, 600, SpeakerResponse::RAW)), -12.0, 2.0) << hz;
  }
  // Through the small speaker, for the notes the game plays.
  for (int hz : {123, 131, 147, 153, 247, 311, 494}) {
    EXPECT_NEAR(peakDbfs(renderTicks(hz, 600)), -12.0, 2.0) << hz;
  }
}

TEST(SynthSound, OctaveSixDoesNotAlias) {
  for (int hz : {4186, 5588, 7902}) {
    Samples out = renderTicks(hz, 600, SpeakerResponse::RAW);
    const size_t from = 4800, n = 32768;
    double fundamental = magnitudeAt(out, from, n, pitHz(hz));
    // Odd harmonics above the Nyquist frequency would fold back into the audible band.
    for (int harmonic = 3; harmonic <= 11; harmonic += 2) {
      if (harmonic * pitHz(hz) < 24000) continue;  // a real harmonic, not a folded one
      double folded = std::fmod(harmonic * pitHz(hz), 48000.0);
      if (folded > 24000) folded = 48000 - folded;
      if (folded > 20000) continue;  // folds to where nobody hears it
      double level = 20 * std::log10(magnitudeAt(out, from, n, folded) / fundamental);
      EXPECT_LT(level, -70.0) << hz << " Hz, harmonic " << harmonic << " at " << folded << " Hz";
    }
  }
}

TEST(SynthSound, StartsAndStopsFadeAndLeaveNoOffset) {
  for (SpeakerResponse response : {SpeakerResponse::RAW, SpeakerResponse::SMALL_SPEAKER}) {
    Synth synth(SYNTH_SAMPLE_RATE_HZ, response);
    Samples out;
    for (int k = 0; k < 10; ++k) synth.tick(0, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    size_t start = out.size() + Synth::LATENCY_SAMPLES;
    for (int k = 0; k < 100; ++k) synth.tick(131, out);
    size_t stop = out.size() + Synth::LATENCY_SAMPLES;
    for (int k = 0; k < 200; ++k) synth.tick(0, out);

    int peak = 0;
    for (size_t i = start; i < stop; ++i) peak = std::max(peak, std::abs(int{out[i]}));
    // Fading in: the first quarter millisecond stays well below the tone's level.
    for (size_t i = start; i < start + 12; ++i) {
      EXPECT_LT(std::abs(int{out[i]}), peak / 10) << "sample " << i - start << " after the start";
    }
    // Fading out: no burst above the tone's level, down to a few per cent within 3 ms; a slow
    // residue below 1 % of full scale after 20 ms, and silence after 0.25 s.
    auto maxIn = [&](size_t from, size_t to) {
      int m = 0;
      for (size_t i = from; i < to; ++i) m = std::max(m, std::abs(int{out[i]}));
      return m;
    };
    EXPECT_LE(maxIn(stop, stop + 480), peak);
    EXPECT_LT(maxIn(stop + 144, stop + 192), peak * 3 / 100);
    EXPECT_LT(maxIn(stop + 960, out.size()), 328);
    EXPECT_LT(maxIn(stop + 12000, out.size()), 8);
  }
}

TEST(SynthSound, ALongToneHasNoDc) {
  Samples out = renderTicks(37, 3000, SpeakerResponse::RAW);  // about 5 s at the lowest note
  // Average over whole periods well after the start.
  size_t period = static_cast<size_t>(std::lround(48000 / pitHz(37)));
  size_t from = 48000 * 2, n = period * 40;
  double sum = 0;
  for (size_t i = from; i < from + n; ++i) sum += out[i];
  EXPECT_LT(std::fabs(sum / n), 30.0);
}

TEST(SynthSound, FrequencyChangesKeepThePhase) {
  // Legato from 494 Hz to 131 Hz and back: no half period comes out shorter or longer than
  // those of the two notes.
  Synth synth(SYNTH_SAMPLE_RATE_HZ, SpeakerResponse::RAW);
  Samples out;
  for (int k = 0; k < 200; ++k) synth.tick(k < 50 || k >= 150 ? 494 : 131, out);
  std::vector<double> crossings;
  for (size_t i = 4800; i < out.size(); ++i) {
    if ((out[i - 1] < 0) != (out[i] < 0)) crossings.push_back(static_cast<double>(i));
  }
  const double shortest = 48000 / pitHz(494) / 2, longest = 48000 / pitHz(131) / 2;
  for (size_t i = 1; i < crossings.size(); ++i) {
    double half = crossings[i] - crossings[i - 1];
    EXPECT_GT(half, shortest - 2) << "at sample " << crossings[i];
    EXPECT_LT(half, longest + 2) << "at sample " << crossings[i];
  }
}

TEST(SynthSound, SmallSpeakerRollsOffTheExtremes) {
  auto level = [](int hz, SpeakerResponse response) {
    Samples out = renderTicks(hz, 600, response);
    return 20 * std::log10(magnitudeAt(out, 9600, 16384, pitHz(hz)));
  };
  const auto RAW = SpeakerResponse::RAW, SMALL = SpeakerResponse::SMALL_SPEAKER;
  double mid = level(1000, SMALL) - level(1000, RAW);
  EXPECT_LT(level(7902, SMALL) - level(7902, RAW), mid - 9.0);  // low-pass near 4.3 kHz
  EXPECT_LT(level(40, SMALL) - level(40, RAW), mid - 6.0);      // high-pass near 120 Hz
}

// Synthesis on a worker thread gives the samples and the hash of synthesis on the game's
// thread, however the ticks fall into batches (ThreadSanitizer runs this too).
TEST(SoundBackgroundSynth, SameSamplesAndHashAsOnTheGameThread) {
  std::vector<int> plan;
  for (int k = 0; k < 20000; ++k) plan.push_back(k % 900 < 300 ? 0 : 37 + (k / 61) * 173 % 7000);
  for (SpeakerResponse response : {SpeakerResponse::RAW, SpeakerResponse::SMALL_SPEAKER}) {
    Synth synth(SYNTH_SAMPLE_RATE_HZ, response);
    Samples expected;
    Fnv1a64 expectedHash;
    for (int hz : plan) synth.tick(hz, expected, &expectedHash);

    test::TempDir dir;
    const std::string path = dir.file("b.wav");
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(path, SYNTH_SAMPLE_RATE_HZ, error)) << error;
    uint64_t hash = 0;
    {
      BackgroundSynth background(response, &wav);
      for (int hz : plan) background.tick(hz);
      hash = background.finish();
    }
    ASSERT_TRUE(wav.close(error)) << error;
    EXPECT_EQ(hash, expectedHash.value());
    const std::string file = test::readFile(path).value_or("");
    ASSERT_EQ(file.size(), 44 + 2 * expected.size());
    EXPECT_EQ(std::memcmp(file.data() + 44, expected.data(), 2 * expected.size()), 0);
  }
}

}  // namespace
}  // namespace zept::host
