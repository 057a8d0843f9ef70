// The throughput benchmark's player and frame counter, linked into a copy of zept (zept_timedemo)
// with the linker's symbol wrapping: the game's calls of reseedRandom (once per frame, in the
// frame loop and nowhere else) and printNumber (the two scores of the score line, once each per
// frame) pass through here first. Nothing else of the program changes.
//
// - Frames: each reseedRandom is one frame of play.
// - Player: at the start of each frame the player's paddle is steered towards the ball with one
//   F4 or F5 tap (a press and a release), as a player at the keyboard would, so rallies last
//   and the computer's paddle has a ball to follow. The taps go to the console's key
//   interceptor like any host's key events.
// - At exit one line goes to standard error: "frames N computer C player P", the frames of
//   play and the score line last drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/console_system.h"
#include "console/key_event.h"
#include "console/scan_codes.h"
#include "game/game_state.h"

namespace {

constexpr float PADDLE_CENTRE = 10;  // a paddle is 20 pixels from its x
constexpr float DEAD_ZONE = 3;       // closer than this the paddle stays

uint64_t g_frames = 0;
float g_scores[2] = {0, 0};  // computer, player: the order of the score line
unsigned g_nextScore = 0;

void report() {
  std::fprintf(stderr, "frames %llu computer %g player %g\n",
               static_cast<unsigned long long>(g_frames), double(g_scores[0]), double(g_scores[1]));
}

const bool REGISTERED = [] { return std::atexit(report) == 0; }();

void tap(uint8_t scanCode) {
  zept::console::Keyboard& keys = zept::console::activeConsole().keyboard;
  keys.keyEvent({scanCode, false, false, 0, 0});
  keys.keyEvent({scanCode, false, true, 0, 0});
}

void steer() {
  using namespace zept::game;
  const GameState& s = gameState();
  float offset = s.posX[BALL] - (s.posX[PLAYER_PADDLE] + PADDLE_CENTRE);
  if (offset > DEAD_ZONE) tap(zept::console::scan::F5);   // trap 5: the paddle moves right
  if (offset < -DEAD_ZONE) tap(zept::console::scan::F4);  // trap 4: left
}

}  // namespace

// zept::console::reseedRandom(double) and zept::console::printNumber(float, bool).
extern "C" void __real__ZN4zept7console12reseedRandomEd(double x);
extern "C" void __real__ZN4zept7console11printNumberEfb(float value, bool endLine);

extern "C" void __wrap__ZN4zept7console12reseedRandomEd(double x) {
  // F4 and F5 end the program until the first frame has bound them to the paddle.
  if (++g_frames > 1) steer();
  __real__ZN4zept7console12reseedRandomEd(x);
}

extern "C" void __wrap__ZN4zept7console11printNumberEfb(float value, bool endLine) {
  g_scores[g_nextScore] = value;
  g_nextScore ^= 1u;
  __real__ZN4zept7console11printNumberEfb(value, endLine);
}
