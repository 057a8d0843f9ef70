// The paddles: the computer's step towards the ball, the limits, and the move handlers.
#include <gtest/gtest.h>

#include <vector>

#include "game/game_state.h"
#include "game/paddles.h"
#include "support/console_fixture.h"

namespace zept::game {
namespace {

class PaddlesTest : public test::ConsoleTest {
 protected:
  GameState& s = gameState();
  // The game functions work on this same state, which outlives a single test, so it is reset
  // through the reference before each one.
  void SetUp() override { s = GameState{}; }
};

TEST_F(PaddlesTest, ComputerSteersItsCentreTowardsTheBall) {
  struct Case {
    float paddleX, ballX, after;
  };
  // The aim point a is paddleX + 10, and the second comparison uses the paddle as the first left
  // it. With 141 and 150.5, 150.5 < 151 moves it to 140, then 150.5 > 150 moves it back to 141.
  const std::vector<Case> cases = {
      {141, 149.5f, 140},  // b <= a - 1
      {141, 150, 140},     //
      {141, 150.5f, 141},  // a - 1 < b < a: down and up again
      {141, 151, 141},     // b = a
      {141, 151.5f, 142},  // b > a
      {141, 300, 142},    {15, 0, 14},
  };
  for (const Case& c : cases) {
    s.posX[COMPUTER_PADDLE] = c.paddleX;
    s.posX[BALL] = c.ballX;
    stepComputerPaddle();
    EXPECT_EQ(s.posX[COMPUTER_PADDLE], c.after) << c.paddleX << " with ball at " << c.ballX;
  }
}

TEST_F(PaddlesTest, ClampsSetAPaddlePastALimitFourPixelsInside) {
  struct Case {
    float x, after;
  };
  // 10 and 290 are the first values to be moved; 11 and 289 stay, although they lie outside 15 to
  // 285.
  const std::vector<Case> cases = {{10, 15},   {5, 15},    {11, 11},   {15, 15},
                                   {289, 289}, {290, 285}, {295, 285}, {140, 140}};
  for (int slot : {PLAYER_PADDLE, COMPUTER_PADDLE}) {
    for (const Case& c : cases) {
      s.posX[PLAYER_PADDLE] = 140;
      s.posX[COMPUTER_PADDLE] = 140;
      s.posX[slot] = c.x;
      clampPaddles();
      EXPECT_EQ(s.posX[slot], c.after) << "slot " << slot << " at " << c.x;
      // The two slots add up to 3, so this is the other paddle, which must stay put.
      EXPECT_EQ(s.posX[3 - slot], 140.0f);
    }
  }
}

TEST_F(PaddlesTest, ComputerAtTheLimitsCyclesThroughFourPixelsBeyond) {
  struct Case {
    float start, ballX;
    std::vector<float> frames;
  };
  // Positions are checked before each step, so a list begins with its start. From 11 the step
  // gives 10, which the clamp turns into 15: a cycle of five frames.
  const std::vector<Case> cases = {
      {15, 0, {15, 14, 13, 12, 11, 15, 14}},
      {285, 319, {285, 286, 287, 288, 289, 285, 286}},
  };
  for (const Case& c : cases) {
    s.posX[COMPUTER_PADDLE] = c.start;
    s.posX[BALL] = c.ballX;
    for (float expected : c.frames) {
      EXPECT_EQ(s.posX[COMPUTER_PADDLE], expected);
      stepComputerPaddle();
      clampPaddles();
    }
  }
}

TEST_F(PaddlesTest, MoveHandlersShiftThePlayerBy5AndReturn) {
  s.posX[PLAYER_PADDLE] = 285;
  console::callSubroutine(movePaddleRight);
  EXPECT_EQ(s.posX[PLAYER_PADDLE], 290.0f);  // no limit in the handler
  console::callSubroutine(movePaddleLeft);
  console::callSubroutine(movePaddleLeft);
  EXPECT_EQ(s.posX[PLAYER_PADDLE], 280.0f);
  EXPECT_EQ(console.keyboard.records().recordCount(), 0);  // every call returned
}

}  // namespace
}  // namespace zept::game
