/*
 * Turns SDL game controller events into presses and releases of the mapped PC keys. handle() finds
 * the pad by its SDL instance id and reduces a button or axis event to controls going down or up.
 * setControl() records each change in the pad's held bits and passes it to keys_, where it waits
 * until collect() hands it to a sink. releasePad() works from the same bits, so an unplugged pad
 * or releaseAll() lets go of just the controls still down.
 */
#include "host/sdl/gamepad.h"

namespace zept::host::sdl {

GamepadControl controlOfButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadControl::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadControl::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadControl::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadControl::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadControl::BACK;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadControl::GUIDE;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadControl::START;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadControl::LEFT_STICK;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadControl::RIGHT_STICK;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadControl::LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadControl::RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadControl::DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadControl::DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadControl::DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadControl::DPAD_RIGHT;
    case SDL_CONTROLLER_BUTTON_MISC1:
      return GamepadControl::MISC1;
    case SDL_CONTROLLER_BUTTON_PADDLE1:
      return GamepadControl::PADDLE1;
    case SDL_CONTROLLER_BUTTON_PADDLE2:
      return GamepadControl::PADDLE2;
    case SDL_CONTROLLER_BUTTON_PADDLE3:
      return GamepadControl::PADDLE3;
    case SDL_CONTROLLER_BUTTON_PADDLE4:
      return GamepadControl::PADDLE4;
    case SDL_CONTROLLER_BUTTON_TOUCHPAD:
      return GamepadControl::TOUCHPAD;
    default:
      return GamepadControl::COUNT;
  }
}

Gamepads::~Gamepads() {
  close();
}

// Held keys are not released here, so a caller who needs the releases calls releaseAll() and
// collect() first. Clearing the map makes a second call, such as the destructor's, do nothing.
void Gamepads::close() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
}

bool Gamepads::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // For an added device SDL gives a device index, but the other events carry the instance id,
      // so the id is read from the opened controller.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads_.contains(id)) {
        SDL_GameControllerClose(controller);  // announced twice: it is open already
      } else {
        pads_[id].controller = controller;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(event.cdevice.which);
      if (it != pads_.end()) {
        // Must precede the erase: the held bits are the record of which keys this pad keeps down.
        releasePad(it->second);
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(event.cbutton.which);
      const GamepadControl control =
          controlOfButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      if (it != pads_.end() && control != GamepadControl::COUNT) {
        setControl(it->second, control, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(event.caxis.which);
      if (it != pads_.end()) {
        axis(it->second, static_cast<SDL_GameControllerAxis>(event.caxis.axis), event.caxis.value);
      }
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::axis(Pad& pad, SDL_GameControllerAxis axis, int value) {
  // Pressed past AXIS_PRESS, released back within AXIS_RELEASE: a stick resting near a
  // threshold does not chatter.
  auto update = [&](GamepadControl control, int along) {
    const bool held = pad.held[static_cast<size_t>(control)];
    if (!held && along >= AXIS_PRESS) setControl(pad, control, true);
    if (held && along < AXIS_RELEASE) setControl(pad, control, false);
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      // Both directions see each movement: at -20000 the left control gets 20000 and is pressed,
      // while the right gets -20000 and is released if held. At 13000 the right control keeps the
      // state it had.
      update(GamepadControl::STICK_LEFT, -value);
      update(GamepadControl::STICK_RIGHT, value);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      update(GamepadControl::LEFT_TRIGGER, value);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      update(GamepadControl::RIGHT_TRIGGER, value);
      break;
    default:
      break;
  }
}

void Gamepads::setControl(Pad& pad, GamepadControl control, bool down) {
  const size_t index = static_cast<size_t>(control);
  // Repeated reports of one state end here, so keys_ gets a control's presses and releases in
  // turn, even when several controls share a key.
  if (pad.held[index] == down) return;
  pad.held[index] = down;
  const std::string& key = map_.key(control);
  if (!key.empty()) keys_.hold(key, down);
}

void Gamepads::releasePad(Pad& pad) {
  for (size_t i = 0; i < GAMEPAD_CONTROL_COUNT; ++i) {
    if (pad.held[i]) setControl(pad, static_cast<GamepadControl>(i), false);
  }
}

// A button still physically down stays released until it is pressed again, but a stick still
// pushed over presses again at its next movement at or past AXIS_PRESS.
void Gamepads::releaseAll() {
  for (auto& [id, pad] : pads_) releasePad(pad);
}

void Gamepads::collect(console::KeySink& keys) {
  keys_.collect(keys);
}

}  // namespace zept::host::sdl
