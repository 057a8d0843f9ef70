// The sound service on a console: how long music and tones hold the caller, what the player
// then sounds tick by tick, tones and their errors, the bell, the shut-down step, the player on
// a second thread, and the title tune rendered to a WAV file and measured from its samples.
#include "console/sound.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "console/console_system.h"
#include "console/errors.h"
#include "console/music_notation.h"
#include "game/title_page.h"
#include "host/core/host_core.h"
#include "host/headless/headless.h"
#include "host/settings/options.h"
#include "host/sound/synth.h"
#include "host/sound/wav_writer.h"
#include "support/console_fixture.h"

namespace zept::console {
namespace {

using test::errorRaisedBy;

using game::TITLE_TUNE;

// The segments of music strings read one after another from the start settings.
std::vector<SoundSegment> segmentsOf(std::initializer_list<std::string_view> strings) {
  struct Sink : MusicSink {
    std::vector<SoundSegment> segments;
    void command() override {}
    void segment(const SoundSegment& s) override { segments.push_back(s); }
  } sink;
  MusicState state;
  MusicVariables variables;
  for (std::string_view music : strings) {
    interpretMusic(music, state, variables, sink, std::source_location::current());
  }
  return sink.segments;
}

// One frequency per tick.
std::vector<int> ticksOf(const std::vector<SoundSegment>& segments) {
  std::vector<int> ticks;
  for (const SoundSegment& s : segments) ticks.insert(ticks.end(), s.durationTicks, s.frequencyHz);
  return ticks;
}

class SoundTest : public test::ConsoleTest {
 protected:
  Sound& sound = console.sound;
  const std::vector<int>& heard = host.tickFrequencies;

  size_t ticks() const { return heard.size(); }
  // Let machine time run until the player has stopped.
  void playOut() {
    while (sound.queueStatus().running) console.keyboard.waitPass();
  }
  // The frequencies of the ticks from `from` on.
  std::vector<int> heardFrom(size_t from, size_t count) const {
    if (from + count > heard.size()) return {};
    return {heard.begin() + static_cast<ptrdiff_t>(from),
            heard.begin() + static_cast<ptrdiff_t>(from + count)};
  }
  int play(std::string_view music) {
    return errorRaisedBy([&] { sound.playMusic(music, Where::current()); });
  }
  int tone(int16_t hz, float clockTicks) {
    return errorRaisedBy([&] { sound.playTone(hz, clockTicks, Where::current()); });
  }
};

TEST_F(SoundTest, ABounceNoteOnAnIdleQueueDoesNotHoldTheCaller) {
  size_t before = ticks();
  ASSERT_EQ(play("t120l16o1c"), 0);
  size_t returned = ticks();
  EXPECT_LE(returned - before, 1u);
  playOut();
  std::vector<int> expected(64, 131);
  expected.resize(64 + 9, 0);
  // The whole note sounds after the call has returned.
  size_t first = std::find(heard.begin() + before, heard.end(), 131) - heard.begin();
  EXPECT_GE(first, returned);
  EXPECT_EQ(heardFrom(first, 73), expected);
  EXPECT_EQ(ticks() - first, 73u + 1) << "the player stops at the tick after the gap";
}

TEST_F(SoundTest, TheTitleTunePlaysUnbrokenAndEachCallReturnsBeforeItsLastNote) {
  size_t before = ticks();
  std::vector<size_t> returned;
  for (std::string_view music : TITLE_TUNE) {
    ASSERT_EQ(play(music), 0);
    returned.push_back(ticks());
  }
  playOut();

  std::vector<int> expected =
      ticksOf(segmentsOf({TITLE_TUNE[0], TITLE_TUNE[1], TITLE_TUNE[2], TITLE_TUNE[3]}));
  ASSERT_EQ(expected.size(), 6944u);
  size_t start = std::find(heard.begin() + before, heard.end(), 247) - heard.begin();
  EXPECT_LE(start - before, 1u);
  EXPECT_EQ(heardFrom(start, 6944), expected);
  EXPECT_EQ(ticks() - start, 6944u + 1);
  // Each call returns during the last tick of its next-to-last note (a rest), with 74 ticks of
  // its string still to play.
  for (size_t i = 0; i < 4; ++i) {
    size_t endOfString = start + (i + 1) * 1736;
    EXPECT_EQ(endOfString - (returned[i] - 1), 74u) << "call " << i + 1;
  }
  // The bounce notes play in the octave the tune left.
  EXPECT_EQ(sound.musicState().octave, 1);
  size_t bounce = ticks();
  ASSERT_EQ(play("c"), 0);
  ASSERT_EQ(play("d"), 0);
  playOut();
  std::vector<int> notes = heardFrom(bounce, ticks() - bounce);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), 131), 64);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), 147), 64);
}

