#include "game/game.h"

#include "console/console.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/scoring.h"
#include "game/title_page.h"

namespace zept::game {

using console::pollEvents;

void startUp() {
  GameState& s = gameState();
  s = GameState{};  // every number 0, the answer empty, as at program start

  pollEvents();
  console::clearScreen();
  pollEvents();
  console::printText("initializing...", true);
  for (int16_t n = 2; n <= 12; ++n) {
    pollEvents();
    console::enableKeyTrap(n);
    pollEvents();
    console::setKeyTrapHandler(n, quitHandler);
  }

  pollEvents();
  s.ballDx = 1;
  pollEvents();
  s.ballDy = 1;
  pollEvents();
  s.posX[PLAYER_PADDLE] = 140;
  pollEvents();
  s.posY[PLAYER_PADDLE] = 180;
  pollEvents();
  s.posX[COMPUTER_PADDLE] = 140;
  pollEvents();
  s.posY[COMPUTER_PADDLE] = 10;

  // The first serve comes from the generator's start state: the same place in every run, and
  // without the 50 added to the x of later serves.
  pollEvents();
  s.posX[BALL] = toSingle(console::floor(Working{console::nextRandom()} * 50));
  pollEvents();
  s.posY[BALL] = toSingle(console::floor(Working{console::nextRandom()} * 10) + 50);

  pollEvents();
  console::enableKeyTrap(1);
  pollEvents();
  console::setKeyTrapHandler(1, endOfGameScreen);
  showTitlePage();
  pollEvents();
  console::setScreenMode(console::GRAPHICS_MODE_13);
  beginPlay();
}

void beginPlay() {
  pollEvents();
  console::enableKeyTrap(1);
  pollEvents();
  console::setKeyTrapHandler(1, endOfGameScreen);
  pollEvents();
  console::clearScreen();
  runFrameLoop();
}

void quitHandler() {
  pollEvents();
  console::endProgram();
}

}  // namespace zept::game
