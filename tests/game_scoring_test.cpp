// Scoring: the exits at the top and the bottom, the serve and its sweep, the game's end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/scan_codes.h"
#include "game/game_state.h"
#include "game/scoring.h"
#include "support/console_fixture.h"

namespace zept::game {
namespace {

class ScoringTest : public test::ConsoleTest {
 protected:
  GameState& s = gameState();
  void SetUp() override {
    s = GameState{};
    // 200 lies outside the serve's 50 to 99, so a ball that was not served again cannot pass for a
    // new one.
    s.posX[BALL] = 200;
  }
  // The distinct frequencies the speaker played, in order.
  std::vector<int> tonesPlayed() {
    // The passes let machine time run on, so that the queued sound is played before the ticks are
    // read.
    for (int i = 0; i < 2000; ++i) console.machine.waitPass();
    std::vector<int> tones;
    for (int f : host.tickFrequencies) {
      // A tone lasting several ticks counts once and silence is skipped, so equal tones with only
      // silence between them also merge into one.
      if (f != 0 && (tones.empty() || tones.back() != f)) tones.push_back(f);
    }
    return tones;
  }
};

TEST_F(ScoringTest, PointsOnlyBeyondTheExits) {
  struct Case {
    float y;
    float player, computer;
  };
  for (Case c : std::vector<Case>{{1, 0, 0}, {0, 1, 0}, {-31, 1, 0}, {200, 0, 0}, {201, 0, 1}}) {
    // A point also serves a new ball, so each row needs a fresh state.
    s = GameState{};
    s.posX[BALL] = 200;
    s.posY[BALL] = c.y;
    scorePoints();
    EXPECT_EQ(s.playerScore, c.player) << "y " << c.y;
    EXPECT_EQ(s.computerScore, c.computer) << "y " << c.y;
  }
}

TEST_F(ScoringTest, PointServesANewBallWithTheSweep) {
  s.posY[BALL] = 202;
  // Speeds and hit count start away from their served values, so the checks below fail unless the
  // serve sets them.
  s.ballDx = -1.1f;
  s.ballDy = 32;
  s.hitCount = 33;
  scorePoints();
  EXPECT_EQ(s.computerScore, 1.0f);
  EXPECT_GE(s.posX[BALL], 50.0f);
  EXPECT_LE(s.posX[BALL], 99.0f);
  EXPECT_EQ(s.posX[BALL], std::floor(s.posX[BALL]));
  EXPECT_GE(s.posY[BALL], 50.0f);
  EXPECT_LE(s.posY[BALL], 59.0f);
  EXPECT_EQ(s.posY[BALL], std::floor(s.posY[BALL]));
  EXPECT_EQ(s.ballDx, 1.0f);
  EXPECT_EQ(s.ballDy, 1.0f);
  EXPECT_EQ(s.hitCount, 1.0f);
  std::vector<int> expected;
  for (int f = 123; f <= 153; ++f) expected.push_back(f);
  EXPECT_EQ(tonesPlayed(), expected);
}

TEST_F(ScoringTest, ServesSpreadOverTheirWholeRange) {
  bool seen[100][10] = {};
  int distinct = 0;
  for (int i = 0; i < 4000; ++i) {
    console::reseedRandom(i * 0.37);
    serveBall();
    int x = static_cast<int>(s.posX[BALL]), y = static_cast<int>(s.posY[BALL]);
    // This must come before the indexing: on failure it leaves the test, so seen is not accessed
    // out of bounds.
    ASSERT_TRUE(x >= 50 && x <= 99 && y >= 50 && y <= 59) << x << ", " << y;
    if (!seen[x][y - 50]) ++distinct;
    seen[x][y - 50] = true;
  }
  // There are 50 * 10 = 500 possible places, and the 4000 seeds must reach more than 300 of them.
  EXPECT_GT(distinct, 300);
}

TEST_F(ScoringTest, MoreThan20PointsEndsTheGameWithItsResult) {
  struct Case {
    float player, computer, result;
  };
  for (Case c : std::vector<Case>{{21, 5, 2}, {20, 21, 1}}) {
    s = GameState{};
    s.playerScore = c.player;
    s.computerScore = c.computer;
    // Scheduled before the call, which leaves by an exception, and relative to now, because the
    // clock runs on between the cases.
    host.scheduleTap(console.machine.nowNs() + 100'000'000, console::scan::A, false, 'a');
    EXPECT_THROW(checkGameOver(), console::ProgramEndRequest);
    // The result must already be stored when the exception leaves checkGameOver: 2 for the
    // player's win, 1 for the computer's.
    EXPECT_EQ(s.gameResult, c.result);
  }
  s = GameState{};
  s.playerScore = 20;
  s.computerScore = 20;
  checkGameOver();  // nothing happens
  EXPECT_EQ(s.gameResult, 0.0f);
}

TEST(PlayAgain, OnlyTheFourAnswersContinue) {
  for (const char* yes : {"y", "Y", "yes", "YES"}) EXPECT_TRUE(acceptsPlayAgain(yes)) << yes;
  // Case must match a whole accepted word, so "Yes" fails, and spaces are not trimmed.
  for (const char* no : {"", "n", "N", "Yes", "yES", "ye", "y ", " y", "yess"}) {
    EXPECT_FALSE(acceptsPlayAgain(no)) << "[" << no << "]";
  }
}

}  // namespace
}  // namespace zept::game