TEST_F(SoundTest, TwentyNotesWaitForRoom) {
  const char* notes = "cdefgabcdefgabcdefga";
  for (const char* mode : {"mf", "mb"}) {
    SCOPED_TRACE(mode);
    std::string music = std::string(mode) + "t120l64" + notes;
    std::vector<int> expected = ticksOf(segmentsOf({music.c_str()}));
    ASSERT_EQ(segmentsOf({music.c_str()}).size(), 40u);
    size_t before = ticks();
    ASSERT_EQ(play(music), 0);
    EXPECT_GT(ticks(), before) << "the queue filled, so the call waited for room";
    SoundQueueStatus s = sound.queueStatus();
    EXPECT_TRUE(s.running);
    if (std::string(mode) == "mf") {
      EXPECT_LE(s.waitingNotes, 1);
      EXPECT_LE(s.remainingTicks, 1u);
    } else {
      EXPECT_GE(s.queued, 30u);  // returned as soon as the last segment went in
    }
    playOut();
    size_t start = std::find(heard.begin() + before, heard.end(), 1047) - heard.begin();
    EXPECT_EQ(heardFrom(start, expected.size()), expected)
        << "every segment once, none twice, none lost";
  }
}

TEST_F(SoundTest, ThePointSweepHoldsTheGameUntilTwoTonesBeforeItsEnd) {
  size_t before = ticks();
  size_t lastReturn = 0;
  for (int16_t hz = 123; hz <= 153; ++hz) {
    ASSERT_EQ(tone(hz, 0.5f), 0);
    lastReturn = ticks();
  }
  playOut();
  std::vector<int> expected;
  for (int hz = 123; hz <= 153; ++hz) expected.insert(expected.end(), 16, hz);
  size_t start = std::find(heard.begin() + before, heard.end(), 123) - heard.begin();
  EXPECT_EQ(heardFrom(start, 496), expected);
  EXPECT_EQ(start + 496 - (lastReturn - 1), 33u) << "the last call returns with 33 ticks to go";
}

TEST_F(SoundTest, ForegroundCallsWaitForTheSegmentNowPlaying) {
  ASSERT_EQ(tone(0, 5), 0);  // 110 units: 165 ticks of silence, counted as a note
  SoundQueueStatus s = sound.queueStatus();
  EXPECT_EQ(s.queued, 1u);
  EXPECT_EQ(s.waitingNotes, 1);
  size_t started = ticks();
  ASSERT_EQ(play("l16c"), 0);
  EXPECT_EQ(ticks() - started, 165u) << "returns in the last tick of the silence";
  EXPECT_EQ(sound.queueStatus().remainingTicks, 1u);

  // A string of settings only returns at once on an idle queue, and waits on a busy one.
  playOut();
  size_t idle = ticks();
  ASSERT_EQ(play("t120"), 0);
  EXPECT_EQ(ticks(), idle);
  ASSERT_EQ(play("mb l16 cc"), 0);
  size_t busy = ticks();
  ASSERT_EQ(play("mf"), 0);
  EXPECT_EQ(ticks() - busy, 64u) << "until the first c's last tick";
}

