// Key events for the console from a byte stream, and whole games played with them.
//
// Key events are decoded four bytes each: the delay since the previous event (0-199 ms, or
// 200-255: 0.5 s to 28 s), the scan code with bit 7 for the E0 prefix, release in bit 0 and
// the shift bits in bits 1-7, and the layout's character. Any key, any modifier, presses and
// releases in any order. playGame runs the whole game on the host core with such events in
// place of a script: the fuzzed game and the soak do (runHeadless, the run of any plan, also
// the fuzzed recordings' replays).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_system.h"
#include "console/errors.h"
#include "console/key_event.h"
#include "console/machine_port.h"
#include "console/program_end.h"
#include "console/timebase.h"
#include "game/game.h"
#include "game/game_state.h"
#include "host/core/host_core.h"
#include "host/headless/headless.h"
#include "host/input/script.h"
#include "host/input/timed_keys.h"
#include "host/settings/options.h"
#include "support/test_host.h"

namespace zept::test {

using console::NS_PER_SECOND;

// Reads a fuzz input front to back; past the end every read gives 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Up to n bytes as text.
  std::string text(size_t n) {
    n = std::min(n, size_ - std::min(pos_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string rest() { return text(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Key events from the rest of the input, the first at startNs plus its delay.
inline std::vector<host::TimedKey> decodeKeys(ByteReader& in, uint64_t startNs) {
  std::vector<host::TimedKey> keys;
  uint64_t t = startNs;
  while (!in.empty()) {
    uint8_t delay = in.byte();
    t += delay < 200 ? uint64_t{delay} * 1'000'000 : uint64_t(delay - 199) * NS_PER_SECOND / 2;
    uint8_t code = in.byte();
    uint8_t flags = in.byte();
    uint8_t character = in.byte();
    console::KeyEvent e;
    e.scanCode = code & 0x7F;
    e.e0 = (code & 0x80) != 0;
    e.release = (flags & 1) != 0;
    e.shift = static_cast<uint8_t>(flags >> 1);
    e.character = character;
    keys.push_back({t, e});
  }
  return keys;
}

// Standard output of a game: "" when it is empty, "*Break*", or one error report of a known
// error; otherwise what is wrong with it.
inline std::string gameOutputProblem(const std::string& out) {
  if (out.empty() || out == "*Break*") return "";
  static const std::regex REPORT("\r\n([A-Za-z ]+) in module " + std::string(console::MODULE_NAME) +
                                 " at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  std::smatch match;
  if (std::regex_match(out, match, REPORT)) {
    using namespace console;
    for (int n : {ERROR_RETURN_WITHOUT_GOSUB, ERROR_ILLEGAL_FUNCTION_CALL, ERROR_OVERFLOW,
                  ERROR_OUT_OF_MEMORY, ERROR_TYPE_MISMATCH, ERROR_INPUT_PAST_END,
                  ERROR_OUT_OF_STACK_SPACE}) {
      if (errorMessage(n) == match[1].str()) return "";
    }
  }
  return "game wrote \"" + out + "\"";
}

// One program's life: the whole game from start-up to its end on the host core with the
// headless front end, as the plan says; standard output is captured (it counts as redirected).
struct HeadlessRun {
  std::string error;  // the host core could not start: the rest is not filled in
  host::RunEnd end;
  std::string output;
};

inline HeadlessRun runHeadless(host::RunPlan plan) {
  HeadlessRun run;
  const int speedPercent = plan.options.speedPercent;
  host::Headless headless;
  test::TestStreams streams;
  streams.outputConsole = false;
  host::HostCore core(std::move(plan), headless, streams);
  if (!core.open(run.error)) return run;
  game::gameState() = game::GameState{};  // the record starts at zero in every program
  {
    console::Console console(core, console::ConsoleOptions{speedPercent});
    core.watch(console.machine, console.memory);
    run.end = core.finish(console.run(game::startUp));
  }
  run.output = streams.output;
  return run;
}

struct GameRun {
  std::string broken;  // "" when the exit status was 0 and standard output as it should be
  uint64_t machineNs;  // machine time the game ran for
};

// The game with these options (headless, --max-seconds, --speed), fed the key events.
inline GameRun playGame(const host::Options& options, std::vector<host::TimedKey> keys) {
  host::RunPlan plan;
  plan.options = options;
  plan.keys = std::move(keys);
  const HeadlessRun run = runHeadless(std::move(plan));
  if (!run.error.empty()) return {"host core: " + run.error, 0};
  if (run.end.status != 0) return {"exit status " + std::to_string(run.end.status), run.end.endNs};
  return {gameOutputProblem(run.output), run.end.endNs};
}

}  // namespace zept::test
