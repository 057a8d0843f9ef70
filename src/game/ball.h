// The ball: side-wall bounces, paddle hits with their speed-ups, and the move of each frame.
#pragma once

namespace zept::game {

// A ball x beyond 304 or below 16 turns back along x, with the wall note.
void bounceOffWalls();
// A ball beyond a paddle's hit line whose x equals that paddle's x plus a whole offset from -2
// to 21 is hit; the player's paddle is read afresh at every offset.
void checkPaddleHits();
// One hit: turn back along y, the hit note, count it, and at every tenth count up to 50 speed
// up (x by the single 1.1, y by 2).
void registerHit();
// Add the velocity to the ball's place, each sum rounded to single.
void moveBall();

}  // namespace zept::game
