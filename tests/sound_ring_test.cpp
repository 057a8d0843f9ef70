// The sound ring between the game's thread and an audio device, driven by a simulated
// producer (1 ms batches, as the host core hands samples over) and a simulated device (512
// frames a callback on a clock of its own): no underrun in steady play or through a 100 ms
// stall, a delay that stays bounded whichever clock runs fast, and fades instead of cuts.
#include "host/sound/sound_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zept::host {
namespace {

constexpr int RATE = SoundRing::SAMPLE_RATE_HZ;
constexpr size_t DEVICE_FRAMES = 512;
constexpr int16_t LEVEL = 10000;  // a steady input: any cut shows as a step in the output

struct Playback {
  std::vector<int16_t> played;
  size_t maxDelay = 0, minDelay = SIZE_MAX;  // after the start
};

// seconds of simulated time. deviceSpeed: the device's clock against the producer's (1.01:
// 1 % fast). stallAt/stallSeconds: the producer gives nothing for that long, then catches up
// on at most 20 ms of it at once, as the pacer lets machine time do.
Playback simulate(SoundRing& ring, double seconds, double deviceSpeed = 1.0, double stallAt = -1,
                  double stallSeconds = 0) {
  Playback run;
  const std::vector<int16_t> batch(RATE / 1000, LEVEL);
  double produceAt = 0, consumeAt = 0;
  const double devicePeriod = double(DEVICE_FRAMES) / RATE / deviceSpeed;
  std::vector<int16_t> out(DEVICE_FRAMES);
  bool caughtUp = false;
  while (consumeAt < seconds) {
    if (produceAt <= consumeAt) {
      if (stallAt >= 0 && produceAt >= stallAt && produceAt < stallAt + stallSeconds) {
        produceAt = stallAt + stallSeconds;  // nothing comes during the stall
        continue;
      }
      if (stallAt >= 0 && produceAt >= stallAt + stallSeconds && !caughtUp) {
        caughtUp = true;
        for (int i = 0; i < 20; ++i) ring.push(batch.data(), batch.size());
      }
      ring.push(batch.data(), batch.size());
      produceAt += 0.001;
    } else {
      ring.pull(out.data(), out.size());
      run.played.insert(run.played.end(), out.begin(), out.end());
      if (consumeAt > 1.0) {
        run.maxDelay = std::max(run.maxDelay, ring.delayFrames());
        run.minDelay = std::min(run.minDelay, ring.delayFrames());
      }
      consumeAt += devicePeriod;
    }
  }
  return run;
}

// The largest step between two samples played, after the first start.
int largestStep(const std::vector<int16_t>& played) {
  size_t start = 0;
  while (start < played.size() && played[start] == 0) ++start;
  int step = 0;
  for (size_t i = start + 1; i < played.size(); ++i) {
    step = std::max(step, std::abs(played[i] - played[i - 1]));
  }
  return step;
}

constexpr int FADE_STEP = LEVEL / int(SoundRing::FADE_FRAMES) + 2;  // the steepest a fade goes

TEST(SoundRing, SteadyPlayNeverRunsDryAndKeepsItsDelay) {
  SoundRing ring;
  const Playback run = simulate(ring, 20);
  EXPECT_EQ(ring.underruns(), 0u);
  EXPECT_EQ(ring.skips(), 0u);
  EXPECT_LE(run.maxDelay, SoundRing::TARGET_DELAY_FRAMES + RATE * 15 / 1000);
  EXPECT_GE(run.minDelay, SoundRing::TARGET_DELAY_FRAMES - RATE * 15 / 1000);
  EXPECT_LE(largestStep(run.played), FADE_STEP) << "it starts with a fade in";
  EXPECT_EQ(run.played.back(), LEVEL);
}

// Near its target delay the ring is read at the rate it was written: every sample is played
// as it was made (after the start's fade in).
TEST(SoundRing, PlaysEverySampleAsMade) {
  SoundRing ring;
  std::vector<int16_t> made, played, out(DEVICE_FRAMES);
  for (int ms = 0; ms < 3000; ++ms) {
    std::vector<int16_t> batch(RATE / 1000);
    for (int16_t& v : batch) v = static_cast<int16_t>((made.size() * 37) % 20000 - 10000);
    for (int16_t v : batch) made.push_back(v);
    ring.push(batch.data(), batch.size());
    // the device takes 512 frames whenever that much time has passed
    while ((played.size() + DEVICE_FRAMES) * 1000 <= static_cast<size_t>(ms) * RATE) {
      ring.pull(out.data(), out.size());
      played.insert(played.end(), out.begin(), out.end());
    }
  }
  const size_t start =
      std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; }) -
      played.begin() + SoundRing::FADE_FRAMES + 1;
  const std::vector<int16_t> tail(played.begin() + static_cast<long>(start), played.end());
  ASSERT_GT(tail.size(), static_cast<size_t>(RATE));
  EXPECT_NE(std::search(made.begin(), made.end(), tail.begin(), tail.end()), made.end());
}

