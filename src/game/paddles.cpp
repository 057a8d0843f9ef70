/*
 * Moves both paddles and keeps them on the playfield. Key handlers shift the player's x and
 * stepComputerPaddle the computer's, both in the shared game record. Neither checks a limit, so an
 * x can be out of range until clampPaddles next runs.
 */
#include "game/paddles.h"

#include "console/console.h"
#include "game/game_state.h"

namespace zept::game {

using console::pollEvents;

namespace {

constexpr int PLAYER_STEP = 5;
constexpr int COMPUTER_STEP = 1;
constexpr int AIM_OFFSET = 10;
constexpr Working LOWER_LIMIT = 11;
constexpr float LOWER_RESET = 15;
constexpr Working UPPER_LIMIT = 289;
constexpr float UPPER_RESET = 285;
constexpr int16_t MOVE_RIGHT_TRAP = 5;
constexpr int16_t MOVE_LEFT_TRAP = 4;

void movePlayer(int step) {
  GameState& s = gameState();
  pollEvents();
  s.posX[PLAYER_PADDLE] = toSingle(Working{s.posX[PLAYER_PADDLE]} + step);
  pollEvents();
  console::returnFromSubroutine();
}

// From 15 a step left gives 10, which is below 11 and becomes 15 again; 290 likewise goes back to
// 285. 11 and 289 themselves stay.
void clamp(int slot) {
  GameState& s = gameState();
  pollEvents();
  if (Working{s.posX[slot]} < LOWER_LIMIT) {
    pollEvents();
    s.posX[slot] = LOWER_RESET;
  }
  pollEvents();
  if (Working{s.posX[slot]} > UPPER_LIMIT) {
    pollEvents();
    s.posX[slot] = UPPER_RESET;
  }
}

}  // namespace

void movePaddleRight() {
  movePlayer(PLAYER_STEP);
}
void movePaddleLeft() {
  movePlayer(-PLAYER_STEP);
}

// Each pass makes the same two bindings and polls before each, 20 polls in all.
void rebindMoveKeys() {
  for (int pass = 1; pass <= 10; ++pass) {
    pollEvents();
    console::setKeyTrapHandler(MOVE_RIGHT_TRAP, movePaddleRight);
    pollEvents();
    console::setKeyTrapHandler(MOVE_LEFT_TRAP, movePaddleLeft);
  }
}

// With x at 140 the aim is 150: a ball at 150 moves nothing, one at 160 gives 141.
void stepComputerPaddle() {
  GameState& s = gameState();
  float& x = s.posX[COMPUTER_PADDLE];
  pollEvents();
  if (Working{x} + AIM_OFFSET > Working{s.posX[BALL]}) {
    pollEvents();
    x = toSingle(Working{x} - COMPUTER_STEP);
  }
  // Tested again with the value the first test left: a fractional ball x just left of the aim
  // takes the step back.
  pollEvents();
  if (Working{x} + AIM_OFFSET < Working{s.posX[BALL]}) {
    pollEvents();
    x = toSingle(Working{x} + COMPUTER_STEP);
  }
}

void clampPaddles() {
  clamp(PLAYER_PADDLE);
  clamp(COMPUTER_PADDLE);
}

}  // namespace zept::game
