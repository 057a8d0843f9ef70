// The frame loop: one pass is one frame of play on the graphics display, in a fixed order of
// steps that the ball, paddle and scoring steps rely on.
#pragma once

namespace zept::game {

// Repeats frames until the end-of-frame quit test reads "q" or "Q", which ends the program.
// Left for good by the end-of-game screen, a quit key or a score above 20.
[[noreturn]] void runFrameLoop();

// The frame's own steps.
void drawScoreLine();
void drawBorder();
void saveOldPositions();
void drawObjects();
void eraseObjects();

}  // namespace zept::game
