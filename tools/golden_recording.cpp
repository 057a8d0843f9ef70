// golden_recording OUT: plays one whole game headless and records it into OUT (a recording, as
// zept --record writes them). The player is a front end that reads the game's state and keys
// as a person at the keyboard would: Space on the title page once its tune is nearly over,
// then F4 and F5 taps that keep the paddle under the ball; at 10 points F1, and "yes" and
// Enter at the play-again prompt; after the winning point, Space on the result page, which
// ends the program. The recording is tests/data/golden.rec, which ctest replays with
// --timedemo: any change to the game's timing shows at once.
#include <iostream>
#include <string>
#include <vector>

#include "console/key_event.h"
#include "console/timebase.h"
#include "game/game.h"
#include "game/game_state.h"
#include "host/core/front_end.h"
#include "host/core/host_core.h"
#include "host/input/virtual_keyboard.h"

namespace {

using zept::console::KeyEvent;
using zept::console::KeySink;
using zept::console::NS_PER_SECOND;

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t TITLE_DONE_NS = 12'500 * MS;  // the tune is over, the invitation shown
constexpr uint64_t TAP_HOLD_NS = 30 * MS;        // a key is held this long
constexpr float PADDLE_CENTRE = 10;              // a paddle is 20 pixels from its x
constexpr float DEAD_ZONE = 3;                   // closer than this the paddle stays
constexpr float PAUSE_AT_SCORE = 10;             // F1 once the player has this many points
constexpr float WON = 21;                        // the player's score when the game is won

class Player final : public zept::host::FrontEnd {
 public:
  // A look at the game every millisecond, as a window's pumps, and never a wait.
  zept::host::FrontEndTraits traits() const override {
    return {.pace = zept::host::PacePolicy{MS, 0, 0, 0, false}};
  }
  bool waitUntil(uint64_t, uint64_t machineNs) override {
    nowNs_ = machineNs;
    return true;
  }

  bool collectKeys(KeySink& keys, KeySink&) override {
    if (!held_.empty()) {
      if (nowNs_ < heldSinceNs_ + TAP_HOLD_NS) return true;
      send(keys, keyboard_.release(held_));
      held_.clear();
      return true;
    }
    if (!typing_.empty()) {
      press(keys, typing_.front());
      typing_.erase(typing_.begin());
      return true;
    }
    const zept::game::GameState& s = zept::game::gameState();
    switch (phase_) {
      case Phase::TITLE:
        if (nowNs_ >= TITLE_DONE_NS) {
          press(keys, "Space");
          phase_ = Phase::PLAY;
        }
        break;
      case Phase::PLAY:
        if (s.playerScore >= PAUSE_AT_SCORE) {
          press(keys, "F1");
          typing_ = {"y", "e", "s", "Enter"};
          phase_ = Phase::PLAY_ON;
          break;
        }
        steer(keys, s);
        break;
      case Phase::PLAY_ON:
        if (s.playerScore >= WON) {
          phase_ = Phase::RESULT;
          resultNs_ = nowNs_;
          break;
        }
        steer(keys, s);
        break;
      case Phase::RESULT:
        if (nowNs_ >= resultNs_ + NS_PER_SECOND) {
          press(keys, "Space");
          phase_ = Phase::DONE;
        }
        break;
      case Phase::DONE:
        break;
    }
    return true;
  }

 private:
  enum class Phase { TITLE, PLAY, PLAY_ON, RESULT, DONE };

  void send(KeySink& keys, const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) keys.keyEvent(event);
  }
  void press(KeySink& keys, const std::string& name) {
    send(keys, keyboard_.press(name));
    held_ = name;
    heldSinceNs_ = nowNs_;
  }
  void steer(KeySink& keys, const zept::game::GameState& s) {
    const float offset =
        s.posX[zept::game::BALL] - (s.posX[zept::game::PLAYER_PADDLE] + PADDLE_CENTRE);
    if (offset > DEAD_ZONE) press(keys, "F5");
    if (offset < -DEAD_ZONE) press(keys, "F4");
  }

  zept::host::VirtualKeyboard keyboard_;
  Phase phase_ = Phase::TITLE;
  uint64_t nowNs_ = 0;
  std::string held_;
  uint64_t heldSinceNs_ = 0;
  std::vector<std::string> typing_;
  uint64_t resultNs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: golden_recording OUT\n";
    return 2;
  }
  zept::host::RunPlan plan;
  plan.options.mode = zept::host::RunMode::HEADLESS;
  plan.options.recordPath = argv[1];
  plan.options.maxMachineNs = 3600 * NS_PER_SECOND;
  Player player;
  const zept::host::RunEnd end =
      zept::host::runProgram(std::move(plan), player, zept::game::startUp);
  const zept::game::GameState& s = zept::game::gameState();
  std::cout << "golden_recording: " << argv[1] << ": " << double(end.endNs) / NS_PER_SECOND
            << " s of machine time, " << end.summary.frames << " frames, player " << s.playerScore
            << " computer " << s.computerScore << "\n";
  return end.status;
}
