// What a gamepad's controls press: each control, by its name in the configuration's [gamepad]
// section, acts as a PC key (a key name of the script, virtual_keyboard.h) or as nothing
// ("none"). By default the d-pad and the left stick steer with F4 and F5, Start is F1, A is
// Enter, Y types "y", B "n", Back is F2, and every other button is Space, so that any button
// ends the title page's wait and the result page. The front end that reads the pad maps its
// own controls onto these names (sdl/gamepad.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zept::host {

enum class GamepadControl : uint8_t {
  A,
  B,
  X,
  Y,
  BACK,
  GUIDE,
  START,
  LEFT_STICK,
  RIGHT_STICK,
  LEFT_SHOULDER,
  RIGHT_SHOULDER,
  DPAD_UP,
  DPAD_DOWN,
  DPAD_LEFT,
  DPAD_RIGHT,
  MISC1,
  PADDLE1,
  PADDLE2,
  PADDLE3,
  PADDLE4,
  TOUCHPAD,
  LEFT_TRIGGER,
  RIGHT_TRIGGER,
  STICK_LEFT,
  STICK_RIGHT,
  COUNT
};
inline constexpr size_t GAMEPAD_CONTROL_COUNT = static_cast<size_t>(GamepadControl::COUNT);

// The word for a control that presses nothing.
inline constexpr std::string_view NO_KEY = "none";

// A control's name in the configuration ("a", "dpleft", "stickright", ...).
std::string_view gamepadControlName(GamepadControl control);
std::optional<GamepadControl> gamepadControlNamed(std::string_view name);

class GamepadMap {
 public:
  GamepadMap();  // the default map

  // Makes the control act as pcKey (a key name, or "none"). Returns why it cannot, "" when set.
  std::string set(std::string_view control, std::string_view pcKey);

  // The key name the control acts as; "" for none.
  const std::string& key(GamepadControl control) const {
    return keys_[static_cast<size_t>(control)];
  }
  friend bool operator==(const GamepadMap&, const GamepadMap&) = default;

 private:
  std::array<std::string, GAMEPAD_CONTROL_COUNT> keys_;
};

}  // namespace zept::host
