// The window front end: the one a player uses. A resizable window titled "zept" (with what the
// run is doing: run_status.h) shows steady frames at the display's refresh (steady_frames.h; or
// the retrace picture with --picture retrace, and at once rather than at the refresh with
// --vsync off), 4:3, letterboxed and sharply scaled (scaling.h); the keyboard's events become
// PC key events, and so do a gamepad's (gamepad.h); an audio device plays the speaker's
// samples; machine time is kept locked to the wall clock by sleeping whenever it runs ahead.
// Closing the window ends the
// program through the console's end sequence. Alt+Enter toggles fullscreen; Ctrl+Alt+S saves a
// screenshot in the pictures folder (desktop_screenshot.h).
#pragma once

#include <memory>
#include <string>

#include "host/core/front_end.h"
#include "host/settings/options.h"

namespace zept::host {

// The window for the given options, or nullptr with the reason in error (no display).
std::unique_ptr<FrontEnd> openWindow(const Options& options, std::string& error);

}  // namespace zept::host
