// The paddles: the player's move handlers on F4 and F5, the frame's rebinding of those keys,
// the computer's one-pixel step towards the ball, and the limits both are held in.
#pragma once

namespace zept::game {

// Handlers of traps 5 and 4: the player's paddle 5 pixels right or left, no limit checked.
void movePaddleRight();
void movePaddleLeft();
// Ten passes binding trap 5 to movePaddleRight and trap 4 to movePaddleLeft.
void rebindMoveKeys();
// The computer's paddle steers its x + 10 towards the ball's x by one pixel.
void stepComputerPaddle();
// A paddle x below 11 is set to 15, one above 289 to 285.
void clampPaddles();

}  // namespace zept::game
