// The ball: wall bounces, the exact paddle hit test, the speed-ups and the single-precision
// moves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/ball.h"
#include "game/game_state.h"
#include "support/console_fixture.h"

namespace zept::game {
namespace {

class BallTest : public test::ConsoleTest {
 protected:
  // A reference to the state that the game's functions work on, so assigning to s changes that
  // state itself. SetUp therefore has to reset all of it, or hits and speeds would leak from one
  // test into the next.
  GameState& s = gameState();
  void SetUp() override {
    s = GameState{};
    s.posX[PLAYER_PADDLE] = 140;
    s.posY[PLAYER_PADDLE] = 180;
    s.posX[COMPUTER_PADDLE] = 140;
    s.posY[COMPUTER_PADDLE] = 10;
    s.ballDx = 1;
    s.ballDy = 1;
  }
};

TEST_F(BallTest, WallsTurnTheBallOnlyBeyondThem) {
  struct Case {
    float x;
    bool turns;
  };
  // The limits 16 and 304 themselves do not turn the ball, and half a pixel beyond does. At 15.5
  // the ball is already moving right and is turned all the same: position decides, not direction.
  for (Case c : std::vector<Case>{
           {304, false}, {304.5f, true}, {305, true}, {16, false}, {15.5f, true}, {160, false}}) {
    s.posX[BALL] = c.x;
    s.ballDx = 1;
    bounceOffWalls();
    EXPECT_EQ(s.ballDx, c.turns ? -1.0f : 1.0f) << "x " << c.x;
  }
}

TEST_F(BallTest, HitWindowIsWholeOffsetsFromMinus2To21) {
  struct Case {
    float x, y;
    bool hit;
  };
  // The offset is ball x minus paddle x: 138 gives -2 and 161 gives 21, both hits, while 137 and
  // 162 give -3 and 22. An offset of 10.5 lies inside the range but misses, since it is not whole.
  const std::vector<Case> cases = {
      // Bottom paddle at 140, y beyond 174.
      {138, 175, true},
      {161, 175, true},
      {150, 190, true},
      {137, 175, false},
      {162, 175, false},
      {150.5f, 175, false},
      {150, 174, false},
      // Top paddle at 140, y below 16.
      {138, 15, true},
      {161, 15, true},
      {140, -3, true},
      {137, 15, false},
      {162, 15, false},
      {139.5f, 15, false},
      {150, 16, false},
      // Between the hit lines nothing is hit.
      {150, 100, false},
  };
  for (const Case& c : cases) {
    s.posX[BALL] = c.x;
    s.posY[BALL] = c.y;
    // The ball moves down in every case, even at the top paddle, so a hit there shows that the
    // reversal does not depend on the direction of approach.
    s.ballDy = 1;
    s.hitCount = 0;
    checkPaddleHits();
    EXPECT_EQ(s.ballDy, c.hit ? -1.0f : 1.0f) << "ball " << c.x << ", " << c.y;
    EXPECT_EQ(s.hitCount, c.hit ? 1.0f : 0.0f) << "ball " << c.x << ", " << c.y;
  }
}

TEST_F(BallTest, SpeedUpsAtEveryTenthHitUpTo50) {
  // The figures of one rally that starts at (1, 1): x by the single 1.1 rounded each time,
  // y doubled, both signs kept after the reversal.
  const double dxAfter[5] = {1.10000002384185791015625, 1.21000003814697265625,
                             1.3310000896453857421875, 1.4641001224517822265625,
                             1.6105101108551025390625};
  int speedUps = 0;
  for (int hit = 1; hit <= 55; ++hit) {
    float dyBefore = s.ballDy;
    registerHit();
    EXPECT_EQ(s.hitCount, static_cast<float>(hit));
    // True at hits 10, 20, 30, 40 and 50. Running on to 55 shows that ordinary hits after the last
    // speed-up still reverse the ball but leave its speed alone.
    bool speedUp = hit % 10 == 0 && hit <= 50;
    if (speedUp) ++speedUps;
    EXPECT_EQ(s.ballDy, -dyBefore * (speedUp ? 2.0f : 1.0f)) << "hit " << hit;
    if (speedUps > 0) {
      // The table entry stays valid until the next speed-up. Widening a float to double is exact,
      // so this compares the stored value without any tolerance.
      EXPECT_EQ(static_cast<double>(s.ballDx), dxAfter[speedUps - 1]) << "hit " << hit;
    } else {
      EXPECT_EQ(s.ballDx, 1.0f);
    }
  }
  // Five doublings of 1 give 32. The sign is dropped because 55 reversals leave the ball moving
  // the other way.
  EXPECT_EQ(std::abs(s.ballDy), 32.0f);
}

TEST_F(BallTest, MovesRoundEverySumToSingle) {
  struct Case {
    float startX;
    double afterTenMoves;
  };
  // Ten steps of 1.1f from 23 land on 34 exactly, but from 100 each sum is rounded more coarsely
  // and the result falls just short of 111. A total kept in double would come out slightly above
  // 111, so the second case catches wider arithmetic.
  for (Case c : std::vector<Case>{{23, 34.0}, {100, 110.9999847412109375}}) {
    s.posX[BALL] = c.startX;
    s.posY[BALL] = 100;
    s.ballDx = 1.1f;
    s.ballDy = -1;
    for (int i = 0; i < 10; ++i) moveBall();
    EXPECT_EQ(static_cast<double>(s.posX[BALL]), c.afterTenMoves) << "from " << c.startX;
    EXPECT_EQ(s.posY[BALL], 90.0f);
  }
}

TEST_F(BallTest, BallHitAtTheTopStaysBeyondTheLineAndIsHitAgain) {
  s.posX[BALL] = 150;
  s.posY[BALL] = 14;
  s.ballDy = -1;
  // At y 14 the ball is beyond the line at 16 and turns to +1. One move takes it to 15, still
  // beyond the line, and to x 151, still a whole offset within the paddle, so the next check turns
  // it back and counts a second hit.
  checkPaddleHits();
  moveBall();
  EXPECT_EQ(s.ballDy, 1.0f);
  EXPECT_EQ(s.posY[BALL], 15.0f);
  checkPaddleHits();
  EXPECT_EQ(s.ballDy, -1.0f);
  EXPECT_EQ(s.hitCount, 2.0f);
}

}  // namespace
}  // namespace zept::game
