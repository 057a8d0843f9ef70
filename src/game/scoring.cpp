#include "game/scoring.h"

#include "console/console.h"
#include "game/game.h"
#include "game/game_state.h"
#include "game/title_page.h"

namespace zept::game {

using console::pollEvents;

namespace {

constexpr Working TOP_EXIT = 1;
constexpr Working BOTTOM_EXIT = 200;
constexpr Working WINNING_SCORE = 20;  // a score above it wins
constexpr int16_t SWEEP_FIRST_HZ = 123;
constexpr int16_t SWEEP_LAST_HZ = 153;
constexpr float SWEEP_TONE_CLOCK_TICKS = 0.5f;
constexpr float PLAYER_LOST = 1;
constexpr float PLAYER_WON = 2;

// The four steps of a point, after the score itself.
void servePoint() {
  GameState& s = gameState();
  serveBall();
  playPointSweep();
  pollEvents();
  s.ballDx = 1;
  pollEvents();
  s.ballDy = 1;
  pollEvents();
  s.hitCount = 1;
}

[[noreturn]] void showResult(std::string_view text) {
  pollEvents();
  console::locateCursor(10, 15);
  pollEvents();
  console::printText(text, true);
  waitForAnyKey();
  pollEvents();
  console::endProgram();
}

}  // namespace

bool acceptsPlayAgain(std::string_view answer) {
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

void serveBall() {
  GameState& s = gameState();
  pollEvents();
  s.posX[BALL] = toSingle(console::floor(Working{console::nextRandom()} * 50) + 50);
  pollEvents();
  s.posY[BALL] = toSingle(console::floor(Working{console::nextRandom()} * 10) + 50);
}

void playPointSweep() {
  for (int16_t f = SWEEP_FIRST_HZ; f <= SWEEP_LAST_HZ; ++f) {
    pollEvents();
    console::playTone(f, SWEEP_TONE_CLOCK_TICKS);
  }
}

void scorePoints() {
  GameState& s = gameState();
  pollEvents();
  if (Working{s.posY[BALL]} < TOP_EXIT) {
    pollEvents();
    s.playerScore = toSingle(Working{s.playerScore} + 1);
    servePoint();
  }
  // A serve places the ball at y 50 to 59, so this never fires after the first test has.
  pollEvents();
  if (Working{s.posY[BALL]} > BOTTOM_EXIT) {
    pollEvents();
    s.computerScore = toSingle(Working{s.computerScore} + 1);
    servePoint();
  }
}

void checkGameOver() {
  GameState& s = gameState();
  pollEvents();
  if (Working{s.playerScore} > WINNING_SCORE) {
    pollEvents();
    s.gameResult = PLAYER_WON;
    pollEvents();
    console::callSubroutine(endOfGameScreen);
  }
  pollEvents();
  if (Working{s.computerScore} > WINNING_SCORE) {
    pollEvents();
    s.gameResult = PLAYER_LOST;
    pollEvents();
    console::callSubroutine(endOfGameScreen);
  }
}

void endOfGameScreen() {
  GameState& s = gameState();
  // Over the playfield as the last frame left it; from the title page this switches and clears.
  pollEvents();
  console::setScreenMode(console::GRAPHICS_MODE_13);
  pollEvents();
  console::setTextColor(4);

  pollEvents();
  if (Working{s.gameResult} == PLAYER_LOST) showResult("You LOST!!");
  pollEvents();
  if (Working{s.gameResult} == PLAYER_WON) showResult("You WON!!!");

  pollEvents();
  console::clearScreen();
  pollEvents();
  console::setTextColor(1);
  pollEvents();
  console::locateCursor(11, 16);
  pollEvents();
  console::printText("Play again?", true);
  pollEvents();
  console::locateCursor(13, 16);
  pollEvents();
  s.playAgainAnswer = console::readLine("Y/N");

  // A quit key typed during the line acts here, before the answer is looked at.
  pollEvents();
  if (acceptsPlayAgain(s.playAgainAnswer)) {
    // Back to the restart point; the records of the abandoned work (this screen's, and those of
    // any handler it interrupted) are released and those handlers' traps are live again, so
    // pausing and resuming any number of times leaves nothing behind.
    console::continueAt(beginPlay);
  }
  pollEvents();
  console::endProgram();
}

}  // namespace zept::game
