// The music notation on its own: what a string does to the settings and which segments it
// yields, with the durations, frequencies and errors of the notation.
#include "console/music_notation.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "console/errors.h"
#include "game/title_page.h"
#include "support/console_fixture.h"

namespace zept::console {
namespace {

using test::errorRaisedBy;

using game::TITLE_TUNE;

struct RecordingSink : MusicSink {
  std::vector<SoundSegment> segments;
  int commands = 0;
  void command() override { ++commands; }
  void segment(const SoundSegment& s) override { segments.push_back(s); }
};

struct Notation {
  MusicState state;
  MusicVariables variables;
  RecordingSink sink;

  // Plays the string; returns the error it raises, or 0.
  int play(std::string_view music) {
    return errorRaisedBy(
        [&] { interpretMusic(music, state, variables, sink, std::source_location::current()); });
  }
  uint32_t ticks() const {
    return std::accumulate(sink.segments.begin(), sink.segments.end(), 0u,
                           [](uint32_t t, const SoundSegment& s) { return t + s.durationTicks; });
  }
};

TEST(MusicDuration, UnitsOfLengthsTemposAndDots) {
  struct Case {
    int tempo, length, dots;
    uint32_t units;
  } cases[] = {
      {120, 1, 0, 800}, {120, 16, 0, 50}, {120, 9, 0, 88},  {120, 4, 1, 300},
      {120, 4, 2, 350}, {120, 4, 0, 200}, {32, 1, 0, 3000}, {255, 64, 0, 5},
      {255, 64, 3, 8},  {120, 4, 9, 397}, {150, 3, 1, 319},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noteDurationUnits(c.tempo, c.length, c.dots), c.units)
        << "T" << c.tempo << " L" << c.length << " dots " << c.dots;
  }
}

TEST(MusicDuration, UnitsBecomeOneAndAHalfTicksCapped) {
  EXPECT_EQ(unitsToTicks(43), 64);
  EXPECT_EQ(unitsToTicks(6), 9);
  EXPECT_EQ(unitsToTicks(1), 1);
  EXPECT_EQ(unitsToTicks(43690), 65535);
  EXPECT_EQ(unitsToTicks(65535), 65535);
}

TEST(MusicFrequency, OctavesFromTheOctaveSixTable) {
  const uint16_t octave6[] = {4186, 4435, 4699, 4978, 5274, 5588,
                              5920, 6272, 6645, 7040, 7459, 7902};
  const uint16_t octave2[] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
  const uint16_t octave1[] = {131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233, 247};
  for (int s = 0; s < 12; ++s) {
    EXPECT_EQ(noteFrequencyHz(6, s), octave6[s]);
    EXPECT_EQ(noteFrequencyHz(2, s), octave2[s]);
    EXPECT_EQ(noteFrequencyHz(1, s), octave1[s]);
  }
  EXPECT_EQ(noteFrequencyHz(0, 0), 65);
  EXPECT_EQ(noteFrequencyHz(3, 0), 523);
  EXPECT_EQ(noteFrequencyHz(4, 0), 1047);
}

TEST(MusicNotation, BounceNoteAtTheTitleSettings) {
  Notation run;
  ASSERT_EQ(run.play("t120 l16 o1 c"), 0);
  ASSERT_EQ(run.sink.segments.size(), 2u);
  EXPECT_EQ(run.sink.segments[0], (SoundSegment{true, 131, 64}));
  EXPECT_EQ(run.sink.segments[1], (SoundSegment{false, 0, 9}));
  EXPECT_EQ(run.sink.commands, 4);
}

TEST(MusicNotation, TitleStringsAndTheSettingsTheyLeave) {
  Notation run;
  for (std::string_view music : TITLE_TUNE) {
    run.sink.segments.clear();
    ASSERT_EQ(run.play(music), 0) << music;
    EXPECT_EQ(run.sink.segments.size(), 37u) << music;
    EXPECT_EQ(run.ticks(), 1736u) << music;
    int sounding = 0, rests = 0;
    for (const SoundSegment& s : run.sink.segments) {
      if (s.note && s.frequencyHz != 0) ++sounding;
      if (s.note && s.frequencyHz == 0) ++rests;
    }
    EXPECT_EQ(sounding, 15) << music;
    EXPECT_EQ(rests, 7) << music;
  }
  EXPECT_EQ(run.state.tempo, 120);
  EXPECT_EQ(run.state.octave, 1);
  EXPECT_EQ(run.state.defaultLength, 16);
  EXPECT_EQ(run.state.articulation, Articulation::NORMAL);
  EXPECT_EQ(run.state.mode, MusicMode::FOREGROUND);

  // The first string opens with "b9" and a rest of length 16.
  run = Notation{};
  ASSERT_EQ(run.play(TITLE_TUNE[0]), 0);
  EXPECT_EQ(run.sink.segments[0], (SoundSegment{true, 247, 115}));
  EXPECT_EQ(run.sink.segments[1], (SoundSegment{false, 0, 16}));
  EXPECT_EQ(run.sink.segments[2], (SoundSegment{true, 0, 75}));

  // The bounce notes rely on what the title left behind.
  for (std::string_view music : TITLE_TUNE) run.play(music);
  run.sink.segments.clear();
  ASSERT_EQ(run.play("c"), 0);
  ASSERT_EQ(run.play("d"), 0);
  ASSERT_EQ(run.sink.segments.size(), 4u);
  EXPECT_EQ(run.sink.segments[0], (SoundSegment{true, 131, 64}));
  EXPECT_EQ(run.sink.segments[2], (SoundSegment{true, 147, 64}));
}

// The first sounding segment of each string, at tempo 120, length 4 unless set.
TEST(MusicNotation, WhatAStringSounds) {
  struct Case {
    const char* music;
    uint16_t hz;
    uint16_t ticks;
  } cases[] = {
      {"o 2l1 6c", 262, 64},                       // blanks inside numbers
      {"O2L16C", 262, 64},                         // upper case
      {"o2a-", 415, 262},                          // flat stays in the octave
      {"o2a -", 415, 262},                         // blank before the sign
      {"o2b-", 466, 262},                          // B flat is A sharp
      {"o2g#", 415, 262},                          // sharp
      {"o2f+", 370, 262},                          // "+" is sharp too
      {"o2a8", 440, 130},                          // a note's own length
      {"o2a0", 440, 262},                          // length 0 is the default
      {"o2a4.", 440, 393},                         // dotted: 300 units, 262 + 37 gap units
      {"o2a;", 440, 262},                          // ";" after a note's (absent) length
      {"o6>c", 4186, 262},                         // ">" at octave 6 stays
      {"o0<c", 65, 262},                           // "<" at octave 0 stays
      {"o3>>c", 2093, 262},   {"n37", 523, 262},   // note number: octave 3, C
      {"n84", 7902, 262},     {"o+3c", 523, 262},  // "+" before a number is skipped
      {"o--2c", 262, 262},                         // two minus signs cancel
      {"t0120o2c", 262, 262},                      // a leading zero
      {"o2mlc", 262, 300},                         // legato: the whole 200 units
      {"o2msc", 262, 225},                         // staccato: 150 units
      {"t255l64c", 1047, 6},                       // the shortest note: 5 units, 4 sounding
  };
  for (const Case& c : cases) {
    Notation run;
    ASSERT_EQ(run.play(c.music), 0) << c.music;
    ASSERT_FALSE(run.sink.segments.empty()) << c.music;
    EXPECT_EQ(run.sink.segments[0].frequencyHz, c.hz) << c.music;
    EXPECT_EQ(run.sink.segments[0].durationTicks, c.ticks) << c.music;
    EXPECT_TRUE(run.sink.segments[0].note) << c.music;
  }
}

TEST(MusicNotation, GapsOfEachArticulation) {
  struct Case {
    const char* music;
    std::vector<SoundSegment> segments;
  } cases[] = {
      {"c", {{true, 1047, 262}, {false, 0, 37}}},
      {"msc", {{true, 1047, 225}, {false, 0, 75}}},
      {"mlc", {{true, 1047, 300}}},
      {"mlmnc", {{true, 1047, 262}, {false, 0, 37}}},
      {"msn0", {{true, 0, 300}}},  // articulation does not apply to a rest
      {"mlp2", {{true, 0, 600}}},  // nor to a pause
      {"n0;8", {{true, 0, 150}}},  // a rest of length 8
      {"n0", {{true, 0, 300}}},    // a rest of the default length
      {"n0.", {{true, 0, 450}}},   // with a dot
      {"p4..", {{true, 0, 525}}},  // a pause with two dots
      {"p0", {}},                  // a pause of 0 does nothing
      {"p0.", {}},                 //   even with a dot
      {"t120", {}},                // settings only
      {"o4 mb mf <> l8", {}},
  };
  for (const Case& c : cases) {
    Notation run;
    ASSERT_EQ(run.play(c.music), 0) << c.music;
    EXPECT_EQ(run.sink.segments, c.segments) << c.music;
  }
}

TEST(MusicNotation, ModesAndNumbersAtTheirLimits) {
  Notation run;
  ASSERT_EQ(run.play("mb"), 0);
  EXPECT_EQ(run.state.mode, MusicMode::BACKGROUND);
  ASSERT_EQ(run.play("m f"), 0);
  EXPECT_EQ(run.state.mode, MusicMode::FOREGROUND);
  ASSERT_EQ(run.play("o6l64t255"), 0);
  EXPECT_EQ(run.state.octave, 6);
  EXPECT_EQ(run.state.defaultLength, 64);
  EXPECT_EQ(run.state.tempo, 255);
  ASSERT_EQ(run.play("o0l1t32"), 0);
  EXPECT_EQ(run.state.octave, 0);
  EXPECT_EQ(run.state.defaultLength, 1);
  EXPECT_EQ(run.state.tempo, 32);
  ASSERT_EQ(run.play("o;"), 0);  // no digits before the ";": 0
  EXPECT_EQ(run.state.octave, 0);
  // A five-digit number is read when it ends the string.
  ASSERT_EQ(run.play("t00200"), 0);
  EXPECT_EQ(run.state.tempo, 200);
  // "N" leaves the octave alone.
  ASSERT_EQ(run.play("o2n1"), 0);
  EXPECT_EQ(run.state.octave, 2);
}

TEST(MusicNotation, FaultsRaiseTheirErrors) {
  struct Case {
    const char* music;
    int error;
  } cases[] = {
      {"1", ERROR_ILLEGAL_FUNCTION_CALL},       {".", ERROR_ILLEGAL_FUNCTION_CALL},
      {",", ERROR_ILLEGAL_FUNCTION_CALL},       {";", ERROR_ILLEGAL_FUNCTION_CALL},
      {"#", ERROR_ILLEGAL_FUNCTION_CALL},       {"c d h", ERROR_ILLEGAL_FUNCTION_CALL},
      {"n85", ERROR_ILLEGAL_FUNCTION_CALL},     {"o7", ERROR_ILLEGAL_FUNCTION_CALL},
      {"l0", ERROR_ILLEGAL_FUNCTION_CALL},      {"l65", ERROR_ILLEGAL_FUNCTION_CALL},
      {"t31", ERROR_ILLEGAL_FUNCTION_CALL},     {"t256", ERROR_ILLEGAL_FUNCTION_CALL},
      {"p65", ERROR_ILLEGAL_FUNCTION_CALL},     {"c65", ERROR_ILLEGAL_FUNCTION_CALL},
      {"o-1", ERROR_ILLEGAL_FUNCTION_CALL},     {"n", ERROR_ILLEGAL_FUNCTION_CALL},
      {"o", ERROR_ILLEGAL_FUNCTION_CALL},       {"l", ERROR_ILLEGAL_FUNCTION_CALL},
      {"p", ERROR_ILLEGAL_FUNCTION_CALL},       {"t", ERROR_ILLEGAL_FUNCTION_CALL},
      {"oc", ERROR_ILLEGAL_FUNCTION_CALL},      {"o+", ERROR_ILLEGAL_FUNCTION_CALL},
      {"o -", ERROR_ILLEGAL_FUNCTION_CALL},     {"c-", ERROR_ILLEGAL_FUNCTION_CALL},
      {"f-", ERROR_ILLEGAL_FUNCTION_CALL},      {"b#", ERROR_ILLEGAL_FUNCTION_CALL},
      {"e+", ERROR_ILLEGAL_FUNCTION_CALL},      {"m", ERROR_ILLEGAL_FUNCTION_CALL},
      {"m ", ERROR_ILLEGAL_FUNCTION_CALL},      {"mx", ERROR_ILLEGAL_FUNCTION_CALL},
      {"m1", ERROR_ILLEGAL_FUNCTION_CALL},      {"t12000c", ERROR_ILLEGAL_FUNCTION_CALL},
      {"t120000", ERROR_ILLEGAL_FUNCTION_CALL}, {"t65656", 0},  // 65656 mod 65536 is 120
      {"x", ERROR_ILLEGAL_FUNCTION_CALL},       {"xnone;", ERROR_ILLEGAL_FUNCTION_CALL},
      {"o=none;", ERROR_ILLEGAL_FUNCTION_CALL}, {"o=;", ERROR_ILLEGAL_FUNCTION_CALL},
      {"x1a;", ERROR_ILLEGAL_FUNCTION_CALL},
  };
  for (const Case& c : cases) {
    Notation run;
    EXPECT_EQ(run.play(c.music), c.error) << c.music;
  }
}

TEST(MusicNotation, AFaultLeavesWhatCameBeforeIt) {
  Notation run;
  EXPECT_EQ(run.play("t200 l8 c d o9 e"), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(run.sink.segments.size(), 4u);  // c and d, each with its gap
  EXPECT_EQ(run.state.tempo, 200);
  EXPECT_EQ(run.state.defaultLength, 8);
  EXPECT_EQ(run.state.octave, 4);
}

TEST(MusicNotation, VariableReferences) {
  Notation run;
  run.variables.set("tune", std::string("o2 c"));
  run.variables.set("Oct", 2.5);  // rounds to 2, halves to even
  run.variables.set("len", 8.0);
  run.variables.set("neg", -3.0);
  run.variables.set("big", 1e6);

  ASSERT_EQ(run.play("o4 XTUNE; d"), 0);  // reading resumes after the reference
  ASSERT_EQ(run.sink.segments.size(), 4u);
  EXPECT_EQ(run.sink.segments[0].frequencyHz, 262);
  EXPECT_EQ(run.sink.segments[2].frequencyHz, 294);  // the referenced "o2" stays in force

  ASSERT_EQ(run.play("o=oct; l = len ;"), 0);
  EXPECT_EQ(run.state.octave, 2);
  EXPECT_EQ(run.state.defaultLength, 8);
  ASSERT_EQ(run.play("o-=neg;"), 0);  // a sign before the reference
  EXPECT_EQ(run.state.octave, 3);

  EXPECT_EQ(run.play("o=neg;"), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(run.play("t=big;"), ERROR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(run.play("xoct;"), ERROR_TYPE_MISMATCH);
  EXPECT_EQ(run.play("o=tune;"), ERROR_TYPE_MISMATCH);
  EXPECT_EQ(run.play("xtune"), ERROR_ILLEGAL_FUNCTION_CALL);  // no ";"
}

TEST(MusicNotation, NestingFiveLevelsBelowTheStringGiven) {
  Notation run;
  run.variables.set("L5", std::string("c"));
  run.variables.set("L4", std::string("xl5;"));
  run.variables.set("L3", std::string("xl4;"));
  run.variables.set("L2", std::string("xl3;"));
  run.variables.set("L1", std::string("xl2;"));
  run.variables.set("L0", std::string("xl1;"));
  run.variables.set("SELF", std::string("c xself;"));

  EXPECT_EQ(run.play("xl1;"), 0);  // five levels
  EXPECT_EQ(run.sink.segments.size(), 2u);
  EXPECT_EQ(run.play("xl0;"), ERROR_OUT_OF_MEMORY);  // six
  run.sink.segments.clear();
  EXPECT_EQ(run.play("xself;"), ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(run.sink.segments.size(), 10u);  // five c's went in first
}

TEST(MusicVariables, NamesAreLettersFirstWithoutRegardToCase) {
  EXPECT_EQ(MusicVariables::canonicalName("tune$"), "TUNE$");
  EXPECT_EQ(MusicVariables::canonicalName(" a 1_b "), "A1_B");
  EXPECT_EQ(MusicVariables::canonicalName(""), "");
  EXPECT_EQ(MusicVariables::canonicalName("1a"), "");
  EXPECT_EQ(MusicVariables::canonicalName("a;b"), "");
  MusicVariables variables;
  EXPECT_FALSE(variables.set("9", 1.0));
  EXPECT_TRUE(variables.set("x", 1.0));
  EXPECT_TRUE(variables.set("X", std::string("c")));  // replaces, and may change its kind
  ASSERT_NE(variables.find("X"), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::string>(*variables.find("X")));
}

}  // namespace
}  // namespace zept::console
