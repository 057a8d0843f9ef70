// Scoring: a point when the ball leaves at the top or the bottom, the serve and its rising
// sweep, the end of the game at more than 20 points, and the end-of-game screen.
#pragma once

#include <string_view>

namespace zept::game {

// A ball y below 1 scores for the player, above 200 for the computer; each point serves anew.
void scorePoints();
// A new ball at x 50..99, y 50..59 from the generator.
void serveBall();
// 31 tones rising from 123 to 153 Hz, half a clock tick each.
void playPointSweep();
// More than 20 points ends the game: the result is set and the end-of-game screen entered.
void checkGameOver();
// The result and a key wait, or (with no result: entered through F1) the play-again prompt.
// Never returns: it ends the program or continues at the restart point.
[[noreturn]] void endOfGameScreen();

// The answers to the play-again prompt that continue the game: exact, whole-line matches.
bool acceptsPlayAgain(std::string_view answer);

}  // namespace zept::game
