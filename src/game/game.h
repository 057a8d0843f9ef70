// The program's control flow: the start-up sequence, the restart point and the quit handler.
// startUp is the routine the console runs; it shows the title page and goes on into play.
#pragma once

namespace zept::game {

// Start-up: clear the text display, bind the quit keys and F1, place the paddles and the first
// ball, show the title page, switch to the graphics display and begin play.
void startUp();
// The restart point: F1 live again, the screen cleared, the frame loop entered. Resets nothing.
void beginPlay();
// Handler of every quit key: ends the program.
void quitHandler();

}  // namespace zept::game