TEST_F(SoundTest, ToneDurations) {
  // 0.02 clock ticks rounds to no units: nothing happens.
  ASSERT_EQ(tone(440, 0.02f), 0);
  EXPECT_FALSE(sound.queueStatus().running);
  EXPECT_EQ(sound.queueStatus().queued, 0u);
  // The longest tone: 65535.4 clock ticks round to 65535; the units are capped.
  ASSERT_EQ(tone(440, 65535.4f), 0);
  EXPECT_EQ(sound.queueStatus().queued, 1u);
  console.keyboard.waitPass();
  EXPECT_EQ(sound.queueStatus().remainingTicks, 65535u);
  // A duration of 0 silences everything at once.
  ASSERT_EQ(play("mb cdef"), 0);
  ASSERT_EQ(tone(440, 0), 0);
  SoundQueueStatus s = sound.queueStatus();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.queued, 0u);
  EXPECT_EQ(s.remainingTicks, 0u);
  size_t after = ticks();
  console.keyboard.waitPass();
  EXPECT_EQ(heardFrom(after, ticks() - after), std::vector<int>(ticks() - after, 0));
}

TEST_F(SoundTest, ToneFaults) {
  struct Case {
    int16_t hz;
    float clockTicks;
    int error;
  } cases[] = {
      {36, 1, ERROR_ILLEGAL_FUNCTION_CALL},
      {1, 1, ERROR_ILLEGAL_FUNCTION_CALL},
      {-440, 1, ERROR_ILLEGAL_FUNCTION_CALL},
      {440, -1, ERROR_ILLEGAL_FUNCTION_CALL},
      {440, -0.01f, ERROR_ILLEGAL_FUNCTION_CALL},
      {440, 65535.6f, ERROR_ILLEGAL_FUNCTION_CALL},
      {440, std::numeric_limits<float>::infinity(), ERROR_ILLEGAL_FUNCTION_CALL},
      {440, std::numeric_limits<float>::quiet_NaN(), ERROR_ILLEGAL_FUNCTION_CALL},
      {36, 0.02f, 0},  // no units: nothing is checked further
      {36, 0, 0},      // the stop
      {37, 1, 0},
      {32767, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tone(c.hz, c.clockTicks), c.error) << c.hz << " Hz, " << c.clockTicks;
    sound.shutDown();
  }
  // The frequency is checked after the foreground wait: with two tones queued the third call
  // waits until the first tone's last tick before it finds the fault.
  ASSERT_EQ(tone(200, 5), 0);
  ASSERT_EQ(tone(200, 5), 0);
  size_t before = ticks();
  EXPECT_EQ(tone(36, 1), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(ticks() - before, 165u);
}

TEST_F(SoundTest, AFaultLeavesWhatCameBeforeItQueued) {
  EXPECT_EQ(play("mb l16 c d o9 e"), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(sound.queueStatus().queued, 4u);
  EXPECT_EQ(sound.musicState().defaultLength, 16);
  EXPECT_EQ(sound.musicState().mode, MusicMode::BACKGROUND);
  playOut();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), 1047), 64);
}

TEST_F(SoundTest, MusicVariablesOfTheConsole) {
  setMusicVariable("riff", "l16 cd");
  setMusicVariable("oct", 2.0);
  ASSERT_EQ(play("mb o=oct; xRiff;"), 0);
  EXPECT_EQ(sound.queueStatus().queued, 4u);
  playOut();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), 262), 64);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), 294), 64);
  EXPECT_EQ(errorRaisedBy([] { setMusicVariable("2nd", 1.0); }), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(errorRaisedBy([] { setMusicVariable("", "c"); }), ERROR_ILLEGAL_FUNCTION_CALL);
}