TEST(SoundRing, RidesOutAStallOf100Ms) {
  SoundRing ring;
  const Playback run = simulate(ring, 20, 1.0, 5.0, 0.1);
  EXPECT_EQ(ring.underruns(), 0u);
  EXPECT_LE(largestStep(run.played), FADE_STEP);
}

// Clocks apart by 0.3 % either way: the delay is corrected, not accumulated (uncorrected it
// would be 180 ms off after a minute).
TEST(SoundRing, DriftBetweenTheClocksIsCorrected) {
  for (double speed : {1.003, 0.997}) {
    SoundRing ring;
    const Playback run = simulate(ring, 60, speed);
    EXPECT_EQ(ring.underruns(), 0u) << speed;
    EXPECT_EQ(ring.skips(), 0u) << speed;
    EXPECT_LE(run.maxDelay, SoundRing::TARGET_DELAY_FRAMES + RATE * 40 / 1000) << speed;
    EXPECT_GE(run.minDelay, SoundRing::TARGET_DELAY_FRAMES - RATE * 40 / 1000) << speed;
  }
}

TEST(SoundRing, ARingThatRunsDryFadesOutAndBackIn) {
  SoundRing ring;
  const Playback run = simulate(ring, 8, 1.0, 4.0, 0.4);  // longer than the delay
  EXPECT_EQ(ring.underruns(), 1u);
  EXPECT_LE(largestStep(run.played), FADE_STEP) << "no hard cut, out or in";
  EXPECT_EQ(run.played.back(), LEVEL) << "playing again";
}

TEST(SoundRing, AFarTooFullRingSkipsAheadWithoutACut) {
  SoundRing ring;
  const Playback run = simulate(ring, 20, 0.95);  // the device far too slow for the correction
  EXPECT_GT(ring.skips(), 0u);
  EXPECT_LE(run.maxDelay, SoundRing::MAX_DELAY_FRAMES + DEVICE_FRAMES);
  EXPECT_LE(largestStep(run.played), FADE_STEP);
}

TEST(SoundRing, VolumeAndMuteGlide) {
  SoundRing ring;
  simulate(ring, 1);
  std::vector<int16_t> out(DEVICE_FRAMES);
  const std::vector<int16_t> batch(DEVICE_FRAMES, LEVEL);
  ring.setVolume(50);
  ring.push(batch.data(), batch.size());
  ring.pull(out.data(), out.size());
  EXPECT_LE(largestStep(out), FADE_STEP);
  EXPECT_EQ(out.back(), LEVEL / 4) << "half the volume: a quarter of the amplitude";
  ring.setMuted(true);
  ring.push(batch.data(), batch.size());
  ring.pull(out.data(), out.size());
  EXPECT_LE(largestStep(out), FADE_STEP);
  EXPECT_EQ(out.back(), 0);
  EXPECT_EQ(ring.volume(), 50) << "muting keeps the volume";
  ring.setVolume(170);
  EXPECT_EQ(ring.volume(), 100);
}

// The game's thread and a device's thread at once (the thread sanitizer's case): what is played
// is the samples made, faded or whole, never anything else.
TEST(SoundRing, AProducerAndAConsumerOnTheirOwnThreads) {
  SoundRing ring;
  std::atomic<bool> done{false};
  std::thread device([&] {
    std::vector<int16_t> out(DEVICE_FRAMES);
    while (!done.load()) {
      ring.pull(out.data(), out.size());
      for (int16_t v : out) ASSERT_TRUE(v >= 0 && v <= LEVEL) << v;
      std::this_thread::sleep_for(std::chrono::microseconds(10'667));
    }
  });
  const std::vector<int16_t> batch(RATE / 1000, LEVEL);
  for (int ms = 0; ms < 400; ++ms) {
    ring.push(batch.data(), batch.size());
    if (ms % 50 == 25) ring.setVolume(ms % 100 > 50 ? 100 : 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  device.join();
  EXPECT_GT(ring.delayFrames(), 0u);
}

}  // namespace
}  // namespace zept::host
