/*
 * Bounces, hits and moves the ball, all on the shared game state. The frame loop tests walls and
 * paddles before moveBall, so a reversed or raised velocity already applies to the same frame's
 * move. Events are polled between steps, and values are read from the state again after each poll.
 */
#include "game/ball.h"

#include "console/console.h"
#include "game/game_state.h"

namespace zept::game {

using console::pollEvents;

namespace {

constexpr Working RIGHT_WALL = 304;
constexpr Working LEFT_WALL = 16;
constexpr Working TOP_HIT_LINE = 16;
constexpr Working BOTTOM_HIT_LINE = 174;
constexpr Working X_SPEED_UP = 1.1f;  // the single nearest 1.1, exactly 1.10000002384185791015625
constexpr Working Y_SPEED_UP = 2;

}  // namespace

void bounceOffWalls() {
  GameState& s = gameState();
  pollEvents();
  if (Working{s.posX[BALL]} > RIGHT_WALL) {
    pollEvents();
    s.ballDx = toSingle(-Working{s.ballDx});
    pollEvents();
    console::playMusic("c");
  }
  pollEvents();
  if (Working{s.posX[BALL]} < LEFT_WALL) {
    pollEvents();
    s.ballDx = toSingle(-Working{s.ballDx});
    pollEvents();
    console::playMusic("c");
  }
}

void checkPaddleHits() {
  GameState& s = gameState();
  // The ball stays put during this loop, so an unmoved paddle matches at one offset at most:
  // paddle x 100 and ball x 121 meet only at 21.
  for (int i = -2; i <= 21; ++i) {
    pollEvents();
    if (Working{s.posY[BALL]} < TOP_HIT_LINE &&
        Working{s.posX[BALL]} == Working{s.posX[COMPUTER_PADDLE]} + i) {
      registerHit();
    }
    pollEvents();
    if (Working{s.posY[BALL]} > BOTTOM_HIT_LINE &&
        Working{s.posX[BALL]} == Working{s.posX[PLAYER_PADDLE]} + i) {
      registerHit();
    }
  }
}

void registerHit() {
  GameState& s = gameState();
  pollEvents();
  s.ballDy = toSingle(-Working{s.ballDy});
  pollEvents();
  console::playMusic("d");
  pollEvents();
  s.hitCount = toSingle(Working{s.hitCount} + 1);
  for (int n = 1; n <= 5; ++n) {
    pollEvents();
    // At most one n matches a given count. On hit 10 a ballDy of 1 has already become -1 and now
    // becomes -2; after hit 50 no further speed-up comes.
    if (Working{s.hitCount} == 10.0 * n) {
      pollEvents();
      s.ballDx = toSingle(Working{s.ballDx} * X_SPEED_UP);
      pollEvents();
      s.ballDy = toSingle(Working{s.ballDy} * Y_SPEED_UP);
    }
  }
}

void moveBall() {
  GameState& s = gameState();
  pollEvents();
  s.posX[BALL] = toSingle(Working{s.posX[BALL]} + s.ballDx);
  pollEvents();
  s.posY[BALL] = toSingle(Working{s.posY[BALL]} + s.ballDy);
}

}  // namespace zept::game
