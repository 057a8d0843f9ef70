#include "game/frame_loop.h"

#include "console/console.h"
#include "game/ball.h"
#include "game/game_state.h"
#include "game/paddles.h"
#include "game/scoring.h"

namespace zept::game {

using console::pollEvents;

namespace {

constexpr int16_t PLAYER_COLOR = 4;
constexpr int16_t COMPUTER_COLOR = 9;
constexpr int16_t BALL_COLOR = 10;
constexpr int16_t BORDER_COLOR = 14;
constexpr int16_t ERASE_COLOR = 0;
constexpr int PADDLE_LAST = 19;  // a paddle is 20 pixels, x + 0 to x + 19
constexpr int BALL_RINGS = 5;

// The pixels x + first to x + last of a paddle's row, at its current or its saved place. Each
// pass reads the place afresh: a move handler may have run at the poll point before it.
void plotPaddleRow(int slot, bool saved, int first, int last, int16_t color) {
  const GameState& s = gameState();
  for (int i = first; i <= last; ++i) {
    pollEvents();
    float x = saved ? s.oldX[slot] : s.posX[slot];
    float y = saved ? s.oldY[slot] : s.posY[slot];
    console::plotPixel(toSingle(Working{x} + i), y, color);
  }
}

// The ball's five rings, radii 1 to 5, at its current or its saved place.
void drawBallRings(bool saved, int16_t color) {
  const GameState& s = gameState();
  for (int r = 1; r <= BALL_RINGS; ++r) {
    pollEvents();
    float x = saved ? s.oldX[BALL] : s.posX[BALL];
    float y = saved ? s.oldY[BALL] : s.posY[BALL];
    console::drawCircle(x, y, static_cast<float>(r), color);
  }
}

// The end-of-frame key read. The loop's end is the program's end: "q" or "Q" ends it cleanly,
// with no report; any other key is consumed and play goes on.
void quitTest() {
  pollEvents();
  std::string key = console::readKey();
  if (key == "q" || key == "Q") console::endProgram();
}

}  // namespace

void drawScoreLine() {
  const GameState& s = gameState();
  pollEvents();
  console::locateCursor(1, 3);
  pollEvents();
  console::printText("Computer's Score:", false);
  pollEvents();
  console::printNumber(s.computerScore, true);
  pollEvents();
  console::locateCursor(1, 25);
  pollEvents();
  console::printText("Your Score:", false);
  pollEvents();
  console::printNumber(s.playerScore, true);
}

void drawBorder() {
  pollEvents();
  console::plotPixel(9.0f, 0.0f, BORDER_COLOR);
  pollEvents();
  console::drawPath("d190r302u190l302");  // from (9, 0) in the colour the pixel left
}

void saveOldPositions() {
  GameState& s = gameState();
  for (int slot = PLAYER_PADDLE; slot <= BALL; ++slot) {
    pollEvents();
    s.oldX[slot] = s.posX[slot];
    pollEvents();
    s.oldY[slot] = s.posY[slot];
  }
}

void drawObjects() {
  for (int pass = 1; pass <= 20; ++pass) {
    plotPaddleRow(PLAYER_PADDLE, false, 0, PADDLE_LAST, PLAYER_COLOR);
    plotPaddleRow(COMPUTER_PADDLE, false, 0, PADDLE_LAST, COMPUTER_COLOR);
    drawBallRings(false, BALL_COLOR);
  }
}

void eraseObjects() {
  // The player's paddle is erased from 6 left of its saved x to 26 right of it: the paddle as
  // drawn there and after one move of 5 to either side.
  plotPaddleRow(PLAYER_PADDLE, true, -6, 26, ERASE_COLOR);
  plotPaddleRow(COMPUTER_PADDLE, true, 0, PADDLE_LAST, ERASE_COLOR);
  drawBallRings(true, ERASE_COLOR);
}

namespace {

// One pass of the frame loop. A function of its own, called once a frame and never folded
// into the loop: a runtime that compiles hot functions anew while they run (a browser's
// WebAssembly) uses the faster code from the next call on, which a loop that never returns
// would never reach.
[[gnu::noinline]] void playFrame() {
  drawScoreLine();
  pollEvents();
  console::reseedRandom(console::secondsSinceMidnight());
  drawBorder();
  saveOldPositions();
  drawObjects();
  bounceOffWalls();
  checkPaddleHits();
  moveBall();
  rebindMoveKeys();
  stepComputerPaddle();
  scorePoints();
  eraseObjects();
  clampPaddles();
  checkGameOver();
  quitTest();
}

}  // namespace

void runFrameLoop() {
  for (;;) playFrame();
}

}  // namespace zept::game
