// The game's one record of variables, the slots of its moving objects, and the arithmetic
// rule of every stored number: formed in working precision, rounded to single when stored.
#pragma once

#include <array>
#include <string>

#include "console/console.h"

namespace zept::game {

using console::Working;

// Selects one moving object in the position arrays; element 0 is never used.
enum ObjectSlot : int { PLAYER_PADDLE = 1, COMPUTER_PADDLE = 2, BALL = 3 };

struct GameState {
  std::array<float, 4> posX{};  // left end of a paddle, centre of the ball
  std::array<float, 4> posY{};  // row of a paddle, centre of the ball
  std::array<float, 4> oldX{};  // where this frame draws and erases the objects
  std::array<float, 4> oldY{};
  float ballDx = 0;  // movement per frame, pixels; positive is to the right
  float ballDy = 0;  // positive is downwards
  float hitCount = 0;
  float playerScore = 0;
  float computerScore = 0;
  float gameResult = 0;  // 0 no result, 1 the player lost, 2 the player won
  std::string playAgainAnswer;
};

// Poll points: pollEvents comes before every action of the game (a console call or a change
// of a field) and before every pass of every loop; where a pass and the first action of its
// body would poll twice in a row, with nothing in between, one call serves both. Which action
// a key-trap handler runs before decides what a resumed game continues from.

// The record the whole game works on, alive from program start to program end.
GameState& gameState();

// A working value stored into a single-precision field: rounded to nearest, ties to even.
inline float toSingle(Working value) {
  return static_cast<float>(value);
}

}  // namespace zept::game