TEST_F(SoundTest, TheBellWaitsForBackgroundMusicThenBeeps) {
  ASSERT_EQ(play("mb l16 o2 cdef"), 0);
  MusicState settings = sound.musicState();
  size_t before = ticks();
  sound.bell();
  std::vector<int> music = ticksOf(segmentsOf({"l16 o2 cdef"}));
  EXPECT_GE(ticks() - before, music.size()) << "the music had played out";
  playOut();
  EXPECT_EQ(heardFrom(ticks() - Sound::BELL_TICKS - 1, Sound::BELL_TICKS),
            std::vector<int>(Sound::BELL_TICKS, Sound::BELL_HZ));
  EXPECT_EQ(sound.musicState().mode, settings.mode);
  EXPECT_EQ(sound.musicState().octave, settings.octave);
  EXPECT_EQ(sound.musicState().defaultLength, settings.defaultLength);
  // On an idle queue the bell does not hold the caller.
  before = ticks();
  sound.bell();
  EXPECT_LE(ticks() - before, 1u);
}

TEST_F(SoundTest, ShutDownStopsThePlayerAtOnce) {
  ASSERT_EQ(play("mb l4 cdefgab"), 0);
  for (int i = 0; i < 10; ++i) console.keyboard.waitPass();
  EXPECT_EQ(sound.queueStatus().frequencyHz, 1047);
  sound.shutDown();
  SoundQueueStatus s = sound.queueStatus();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.queued, 0u);
  EXPECT_EQ(s.frequencyHz, 0);
  EXPECT_EQ(sound.soundTick(), 0);
}

// The player ticked from a second thread, as an audio callback does, while the game's thread
// plays the title tune, the point sweep and the bell: every segment sounds in full.
TEST(SoundThreads, PlayerOnAnotherThread) {
  test::TestHost host;
  Console console(host);
  host.detachSound();  // the core no longer ticks the player: the second thread does
  std::atomic<bool> done{false};
  std::map<int, int> ticksAt;
  std::thread player([&] {
    while (!done.load()) {
      int hz = console.sound.soundTick();
      if (hz != 0) ++ticksAt[hz];
      std::this_thread::yield();
    }
  });
  for (std::string_view music : TITLE_TUNE) console.sound.playMusic(music, Where::current());
  for (int16_t hz = 123; hz <= 153; ++hz) console.sound.playTone(hz, 0.5f, Where::current());
  console.sound.bell();
  while (console.sound.queueStatus().running) console.keyboard.waitPass();
  done.store(true);
  player.join();

  std::map<int, int> expected;
  for (int hz : ticksOf(segmentsOf({TITLE_TUNE[0], TITLE_TUNE[1], TITLE_TUNE[2], TITLE_TUNE[3]}))) {
    if (hz != 0) ++expected[hz];
  }
  for (int hz = 123; hz <= 153; ++hz) expected[hz] += 16;
  expected[Sound::BELL_HZ] += Sound::BELL_TICKS;
  EXPECT_EQ(ticksAt, expected);
}

// --- The title tune as the speaker plays it ------------------------------------------------

std::vector<int16_t> readWav(const std::string& path, uint32_t& rateHz) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);   // PCM
  EXPECT_EQ(u16(22), 1);   // mono
  EXPECT_EQ(u16(34), 16);  // bits
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(u32(40), bytes.size() - 44);
  rateHz = u32(24);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
  return samples;
}

// A run of sound between silences, in samples.
struct SoundingRun {
  size_t begin, end;
};

std::vector<SoundingRun> soundingRuns(const std::vector<int16_t>& x, int threshold) {
  std::vector<SoundingRun> runs;
  const size_t hold = 48 * 3;  // silences shorter than 3 ms belong to the note
  size_t last = 0;
  bool inRun = false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::abs(int{x[i]}) < threshold) continue;
    if (!inRun || i - last > hold) {
      if (inRun) runs.back().end = last + 1;
      runs.push_back({i, i + 1});
      inRun = true;
    }
    last = i;
  }
  if (inRun) runs.back().end = last + 1;
  return runs;
}

// Frequency from the interpolated rising zero crossings of x[from, to).
double zeroCrossingHz(const std::vector<int16_t>& x, size_t from, size_t to, double rateHz) {
  double first = -1, last = -1;
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      double t = static_cast<double>(i - 1) + -x[i - 1] / double(x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++n;
    }
  }
  return n < 2 ? 0 : (n - 1) * rateHz / (last - first);
}

