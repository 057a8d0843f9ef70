// Gamepads through SDL's game controller interface, plugged in before or during play: each
// pad's buttons, d-pad, left stick (left and right) and triggers act as the PC keys of the
// gamepad map (gamepad_map.h). A control that goes down presses its key and one that comes up
// releases it; when two held controls act as one key (the d-pad and the stick), the key stays
// down until both are up. The host core repeats a held key (key_repeat.h). A pad unplugged,
// or the window losing the keyboard, releases whatever it held.
#pragma once

#include <SDL.h>

#include <bitset>
#include <map>
#include <utility>

#include "console/key_event.h"
#include "host/input/gamepad_map.h"
#include "host/input/pad_keys.h"

namespace zept::host::sdl {

// How far a stick or trigger must go (of 32767) to press, and come back to release.
inline constexpr int AXIS_PRESS = 16'000;
inline constexpr int AXIS_RELEASE = 12'000;

// The map's control for an SDL game controller button; COUNT for one it does not name.
GamepadControl controlOfButton(SDL_GameControllerButton button);

class Gamepads {
 public:
  explicit Gamepads(GamepadMap map) : map_(std::move(map)) {}
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // A game controller event (added, removed, button, axis); false for any other event.
  bool handle(const SDL_Event& event);
  // The key events made since the last call.
  void collect(console::KeySink& keys);
  // Releases every control of every pad.
  void releaseAll();
  // Closes every pad (before SDL's game controller subsystem is shut down).
  void close();

  size_t padCount() const { return pads_.size(); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    std::bitset<GAMEPAD_CONTROL_COUNT> held;
  };
  void setControl(Pad& pad, GamepadControl control, bool down);
  void axis(Pad& pad, SDL_GameControllerAxis axis, int value);
  void releasePad(Pad& pad);

  GamepadMap map_;
  PadKeys keys_;  // the PC keys the controls press
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace zept::host::sdl
