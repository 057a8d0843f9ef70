// A virtual game controller of SDL's own (SDL_JoystickAttachVirtualEx), for the tests of the
// window's gamepads: every button and axis SDL's game controller interface knows, each at its
// own index, so that SDL maps it as a game controller with nothing else to say.
#pragma once

#include <SDL.h>

namespace zept::test {

// Plugs the pad in; returns its device index, or -1 (SDL_GetError says why).
inline int attachVirtualPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "zept test pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace zept::test
