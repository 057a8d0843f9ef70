// Steady frames: which picture is shown at what machine time, the refresh clock, and, in the
// real game, that every steady picture of play shows the paddles and the ball whole where
// the retrace picture now and then does not.
#include "host/picture/steady_frames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/game.h"
#include "host/core/host_core.h"
#include "support/pictures.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;
constexpr uint64_t MS = 1'000'000;

using test::graphicsWith;

int shownPixel(const SteadyFrames& steady, uint64_t atNs, PictureMode mode = PictureMode::STEADY) {
  const SteadyFrames::Picture picture = steady.picture(atNs, mode);
  return picture.memory ? picture.memory->pixels[0] : -1;
}

TEST(SteadyFrames, ShowsTheLatestWholeFrameUntilItIsLate) {
  SteadyFrames steady;
  EXPECT_EQ(shownPixel(steady, 0), -1) << "nothing yet";
  steady.retrace(graphicsWith(1, 1), 14 * MS);
  EXPECT_EQ(shownPixel(steady, 14 * MS), 1) << "no frame yet: the retrace picture";
  steady.frameComplete(graphicsWith(2, 1), 16 * MS);
  steady.retrace(graphicsWith(3, 2), 28 * MS);  // caught half drawn
  EXPECT_EQ(shownPixel(steady, 28 * MS), 2) << "the whole frame, not the retrace's";
  EXPECT_EQ(shownPixel(steady, 16 * MS + SteadyFrames::LATE_FRAME_NS), 2);
  EXPECT_EQ(shownPixel(steady, 16 * MS + SteadyFrames::LATE_FRAME_NS + 1), 3)
      << "no frame for longer than two retraces: the picture as it stands";
  steady.frameComplete(graphicsWith(4, 2), 50 * MS);
  EXPECT_EQ(shownPixel(steady, 50 * MS), 4) << "frames again";
  EXPECT_EQ(shownPixel(steady, 200 * MS), 4) << "a late frame newer than the retrace stays";
}

TEST(SteadyFrames, RetraceModeShowsTheRetracePictureOnly) {
  SteadyFrames steady;
  steady.retrace(graphicsWith(1, 1), 14 * MS);
  steady.frameComplete(graphicsWith(2, 1), 16 * MS);
  EXPECT_EQ(shownPixel(steady, 16 * MS, PictureMode::RETRACE), 1);
  EXPECT_EQ(shownPixel(steady, 16 * MS), 2) << "the same frames, in the steady mode";
}

TEST(SteadyFrames, StampsChangeWithTheContentOnly) {
  SteadyFrames steady;
  console::DisplayMemory text;
  steady.retrace(text, 14 * MS);
  const uint64_t first = steady.picture(14 * MS, PictureMode::RETRACE).stamp;
  EXPECT_NE(first, 0u);
  steady.retrace(text, 28 * MS);
  EXPECT_EQ(steady.picture(28 * MS, PictureMode::RETRACE).stamp, first) << "the same memory";
  text.blinkVisible = false;
  steady.retrace(text, 42 * MS);
  const uint64_t blinked = steady.picture(42 * MS, PictureMode::RETRACE).stamp;
  EXPECT_NE(blinked, first) << "blinking text changed";
  console::DisplayMemory graphics = graphicsWith(0, 0);
  graphics.blinkVisible = false;
  steady.retrace(graphics, 56 * MS);
  const uint64_t switched = steady.picture(56 * MS, PictureMode::RETRACE).stamp;
  EXPECT_NE(switched, blinked) << "another mode";
  graphics.blinkVisible = true;
  steady.retrace(graphics, 70 * MS);
  EXPECT_EQ(steady.picture(70 * MS, PictureMode::RETRACE).stamp, switched)
      << "the graphics display does not blink";
  graphics.generation = 1;
  steady.retrace(graphics, 84 * MS);
  EXPECT_NE(steady.picture(84 * MS, PictureMode::RETRACE).stamp, switched) << "written";
}

TEST(RefreshClock, LocksToPresentsThatWaitedAndNeverFallsBehind) {
  RefreshClock clock(50);  // 20 ms
  EXPECT_EQ(clock.periodNs(), 20 * MS);
  EXPECT_TRUE(clock.due(0));
  clock.presented(1 * MS, 9 * MS);  // waited until a refresh at 9 ms
  EXPECT_EQ(clock.nextNs(), 29 * MS);
  EXPECT_FALSE(clock.due(26 * MS));
  EXPECT_TRUE(clock.due(27 * MS)) << "started a little ahead of the refresh";
  clock.presented(27 * MS, 27 * MS + 100'000);  // did not wait: no sync to be had
  EXPECT_EQ(clock.nextNs(), 49 * MS) << "a period on";
  clock.skipped(48 * MS);
  EXPECT_EQ(clock.nextNs(), 69 * MS);
  clock.skipped(200 * MS);
  EXPECT_EQ(clock.nextNs(), 220 * MS) << "behind: a period from now, no burst";
  EXPECT_EQ(RefreshClock(0).periodNs(), NS_PER_SECOND / RefreshClock::DEFAULT_REFRESH_HZ);
}

// --- In the real game -------------------------------------------------------------------------

constexpr uint8_t PLAYER_COLOR = 4, COMPUTER_COLOR = 9, BALL_COLOR = 10;

// Whether a row holds 20 pixels in a row of the paddle's colour (the ball drawn over it counts).
bool wholePaddle(const console::DisplayMemory& m, uint8_t color) {
  for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
    int run = 0;
    for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) {
      const uint8_t p = m.pixels[static_cast<size_t>(y * console::GRAPHICS_WIDTH + x)];
      run = p == color || (run > 0 && p == BALL_COLOR) ? run + 1 : 0;
      if (run >= 20) return true;
    }
  }
  return false;
}

