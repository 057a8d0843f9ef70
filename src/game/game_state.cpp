/*
 * Builds the one shared GameState on the first call.
 */
#include "game/game_state.h"

namespace zept::game {

GameState& gameState() {
  static GameState state;
  return state;
}

}  // namespace zept::game
