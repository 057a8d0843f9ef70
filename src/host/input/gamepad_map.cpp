/*
 * Keeps one PC key name per gamepad control, starting from a table of defaults that set can
 * override. The table and the stored keys share one index, the GamepadControl value, so a row out
 * of place would give a control its neighbour's name and key.
 */
#include "host/input/gamepad_map.h"

#include "host/core/input_file.h"
#include "host/input/virtual_keyboard.h"

namespace zept::host {
namespace {

// A row left out at the table's end still compiles and leaves an empty name and key.
struct ControlSpec {
  std::string_view name;
  std::string_view defaultKey;
};

// In the order of GamepadControl.
constexpr std::array<ControlSpec, GAMEPAD_CONTROL_COUNT> CONTROLS{{
    {"a", "Enter"},
    {"b", "n"},
    {"x", "Space"},
    {"y", "y"},
    {"back", "F2"},
    {"guide", "Space"},
    {"start", "F1"},
    {"leftstick", "Space"},
    {"rightstick", "Space"},
    {"leftshoulder", "Space"},
    {"rightshoulder", "Space"},
    {"dpup", "Space"},
    {"dpdown", "Space"},
    {"dpleft", "F4"},
    {"dpright", "F5"},
    {"misc1", "Space"},
    {"paddle1", "Space"},
    {"paddle2", "Space"},
    {"paddle3", "Space"},
    {"paddle4", "Space"},
    {"touchpad", "Space"},
    {"lefttrigger", "Space"},
    {"righttrigger", "Space"},
    {"stickleft", "F4"},
    {"stickright", "F5"},
}};

}  // namespace

// COUNT is no control: it would index past the table.
std::string_view gamepadControlName(GamepadControl control) {
  return CONTROLS[static_cast<size_t>(control)].name;
}

std::optional<GamepadControl> gamepadControlNamed(std::string_view name) {
  for (size_t i = 0; i < CONTROLS.size(); ++i) {
    if (CONTROLS[i].name == name) return static_cast<GamepadControl>(i);
  }
  return std::nullopt;
}

GamepadMap::GamepadMap() {
  for (size_t i = 0; i < CONTROLS.size(); ++i) keys_[i] = std::string(CONTROLS[i].defaultKey);
}

// Both words are checked before anything is stored, so a refused setting leaves the map as it was.
std::string GamepadMap::set(std::string_view control, std::string_view pcKey) {
  const std::optional<GamepadControl> which = gamepadControlNamed(control);
  if (!which) return quoted(control) + " is not a control of a gamepad";
  // "none" is stored as an empty string, which is what key() then returns.
  if (pcKey == NO_KEY) {
    keys_[static_cast<size_t>(*which)].clear();
    return {};
  }
  if (!VirtualKeyboard::isKeyName(pcKey)) {
    return quoted(pcKey) + " is neither a key name nor " + std::string(NO_KEY);
  }
  keys_[static_cast<size_t>(*which)] = std::string(pcKey);
  return {};
}

}  // namespace zept::host