struct Ball {
  int pixels = 0;
  int left = 1000, right = -1, top = 1000, bottom = -1;
};
Ball ballOf(const console::DisplayMemory& m) {
  Ball ball;
  for (int y = 0; y < console::GRAPHICS_HEIGHT; ++y) {
    for (int x = 0; x < console::GRAPHICS_WIDTH; ++x) {
      if (m.pixels[static_cast<size_t>(y * console::GRAPHICS_WIDTH + x)] != BALL_COLOR) continue;
      ++ball.pixels;
      ball.left = std::min(ball.left, x);
      ball.right = std::max(ball.right, x);
      ball.top = std::min(ball.top, y);
      ball.bottom = std::max(ball.bottom, y);
    }
  }
  return ball;
}

// Looks at the picture it is shown, in one mode, at pace points a retrace period apart (where
// it never waits).
class Watcher : public FrontEnd {
 public:
  explicit Watcher(PictureMode mode) : mode_(mode) {}
  FrontEndTraits traits() const override {
    constexpr uint64_t RETRACE_NS = NS_PER_SECOND / console::RETRACE_HZ;
    return {.pace = PacePolicy{RETRACE_NS, 0, 0, 0, false},
            .showing = Showing::PICTURES,
            .pictureMode = mode_};
  }
  void show(const FinishedPicture& picture) override { picture_ = &picture; }
  bool waitUntil(uint64_t, uint64_t machineNs) override {
    if (picture_ && picture_->memory()->graphics && machineNs >= 3 * NS_PER_SECOND) {
      look(*picture_->memory());
    }
    return true;
  }
  void look(const console::DisplayMemory& m) {
    const Ball ball = ballOf(m);
    // The ball whole: its five rings (a fixed count of pixels) wherever they lie inside the
    // field; a ball at the field's edge may be cut off.
    const bool inside = ball.left > 12 && ball.right < 308 && ball.top > 12 && ball.bottom < 185;
    if (ball.pixels > 0 && inside) ballPixels = std::max(ballPixels, ball.pixels);
    const bool ballWhole = !inside || ball.pixels == ballPixels || ballPixels == 0;
    ++pictures;
    if (wholePaddle(m, PLAYER_COLOR) && wholePaddle(m, COMPUTER_COLOR) && ballWhole &&
        ball.pixels > 0) {
      ++whole;
    }
  }
  int pictures = 0, whole = 0;
  int ballPixels = 0;

 private:
  PictureMode mode_;
  const FinishedPicture* picture_ = nullptr;
};

TEST(SteadyFramesInPlay, EveryPictureShowsThePaddlesAndTheBallWhole) {
  // F1 and "y" skip the title tune; the paddle moves once play has begun.
  std::string script = "1.0 tap F1\n1.7 type \"y\\n\"\n3.0 tap F5\n";
  for (int i = 0; i < 40; ++i) script += "+0.4 tap " + std::string(i % 4 < 2 ? "F5" : "F4") + "\n";
  ScriptParse parsed = parseScript(script, "play");
  ASSERT_EQ(parsed.error, "");
  RunPlan plan;
  plan.options.mode = RunMode::HEADLESS;
  plan.options.maxMachineNs = 18 * NS_PER_SECOND;
  plan.script = parsed.script;
  auto watch = [&](PictureMode mode) {
    Watcher watcher(mode);
    RunPlan run = plan;
    const RunEnd end = runProgram(std::move(run), watcher, game::startUp);
    EXPECT_EQ(end.status, 0);
    return watcher;
  };
  const Watcher steady = watch(PictureMode::STEADY), faithful = watch(PictureMode::RETRACE);
  ASSERT_GT(steady.pictures, 900);
  ASSERT_GT(steady.ballPixels, 20);
  // A point's sweep or a serve may show the field without the ball for a moment: allow a few.
  EXPECT_GE(steady.whole * 100, steady.pictures * 99) << steady.whole << " of " << steady.pictures;
  EXPECT_LT(faithful.whole * 100, faithful.pictures * 97)
      << "the retrace picture is caught half drawn now and then: " << faithful.whole << " of "
      << faithful.pictures;
}

}  // namespace
}  // namespace zept::host