// The four title strings played through a console on the host core with --wav.
TEST(SoundWav, TheTitleTuneThroughTheHostCore) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zept_title_" + std::to_string(::getpid()) + ".wav"))
                         .string();
  host::RunPlan plan;
  plan.options.mode = host::RunMode::HEADLESS;
  plan.options.wavPath = path;
  host::Headless headless;
  host::StandardStreams streams;
  host::HostCore core(std::move(plan), headless, streams);
  std::string error;
  ASSERT_TRUE(core.open(error)) << error;
  {
    Console console(core);
    core.watch(console.machine, console.memory);
    for (std::string_view music : TITLE_TUNE) console.sound.playMusic(music, Where::current());
    while (console.sound.queueStatus().running) console.keyboard.waitPass();
    for (int i = 0; i < 100; ++i) console.keyboard.waitPass();  // some silence after it
    console.sound.shutDown();
    ASSERT_EQ(core.finish(0).status, 0);
  }

  uint32_t rateHz = 0;
  std::vector<int16_t> x = readWav(path, rateHz);
  std::filesystem::remove(path);
  ASSERT_EQ(rateHz, 48000u);
  // The recording ends on a tick boundary: sample-exact in machine time.
  constexpr double SAMPLES_PER_TICK =
      double(PIT_CLOCKS_PER_SOUND_TICK) * host::SYNTH_SAMPLE_RATE_HZ / PIT_CLOCK_HZ;
  uint64_t k = static_cast<uint64_t>(double(x.size()) / SAMPLES_PER_TICK);
  EXPECT_TRUE(host::soundTickStartSample(k) == x.size() ||
              host::soundTickStartSample(k + 1) == x.size())
      << x.size();

  // The notes as the table gives them.
  std::vector<SoundSegment> segments =
      segmentsOf({TITLE_TUNE[0], TITLE_TUNE[1], TITLE_TUNE[2], TITLE_TUNE[3]});
  struct Note {
    uint32_t atTick;
    uint16_t hz;
  };
  std::vector<Note> notes;
  uint32_t at = 0;
  for (const SoundSegment& s : segments) {
    if (s.frequencyHz != 0) notes.push_back({at, s.frequencyHz});
    at += s.durationTicks;
  }
  ASSERT_EQ(at, 6944u);

  int peak = 0;
  for (int16_t v : x) peak = std::max(peak, std::abs(int{v}));
  std::vector<SoundingRun> runs = soundingRuns(x, peak / 8);
  ASSERT_EQ(runs.size(), notes.size());

  for (size_t i = 0; i < notes.size(); ++i) {
    double onsetTicks = (runs[i].begin - runs[0].begin) / SAMPLES_PER_TICK;
    EXPECT_NEAR(onsetTicks, notes[i].atTick, 1.0) << "note " << i;
    size_t margin = 48 * 4;
    double hz = zeroCrossingHz(x, runs[i].begin + margin, runs[i].end - margin, rateHz);
    EXPECT_NEAR(hz, notes[i].hz, 0.5) << "note " << i << " at tick " << notes[i].atTick;
  }
  // The tune: from the first note's start to the end of the last note's gap (9 ticks).
  double tuneTicks = (runs.back().end - runs.front().begin) / SAMPLES_PER_TICK + 9;
  EXPECT_NEAR(tuneTicks, 6944, 1.0);
  EXPECT_NEAR(tuneTicks * PIT_CLOCKS_PER_SOUND_TICK / PIT_CLOCK_HZ, 11.919, 0.002);
}

TEST(WavWriter, AFileThatCannotBeWrittenGivesItsReason) {
  host::WavWriter wav;
  std::string error;
  EXPECT_FALSE(wav.open("/nonexistent-directory/tune.wav", 48000, error));
  EXPECT_NE(error.find("/nonexistent-directory/tune.wav"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  if (std::filesystem::exists("/dev/full")) {
    ASSERT_TRUE(wav.open("/dev/full", 48000, error));
    std::vector<int16_t> second(48000, 100);
    wav.write(second.data(), second.size());
    EXPECT_FALSE(wav.close(error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zept::console
