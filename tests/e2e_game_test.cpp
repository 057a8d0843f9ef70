// The whole program, headless, driven by scripts: the title page, play, points, the play-again
// prompt, the quit keys, a whole game, Ctrl+C at the prompt and many pauses. Every run must end
// with exit status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/font.h"
#include "support/run_zept.h"

namespace zept::test {
namespace {

// The title tune is over and the title page waits for its key well before this time.
constexpr double PLAY_AT = 12.5;

// A script built line by line.
class Script {
 public:
  Script& at(double seconds, const std::string& action) {
    char time[32];
    std::snprintf(time, sizeof time, "%.4f", seconds);
    text_ += std::string(time) + " " + action + "\n";
    return *this;
  }
  // Fast taps: press and release 10 ms later, one every 20 ms; returns the time after them.
  double taps(double seconds, const std::string& key, int count) {
    for (int i = 0; i < count; ++i, seconds += 0.02) {
      at(seconds, "press " + key);
      at(seconds + 0.01, "release " + key);
    }
    return seconds;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

ZeptRun run(const Script& script, std::vector<std::string> arguments = {}, int exitStatus = 0) {
  RunOptions options;
  options.script = script.text();
  options.arguments = std::move(arguments);
  ZeptRun result = runZept(options);
  EXPECT_EQ(result.exitStatus, exitStatus) << result.err;
  EXPECT_FALSE(result.timedOut);
  return result;
}

bool exists(const ZeptRun& run, const std::string& name) {
  return readFile(run.file(name)).has_value();
}

// A run that the program ends before the script's last shot, "late.txt" or the name given:
// the shot is not taken, and the run says so with exit status 1.
ZeptRun runEndingEarly(const Script& script, std::vector<std::string> arguments = {},
                       const std::string& lateShot = "late.txt") {
  ZeptRun result = run(script, std::move(arguments), 1);
  EXPECT_FALSE(exists(result, lateShot));
  EXPECT_NE(result.err.find("shot " + lateShot + " (line "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(") was not taken: its time "), std::string::npos) << result.err;
  return result;
}

// --- Reading the graphics display --------------------------------------------------------

// The character in text cell (row, column) of the 40-column grid: the glyph whose pixels are
// the cell's non-zero pixels. Pixel row 0 is skipped on text row 1, where the border's top
// edge crosses the score line. '?' when no glyph matches.
char cellChar(const Dump& d, int row, int column) {
  int x0 = 8 * (column - 1), y0 = 8 * (row - 1);
  int firstRow = row == 1 ? 1 : 0;
  for (int code = 32; code <= 126; ++code) {
    const uint8_t* glyph = console::font::glyph8x8(static_cast<uint8_t>(code));
    bool same = true;
    for (int y = firstRow; y < 8 && same; ++y) {
      for (int x = 0; x < 8 && same; ++x) {
        bool on = (glyph[y] >> (7 - x)) & 1;
        same = on == (d.pixel(x0 + x, y0 + y) != 0);
      }
    }
    if (same) return static_cast<char>(code);
  }
  return '?';
}

std::string cellText(const Dump& d, int row, int column, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += cellChar(d, row, column + i);
  return s;
}

// The colours of the lit pixels of a run of cells (pixel row 0 skipped on row 1).
std::vector<int> cellColours(const Dump& d, int row, int column, int length) {
  std::vector<int> colours;
  for (int y = 8 * (row - 1) + (row == 1 ? 1 : 0); y < 8 * row; ++y) {
    for (int x = 8 * (column - 1); x < 8 * (column - 1 + length); ++x) {
      int p = d.pixel(x, y);
      if (p != 0 && std::find(colours.begin(), colours.end(), p) == colours.end()) {
        colours.push_back(p);
      }
    }
  }
  return colours;
}

struct Ball {
  int x, y, pixels;
};
// The ball's centre: the middle of its rings' pixels in colour 10.
std::optional<Ball> findBall(const Dump& d) {
  int minX = 999, maxX = -1, minY = 999, maxY = -1, n = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (d.pixel(x, y) != 10) continue;
      ++n;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  if (n == 0) return std::nullopt;
  return Ball{(minX + maxX) / 2, (minY + maxY) / 2, n};
}

// The left end of the 20-pixel paddle on row y in the colour, or -1.
int paddleX(const Dump& d, int y, int colour) {
  for (int x = 0; x + 20 <= 320; ++x) {
    bool run = true;
    for (int i = 0; i < 20 && run; ++i) run = d.pixel(x + i, y) == colour;
    if (run && (x == 0 || d.pixel(x - 1, y) != colour)) return x;
  }
  return -1;
}

// --- The speaker -------------------------------------------------------------------------

struct Wav {
  int rate = 0;
  std::vector<int16_t> samples;
};

Wav readWav(const std::string& bytes) {
  Wav wav;
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return wav;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    uint32_t size = u32(at + 4);
    if (id == "fmt ") wav.rate = static_cast<int>(u32(at + 12));
    if (id == "data") {
      size = std::min<uint32_t>(size, static_cast<uint32_t>(bytes.size() - at - 8));
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), bytes.data() + at + 8, size / 2 * 2);
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

// The tone in a stretch of the recording, from the rising zero crossings; 0 for silence.
double toneHz(const Wav& wav, double fromSeconds, double toSeconds) {
  size_t from = static_cast<size_t>(fromSeconds * wav.rate);
  size_t to = std::min(wav.samples.size(), static_cast<size_t>(toSeconds * wav.rate));
  std::vector<size_t> rises;
  int peak = 0;
  for (size_t i = from + 1; i < to; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(wav.samples[i])));
    if (wav.samples[i - 1] < 0 && wav.samples[i] >= 0) rises.push_back(i);
  }
  if (peak < 500 || rises.size() < 2) return 0;
  return static_cast<double>(rises.size() - 1) * wav.rate /
         static_cast<double>(rises.back() - rises.front());
}

// --- Title page ----------------------------------------------------------------------------

TEST(Title, FramedPageWithItsTextsAndColours) {
  ZeptRun r = run(Script().at(PLAY_AT - 0.1, "shot title.txt"));
  Dump d = r.dump("title.txt");
  ASSERT_FALSE(d.graphics);
  for (int column = 1; column <= 80; ++column) {
    char star = column % 2 ? '*' : ' ';
    EXPECT_EQ(d.charAt(1, column), star) << column;
    EXPECT_EQ(d.charAt(23, column), star) << column;
  }
  for (int row = 2; row <= 22; ++row) {
    EXPECT_EQ(d.charAt(row, 1), '*') << row;
    EXPECT_EQ(d.charAt(row, 79), '*') << row;
    EXPECT_EQ(d.charAt(row, 80), ' ') << row;
  }
  EXPECT_EQ(d.text[8].substr(33, 9), "ZEPT v2.0");
  EXPECT_EQ(d.text[12].substr(30, 12), "by Zarrowick");
  EXPECT_EQ(d.text[14].substr(27, 25), "press any key to begin...");
  EXPECT_EQ(d.text[14].substr(1, 26), std::string(26, ' '));
  EXPECT_EQ(d.text[23], std::string(80, ' '));
  EXPECT_EQ(d.text[24], std::string(80, ' '));
  // Steady red everywhere on the frame, blinking red for "..." only; column 80 of the side
  // rows was never written and keeps the cleared screen's attribute.
  int wrong = 0;
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool dots = row == 15 && column >= 50 && column <= 52;
      bool unwritten = column == 80 && row != 1 && row != 23;
      int expected = dots ? 0x84 : unwritten ? 0x07 : 0x04;
      if (d.attributeAt(row, column) != expected && wrong++ < 5) {
        ADD_FAILURE() << "attribute at " << row << "," << column << ": "
                      << int{d.attributeAt(row, column)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Title, InvitationComesWhenTheTuneIsNearlyOver) {
  ZeptRun r = run(Script().at(11.5, "shot before.txt").at(11.9, "shot after.txt"),
                  {"--wav", "title.wav", "--speaker", "raw"});
  EXPECT_EQ(r.dump("before.txt").text[14].substr(27, 25), std::string(25, ' '));
  EXPECT_EQ(r.dump("after.txt").text[14].substr(27, 25), "press any key to begin...");
  Wav wav = readWav(r.read("title.wav"));
  ASSERT_GT(wav.rate, 0);
  EXPECT_GT(toneHz(wav, 11.5, 11.8), 0) << "the tune plays while the page waits for it";
  EXPECT_GT(toneHz(wav, 11.85, 11.9), 0) << "its last note still sounds after the invitation";
}

// --- Play ------------------------------------------------------------------------------------

TEST(Play, FirstFrameScoreLineBorderAndFirstBall) {
  ZeptRun r = run(Script()
                      .at(PLAY_AT, "tap Space")
                      .at(PLAY_AT + 0.008, "shot first.txt")
                      .at(PLAY_AT + 0.5, "shot later.txt"));
  Dump first = r.dump("first.txt");
  ASSERT_TRUE(first.graphics);
  std::optional<Ball> ball = findBall(first);
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->x, 35);
  EXPECT_EQ(ball->y, 55);
  EXPECT_EQ(paddleX(first, 180, 4), 140);
  EXPECT_EQ(paddleX(first, 10, 9), 140);
  EXPECT_EQ(cellText(first, 1, 3, 20), "Computer's Score: 0 ");
  EXPECT_EQ(cellText(first, 1, 25, 14), "Your Score: 0 ");
  EXPECT_EQ(cellColours(first, 1, 3, 36), std::vector<int>{15});
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {9, 0}, {9, 190}, {311, 190}, {311, 100}, {160, 190}, {9, 100}}) {
    EXPECT_EQ(first.pixel(x, y), 14) << x << "," << y;
  }
  // Moving right and down by one pixel per frame; the computer's paddle steps towards it by
  // one pixel per frame, so their sum holds until they meet.
  Dump later = r.dump("later.txt");
  std::optional<Ball> moved = findBall(later);
  ASSERT_TRUE(moved);
  int frames = moved->x - 35;
  EXPECT_GT(frames, 20);
  EXPECT_EQ(moved->y - 55, frames);
  EXPECT_EQ(paddleX(later, 10, 9) + moved->x, 175);
}

TEST(Play, MoveKeysStepByFiveAndThePaddlesStayInTheirLimits) {
  Script s;
  s.at(PLAY_AT, "tap Space").at(PLAY_AT + 0.3, "tap F5").at(PLAY_AT + 0.5, "shot right.txt");
  s.at(PLAY_AT + 0.6, "tap F4").at(PLAY_AT + 0.7, "tap F4").at(PLAY_AT + 0.9, "shot left.txt");
  double t = s.taps(PLAY_AT + 1.0, "F4", 40);  // to the lower limit
  s.at(t + 0.2, "shot low.txt");
  // The ball leaves at the bottom meanwhile; the upper limit once the point's sweep is over.
  t = s.taps(PLAY_AT + 3.6, "F5", 70);
  s.at(t + 0.2, "shot high.txt");
  ZeptRun r = run(s);
  EXPECT_EQ(paddleX(r.dump("right.txt"), 180, 4), 145);
  EXPECT_EQ(paddleX(r.dump("left.txt"), 180, 4), 135);
  EXPECT_EQ(paddleX(r.dump("low.txt"), 180, 4), 15);
  EXPECT_EQ(paddleX(r.dump("high.txt"), 180, 4), 285);
}

TEST(Play, PointWithItsSweepAndTheScoreLineAfterIt) {
  // The paddle moved out of the ball's way: the ball leaves at the bottom about 2.4 s in.
  Script s;
  s.at(PLAY_AT, "tap Space");
  s.taps(PLAY_AT + 0.3, "F4", 6);
  for (int i = 0; i <= 40; ++i) {
    s.at(PLAY_AT + 1.5 + 0.05 * i, "shot s" + std::to_string(i) + ".txt");
  }
  s.at(PLAY_AT + 4.0, "shot after.txt");
  ZeptRun r = run(s, {"--wav", "play.wav", "--speaker", "raw"});
  // The sweep: 31 tones rising from 123 to 153 Hz, about 0.85 s in all.
  Wav wav = readWav(r.read("play.wav"));
  ASSERT_GT(wav.rate, 0);
  double sweepStart = -1;
  for (double t = PLAY_AT + 1.5; t < PLAY_AT + 3.0; t += 0.002) {
    double f = toneHz(wav, t, t + 0.02);
    if (f > 118 && f < 128) {
      sweepStart = t;
      break;
    }
  }
  ASSERT_GT(sweepStart, 0) << "no 123 Hz tone after the point";
  EXPECT_NEAR(toneHz(wav, sweepStart + 0.05, sweepStart + 0.2), 127, 4);
  EXPECT_NEAR(toneHz(wav, sweepStart + 0.45, sweepStart + 0.55), 141, 4);
  EXPECT_NEAR(toneHz(wav, sweepStart + 0.7, sweepStart + 0.8), 151, 4);
  EXPECT_EQ(toneHz(wav, sweepStart + 0.95, sweepStart + 1.1), 0) << "the sweep is over";
  // While the sweep holds the game, the screen keeps the frame of the point: the old score
  // line, and the ball where it left the field.
  int during = static_cast<int>((sweepStart + 0.4 - (PLAY_AT + 1.5)) / 0.05);
  ASSERT_LE(during, 40);
  Dump held = r.dump("s" + std::to_string(during) + ".txt");
  EXPECT_EQ(cellText(held, 1, 3, 20), "Computer's Score: 0 ");
  std::optional<Ball> ball = findBall(held);
  ASSERT_TRUE(ball);
  EXPECT_GT(ball->y, 195);
  // The next frames show the point and the new ball, served at x 50 to 99, y 50 to 59.
  Dump after = r.dump("after.txt");
  EXPECT_EQ(cellText(after, 1, 3, 20), "Computer's Score: 1 ");
  EXPECT_EQ(cellText(after, 1, 25, 14), "Your Score: 0 ");
  int next = static_cast<int>((sweepStart + 1.0 - (PLAY_AT + 1.5)) / 0.05) + 1;
  ASSERT_LE(next, 40);
  std::optional<Ball> served = findBall(r.dump("s" + std::to_string(next) + ".txt"));
  ASSERT_TRUE(served);
  // A few frames after the serve, moving right and down along a diagonal from its start.
  EXPECT_GE(served->y, 50);
  EXPECT_LE(served->y, 59 + 20);
  EXPECT_GE(served->x - served->y, 50 - 59);
  EXPECT_LE(served->x - served->y, 99 - 50);
}

TEST(Play, KeysWithoutATrapDoNothing) {
  Script s;
  s.at(PLAY_AT, "tap Space");
  double t = PLAY_AT + 0.2;
  for (const char* key : {"F11", "F12", "Up", "Left", "Right", "Down", "a", "Space"}) {
    s.at(t, std::string("tap ") + key);
    t += 0.06;
  }
  s.at(t + 0.1, "shot after.txt");
  ZeptRun r = run(s);
  ASSERT_TRUE(exists(r, "after.txt")) << "the program ended";
  Dump d = r.dump("after.txt");
  std::optional<Ball> ball = findBall(d);
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->y - 55, ball->x - 35);  // the first rally goes on
  EXPECT_EQ(paddleX(d, 180, 4), 140);
}

TEST(Play, QuitTestEndsThePlayCleanly) {
  for (const char* key : {"q", "Q"}) {
    ZeptRun r = runEndingEarly(Script()
                                   .at(PLAY_AT, "tap Space")
                                   .at(PLAY_AT + 0.5, std::string("tap ") + key)
                                   .at(PLAY_AT + 1.0, "shot late.txt"));
    EXPECT_EQ(r.out, "") << key;  // no report
  }
}

TEST(QuitKeys, EndTheProgramOnTheTitlePageAndInPlay) {
  // KP8 and KP4 with NumLock off are cursor up and left (traps 11 and 12); F4 and F5 quit
  // until play has begun.
  for (const char* key : {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "KP8", "KP4"}) {
    ZeptRun r = runEndingEarly(
        Script().at(4.0, std::string("tap ") + key).at(PLAY_AT - 0.1, "shot late.txt"));
    EXPECT_EQ(r.out, "") << key;
  }
  for (const char* key : {"F2", "F3", "F6", "F7", "F8", "F9", "F10", "KP8", "KP4"}) {
    ZeptRun r = runEndingEarly(Script()
                                   .at(PLAY_AT, "tap Space")
                                   .at(PLAY_AT + 0.5, "shot playing.txt")
                                   .at(PLAY_AT + 0.6, std::string("tap ") + key)
                                   .at(PLAY_AT + 0.8, "shot late.txt"));
    EXPECT_TRUE(exists(r, "playing.txt")) << key;
  }
}

// --- The play-again prompt ------------------------------------------------------------------

TEST(PlayAgain, F1ShowsThePromptAndYResumesTheSameGame) {
  ZeptRun r = run(Script()
                      .at(PLAY_AT, "tap Space")
                      .at(PLAY_AT + 0.5, "shot before.txt")
                      .at(PLAY_AT + 0.52, "tap F1")
                      .at(PLAY_AT + 0.8, "shot prompt.txt")
                      .at(PLAY_AT + 0.9, "type \"y\\n\"")
                      .at(PLAY_AT + 1.2, "shot resumed.txt"));
  Dump prompt = r.dump("prompt.txt");
  EXPECT_EQ(cellText(prompt, 11, 16, 11), "Play again?");
  EXPECT_EQ(cellText(prompt, 13, 16, 5), "Y/N? ");
  EXPECT_EQ(cellColours(prompt, 11, 16, 11), std::vector<int>{1});
  EXPECT_EQ(cellColours(prompt, 13, 16, 4), std::vector<int>{1});
  EXPECT_FALSE(findBall(prompt));  // the playfield is cleared
  EXPECT_EQ(prompt.pixel(9, 100), 0);
  // The cursor: the cell after the prompt inverted with the text colour.
  EXPECT_EQ(prompt.pixel(8 * 20 + 3, 8 * 12 + 3), 1);

  Dump before = r.dump("before.txt");
  Dump resumed = r.dump("resumed.txt");
  EXPECT_EQ(cellText(resumed, 1, 3, 20), "Computer's Score: 0 ");
  EXPECT_EQ(cellColours(resumed, 1, 3, 36), std::vector<int>{1});
  EXPECT_EQ(resumed.pixel(9, 100), 14);
  std::optional<Ball> b0 = findBall(before), b1 = findBall(resumed);
  ASSERT_TRUE(b0 && b1);
  EXPECT_EQ(b1->y - b1->x, b0->y - b0->x) << "the same rally goes on";
  EXPECT_GT(b1->x, b0->x);
  EXPECT_LT(b1->x - b0->x, 30) << "no frames were played while the prompt waited";
}

TEST(PlayAgain, OtherAnswersEndTheProgram) {
  for (const char* answer : {"n\\n", "Yes\\n", "\\n"}) {
    ZeptRun r = runEndingEarly(Script()
                                   .at(PLAY_AT, "tap Space")
                                   .at(PLAY_AT + 0.5, "tap F1")
                                   .at(PLAY_AT + 0.8, std::string("type \"") + answer + "\"")
                                   .at(PLAY_AT + 1.5, "shot late.txt"));
    EXPECT_EQ(r.out, "") << answer;
  }
}

TEST(PlayAgain, F1OnTheTitlePageCutsItShort) {
  ZeptRun r = run(Script()
                      .at(3.0, "tap F1")
                      .at(6.0, "shot prompt.txt")
                      .at(6.5, "type \"YES\\n\"")
                      .at(7.5, "shot play.txt"));
  Dump prompt = r.dump("prompt.txt");
  ASSERT_TRUE(prompt.graphics);
  EXPECT_EQ(cellText(prompt, 11, 16, 11), "Play again?");
  Dump play = r.dump("play.txt");
  ASSERT_TRUE(play.graphics);
  EXPECT_EQ(cellText(play, 1, 3, 20), "Computer's Score: 0 ");
  EXPECT_TRUE(findBall(play));
}

TEST(PlayAgain, CtrlCAtThePromptGivesBreak) {
  ZeptRun r = runEndingEarly(Script()
                                 .at(PLAY_AT, "tap Space")
                                 .at(PLAY_AT + 0.5, "tap F1")
                                 .at(PLAY_AT + 0.8, "type \"ye\"")
                                 .at(PLAY_AT + 1.0, "tap Ctrl+c")
                                 .at(PLAY_AT + 1.5, "shot late.txt"));
  EXPECT_EQ(r.out, "*Break*");
}

TEST(PlayAgain, PausedAndResumedManyTimesWithoutRunningOutOfRecords) {
  Script s;
  s.at(PLAY_AT, "tap Space");
  double t = PLAY_AT + 0.3;
  for (int i = 0; i < 80; ++i, t += 0.4) {
    s.at(t, "tap F1").at(t + 0.1, i % 2 ? "type \"y\\n\"" : "type \"YES\\n\"");
  }
  // Shot late enough for a point's sweep, which holds the key, to be over.
  s.at(t, "tap F5").at(t + 1.2, "shot end.txt");
  ZeptRun r = run(s);
  ASSERT_TRUE(exists(r, "end.txt")) << r.out;
  EXPECT_EQ(r.out, "");  // no "Out of stack space"
  Dump end = r.dump("end.txt");
  EXPECT_EQ(paddleX(end, 180, 4), 145);  // the move keys still work
  EXPECT_EQ(cellColours(end, 1, 3, 36), std::vector<int>{1});
}

// --- A whole game ------------------------------------------------------------------------------

TEST(WholeGame, PlayerWhoDoesNothingLoses) {
  Script s;
  s.at(PLAY_AT, "tap Space");
  s.at(180.0, "shot result.txt");
  s.at(180.1, "tap F1");  // shows the result again and waits anew
  s.at(180.5, "shot again.txt");
  s.at(181.0, "tap a");
  s.at(182.0, "shot late.txt");
  ZeptRun r = runEndingEarly(s, {"--max-seconds", "200"});
  for (const char* name : {"result.txt", "again.txt"}) {
    Dump d = r.dump(name);
    EXPECT_EQ(cellText(d, 10, 15, 10), "You LOST!!") << name;
    EXPECT_EQ(cellColours(d, 10, 15, 10), std::vector<int>{4}) << name;
    // The last frame's score line, drawn before its point was scored.
    EXPECT_EQ(cellText(d, 1, 3, 20), "Computer's Score: 20") << name;
    EXPECT_EQ(cellText(d, 1, 25, 14), "Your Score: 0 ") << name;
  }
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace zept::test
