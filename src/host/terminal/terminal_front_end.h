// The terminal front end (--terminal): zept plays in the terminal it was started from, with no
// window system, over SSH as well. The text display shows as the terminal's own characters and
// colours, the graphics display as coloured symbols, sixels or kitty images (steady frames, as in
// the window: host/picture/steady_frames.h); the terminal's keys become PC key events (presses
// released a moment later, or the kitty protocol's real releases); an audio device plays the sound
// where there is one. Machine time keeps pace with the wall clock. The terminal is always left as
// it was (terminal_session.h).
#pragma once

#include <memory>
#include <string>

#include "host/core/front_end.h"
#include "host/settings/options.h"

namespace zept::host {

// The terminal front end, or nullptr with the reason in error (no terminal, or one that
// cannot place its cursor).
std::unique_ptr<FrontEnd> openTerminal(const Options& options, std::string& error);

}  // namespace zept::host
