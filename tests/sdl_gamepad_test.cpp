// Gamepads: a virtual game controller of SDL's own, its buttons and stick, as PC key events.
#include "host/sdl/gamepad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/virtual_pad.h"

namespace zept::host::sdl {
namespace {

// Feeds a virtual joystick through SDL's real event queue and compares the key events that come
// out, written as short hex strings. A test changes a button or axis, pumps the queue so that the
// pads see each event, then collects the keys. The fixture owns the joystick and its device index,
// which teardown uses to undo whatever the test left attached.
struct Events : console::KeySink {
  std::vector<console::KeyEvent> list;
  void keyEvent(const console::KeyEvent& event) override { list.push_back(event); }
  // "3F" for a press of scan code 3Fh, "^3F" for its release.
  std::string text() const {
    std::string out;
    for (const console::KeyEvent& e : list) {
      char code[8];
      std::snprintf(code, sizeof code, "%s%02X", e.release ? "^" : "", e.scanCode);
      out += (out.empty() ? "" : " ") + std::string(code);
    }
    return out;
  }
};

// SDL's game controller subsystem with a virtual pad that can be plugged in.
class SdlGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL looks at this hint while it initialises, so it has to be set before SDL_Init.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The pads object is a member and outlives SDL_Quit, so it is closed here while SDL still
    // runs. The joystick is closed before its device is detached.
    pads->close();
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    SDL_Quit();
  }

  void plugIn() {
    device = test::attachVirtualPad();
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // The pads learn of the new device only from its queued event, so the count is right only
    // after a pump.
    pump();
    ASSERT_EQ(pads->padCount(), 1u);
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    pump();
  }
  void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick, a, static_cast<Sint16>(value));
    pump();
  }
  void pump() {
    // Setting a virtual button or axis only stores a state; this update turns the change into
    // queued events.
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads->handle(event);
  }
  std::string collected() {
    Events events;
    pads->collect(events);
    return events.text();
  }

  std::unique_ptr<Gamepads> pads = std::make_unique<Gamepads>(GamepadMap());
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlGamepad, ButtonsPressTheirKeys) {
  plugIn();
  struct Case {
    SDL_GameControllerButton button;
    std::string keys;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_START, "3B ^3B"},       // F1
      {SDL_CONTROLLER_BUTTON_A, "1C ^1C"},           // Enter
      {SDL_CONTROLLER_BUTTON_Y, "15 ^15"},           // y
      {SDL_CONTROLLER_BUTTON_B, "31 ^31"},           // n
      {SDL_CONTROLLER_BUTTON_BACK, "3C ^3C"},        // F2
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "3E ^3E"},   // F4
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "3F ^3F"},  // F5
      {SDL_CONTROLLER_BUTTON_X, "39 ^39"},           // any other button: Space
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "39 ^39"},
  };
  for (const Case& c : cases) {
    button(c.button, true);
    button(c.button, false);
    // An exact match per button also shows that collecting leaves nothing behind for the next
    // case.
    EXPECT_EQ(collected(), c.keys) << SDL_GameControllerGetStringForButton(c.button);
  }
}

TEST_F(SdlGamepad, StickSteersWithoutChatterAndSharesTheDpadsKey) {
  plugIn();
  axis(SDL_CONTROLLER_AXIS_LEFTX, 20'000);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 13'000);  // still past the release threshold
  EXPECT_EQ(collected(), "3F");
  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);  // F5 is down already
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_EQ(collected(), "");  // the d-pad still holds F5
  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_EQ(collected(), "^3F");
  // Full left presses F4, and -5,000 is near enough to the centre to let it go.
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32'768);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -5'000);
  EXPECT_EQ(collected(), "3E ^3E");
}

TEST_F(SdlGamepad, ConfiguredMapAndUnpluggingReleases) {
  GamepadMap map;
  ASSERT_EQ(map.set("a", "Shift+F5"), "");
  ASSERT_EQ(map.set("x", "none"), "");
  pads = std::make_unique<Gamepads>(map);
  plugIn();
  button(SDL_CONTROLLER_BUTTON_X, true);
  button(SDL_CONTROLLER_BUTTON_X, false);
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(collected(), "2A 3F");  // left Shift, then F5
  SDL_JoystickClose(joystick);
  // Cleared, like the device index below, so that teardown does not close or detach a second time.
  joystick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  device = -1;
  pump();
  // The releases run in reverse order, F5 before the Shift that was pressed for it.
  EXPECT_EQ(collected(), "^3F ^2A");
  EXPECT_EQ(pads->padCount(), 0u);
}

}  // namespace
}  // namespace zept::host::sdl
