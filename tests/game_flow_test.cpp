// The program's flow on the test host: the start-up state, the restart point and its records,
// the end-of-frame quit test, and the quit keys.
#include <gtest/gtest.h>

#include <string>

#include "console/console_system.h"
#include "game/game.h"
#include "game/game_state.h"
#include "host/input/virtual_keyboard.h"
#include "support/test_host.h"

namespace zept::game {
namespace {

constexpr uint64_t US = 1'000;
constexpr uint64_t MS = 1000 * US;
constexpr uint64_t SECOND = 1000 * MS;
// The title page's tune is over and its key wait has begun by then.
constexpr uint64_t TITLE_DONE = 13 * SECOND;

// One run of the game on its own test host, with keys scheduled at machine times.
struct GameRun {
  test::TestHost host;
  console::Console console{host};
  host::VirtualKeyboard keyboard;

  GameRun() {
    host.outputConsole = false;  // an error report would land in host.output
  }
  void key(uint64_t atNs, std::string_view name) {
    for (const auto& e : keyboard.press(name)) host.schedule(atNs, e);
    for (const auto& e : keyboard.release(name)) host.schedule(atNs + 30 * MS, e);
  }
  // Types the text from atNs on, 60 ms per key; returns the time after the last key.
  uint64_t type(uint64_t atNs, std::string_view text) {
    for (char c : text) {
      key(atNs, host::VirtualKeyboard::keyNameForCharacter(c));
      atNs += 60 * MS;
    }
    return atNs;
  }
  int run() { return console.run(startUp); }
  std::string textRow(int row) const {
    std::string s;
    for (int c = 0; c < console::TEXT_COLUMNS; ++c) {
      s += static_cast<char>(console.memory.text[(row - 1) * console::TEXT_COLUMNS + c].character);
    }
    return s;
  }
};

class FlowTest : public ::testing::Test, public GameRun {};

TEST_F(FlowTest, StartUpPlacesPaddlesAndTheFirstBall) {
  host.endAt(2 * SECOND);  // during the title tune
  EXPECT_EQ(run(), 0);
  const GameState& s = gameState();
  EXPECT_EQ(s.posX[BALL], 35.0f);
  EXPECT_EQ(s.posY[BALL], 55.0f);
  EXPECT_EQ(s.ballDx, 1.0f);
  EXPECT_EQ(s.ballDy, 1.0f);
  EXPECT_EQ(s.posX[PLAYER_PADDLE], 140.0f);
  EXPECT_EQ(s.posY[PLAYER_PADDLE], 180.0f);
  EXPECT_EQ(s.posX[COMPUTER_PADDLE], 140.0f);
  EXPECT_EQ(s.posY[COMPUTER_PADDLE], 10.0f);
  EXPECT_EQ(s.hitCount, 0.0f);
  EXPECT_EQ(host.output, "");
}

TEST_F(FlowTest, QuitTestEndsTheProgramCleanly) {
  for (const char* quit : {"q", "Q"}) {
    GameRun game;
    game.key(TITLE_DONE, "Space");
    game.key(TITLE_DONE + SECOND, quit);
    game.host.endAt(TITLE_DONE + 5 * SECOND);
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.host.output, "") << quit;  // no report
    EXPECT_LT(game.console.machine.nowNs(), TITLE_DONE + 2 * SECOND) << quit;
    EXPECT_FALSE(game.console.memory.graphics) << quit;  // back on the text display
    EXPECT_GT(gameState().posX[BALL], 60.0f) << quit;    // after some frames of play
  }
}

TEST_F(FlowTest, PausingAndResumingManyTimesLeavesNoRecordsBehind) {
  key(TITLE_DONE, "Space");
  uint64_t t = TITLE_DONE + SECOND;
  for (int i = 0; i < 100; ++i) {
    key(t, "F1");
    t = type(t + 200 * MS, i % 2 ? "y\n" : "YES\n");
    t += 300 * MS;
  }
  key(t, "F5");
  host.endAt(t + SECOND);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(host.output, "");  // no "Out of stack space"
  // The records of the screens entered through F1 were all released.
  EXPECT_EQ(console.keyboard.records().freeBytes(), console::RECORD_STACK_FREE_BYTES);
  EXPECT_EQ(console.keyboard.records().activationCount(), 1);
  EXPECT_EQ(gameState().gameResult, 0.0f);
  EXPECT_EQ(gameState().playAgainAnswer, "y");
  // Play went on after the last resume: the move key works and the ball is under way.
  EXPECT_EQ(gameState().posX[PLAYER_PADDLE], 145.0f);
}

TEST_F(FlowTest, MoveKeyWhoseHandlerF1InterruptedWorksAfterTheRestart) {
  // F5, then F1 a few microseconds later, just before a sound tick (a pump of the host): at
  // some of these delays F1 is caught at the first poll point of F5's handler, before its
  // move, and the restart abandons that handler.
  const uint64_t f1Ns =
      console::soundTickTimeNs(console::soundTicksUpTo(TITLE_DONE + SECOND)) - 1 * US;
  int interrupted = 0;
  for (uint64_t delayUs = 1; delayUs <= 30; ++delayUs) {
    GameRun game;
    game.key(TITLE_DONE, "Space");
    game.key(f1Ns - delayUs * US, "F5");
    game.key(f1Ns, "F1");
    uint64_t t = game.type(TITLE_DONE + SECOND + 200 * MS, "y\n");
    game.key(t + 300 * MS, "F5");
    game.host.endAt(t + SECOND);
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.host.output, "");
    // Two moves, or only the one after the restart when F1 interrupted the first: either way
    // the press after the restart moved the paddle.
    float x = gameState().posX[PLAYER_PADDLE];
    EXPECT_TRUE(x == 150.0f || x == 145.0f) << "F1 " << delayUs << " us after F5: x " << x;
    if (x == 145.0f) ++interrupted;
    EXPECT_EQ(game.console.keyboard.records().freeBytes(), console::RECORD_STACK_FREE_BYTES);
    EXPECT_EQ(game.console.keyboard.records().activationCount(), 1);
  }
  EXPECT_GT(interrupted, 0);
}

TEST_F(FlowTest, AnswersOtherThanTheFourEndTheProgram) {
  for (const char* answer : {"n\n", "Yes\n", "\n"}) {
    GameRun game;
    game.key(TITLE_DONE, "Space");
    game.key(TITLE_DONE + SECOND, "F1");
    uint64_t t = game.type(TITLE_DONE + SECOND + 200 * MS, answer);
    game.host.endAt(t + 10 * SECOND);
    EXPECT_EQ(game.run(), 0);
    EXPECT_LT(game.console.machine.nowNs(), t + SECOND) << "answer " << answer;
    EXPECT_EQ(game.host.output, "");
  }
}

TEST_F(FlowTest, QuitKeyOnTheTitlePageLeavesThePageOnScreen) {
  key(3 * SECOND, "F4");  // not yet a move key
  host.endAt(30 * SECOND);
  EXPECT_EQ(run(), 0);
  EXPECT_LT(console.machine.nowNs(), 6 * SECOND);  // at the end of the tune string playing
  EXPECT_EQ(textRow(1).substr(0, 6), "* * * ");
  EXPECT_EQ(textRow(9).substr(33, 9), "ZEPT v2.0");
  EXPECT_EQ(textRow(15).substr(27, 3), "   ");  // the invitation never came
}

}  // namespace
}  // namespace zept::game
