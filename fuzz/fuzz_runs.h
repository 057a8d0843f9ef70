// One run of each fuzz target: the input decoded, a console started on a machine-time host, the
// work done, and the properties checked. The libFuzzer entry points (fuzz/*_fuzz.cpp) and the
// replay of saved findings (tests/fuzz_regression_test.cpp) share these runs.
//
// Each run returns "" when every property holds, otherwise what broke. The properties:
// - nothing crashes, no sanitizer speaks, nothing hangs: every run is bounded in machine time
//   (the host asks the program to end once the bound has passed), and no wait may stall it;
// - the console's driver returns exit status 0;
// - standard output is redirected into the run, and holds exactly what the way out wrote:
//   nothing after a plain end, "*Break*" after Ctrl+C or Ctrl+Break at a line input, and
//   after a raised run-time error the error report of that error and nothing else.
//
// Key events are decoded as tests/support/key_stream_host.h says: any key, any modifier,
// presses and releases in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_system.h"
#include "console/errors.h"
#include "console/key_event.h"
#include "console/program_end.h"
#include "console/timebase.h"
#include "game/game.h"
#include "game/game_state.h"
#include "host/options.h"
#include "host/script.h"
#include "support/key_stream_host.h"
#include "support/test_host.h"

namespace zept::fuzz {

// The byte reader, the key decoding and the whole game of the key stream host.
using namespace test;

using console::NS_PER_SECOND;

// How a run left the console's routine.
struct WayOut {
  std::optional<console::RuntimeError> error;
  bool breakRequested = false;
};

// The report the console writes for a raised error.
inline std::string expectedReport(const console::RuntimeError& error) {
  return "\r\n" + std::string(console::errorMessage(error.number)) + " in module " +
         std::string(console::MODULE_NAME) + " at address " + console::errorLocation(error.where) +
         "\r\n";
}

inline bool isKnownError(int number) {
  return console::errorMessage(number) != "Unprintable error";
}

// Standard output against the way out.
inline std::string checkOutput(int status, const WayOut& way, const std::string& output) {
  if (status != 0) return "exit status " + std::to_string(status);
  if (way.error) {
    if (!isKnownError(way.error->number)) {
      return "error number " + std::to_string(way.error->number) + " has no message";
    }
    if (output != expectedReport(*way.error)) {
      return "error " + std::to_string(way.error->number) + " reported as \"" + output + "\"";
    }
    return "";
  }
  if (way.breakRequested) {
    return output == "*Break*" ? "" : "break reported as \"" + output + "\"";
  }
  return output.empty() ? "" : "plain end wrote \"" + output + "\"";
}

// A console on the test host with redirected output; the routine runs inside a recorder of its
// way out.
class ConsoleRun {
 public:
  explicit ConsoleRun(uint64_t machineLimitNs) {
    host.outputConsole = false;
    host.endAt(machineLimitNs);
  }
  void schedule(const std::vector<host::TimedKey>& keys) {
    for (const host::TimedKey& k : keys) host.schedule(k.atNs, k.event);
  }
  // Runs body on a console; returns "" or the broken property.
  template <typename Body>
  std::string run(Body body) {
    console::Console console(host);
    current_ = this;
    body_ = [&] { body(console); };
    int status = console.run(&ConsoleRun::routine);
    current_ = nullptr;
    return checkOutput(status, way_, host.output);
  }

  test::TestHost host;

 private:
  static void routine() {
    ConsoleRun& self = *current_;
    try {
      self.body_();
    } catch (const console::RuntimeError& error) {
      self.way_.error = error;
      throw;
    } catch (const console::BreakRequest&) {
      self.way_.breakRequested = true;
      throw;
    }
  }

  static inline ConsoleRun* current_ = nullptr;
  std::function<void()> body_;
  WayOut way_;
};

// --- The targets --------------------------------------------------------------------------

// A music string, with a string and a number variable it may refer to. Input: a byte for the
// notation's mode (bit 0: text or graphics display), a length and the text of string variable
// V, a byte for number variable N, then the music string. Bounded at 120 s of machine time.
inline std::string runMusic(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  uint8_t flags = in.byte();
  std::string variable = in.text(in.byte() % 64);
  double number = static_cast<int8_t>(in.byte());
  std::string music = in.rest();
  ConsoleRun run(120 * NS_PER_SECOND);
  return run.run([&](console::Console&) {
    if (flags & 1) console::setScreenMode(console::GRAPHICS_MODE_13);
    console::setMusicVariable("V", variable);
    console::setMusicVariable("N", number);
    console::playMusic(music);
    // Once more, with the settings the first string left.
    console::playMusic(music);
  });
}

// A path from a start point. Input: x and y of the start point (two bytes each, signed, so
// the point may lie far off the screen), the colour of its pixel, then the path.
inline std::string runPath(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  auto coordinate = [&in] {
    int16_t v = static_cast<int16_t>(in.byte() | (in.byte() << 8));
    return static_cast<float>(v);
  };
  float x = coordinate();
  float y = coordinate();
  int16_t color = in.byte();
  std::string path = in.rest();
  ConsoleRun run(60 * NS_PER_SECOND);
  return run.run([&](console::Console&) {
    console::setScreenMode(console::GRAPHICS_MODE_13);
    console::plotPixel(x, y, color);
    console::drawPath(path);
    console::drawPath(path);
  });
}

// Line input fed a key stream, or redirected input. Input: a flags byte (bit 0 graphics
// display, bit 1 redirected input, bit 2 keys typed ahead before the first line), a length
// and the text of the prompt, then key events (or, with redirected input, the input's bytes).
// Up to four lines are read. Bounded at 20 s of machine time.
inline std::string runReadLine(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  uint8_t flags = in.byte();
  std::string prompt = in.text(in.byte() % 32);
  ConsoleRun run(20 * NS_PER_SECOND);
  if (flags & 2) {
    run.host.inputConsole = false;
    run.host.input = in.rest();
  } else {
    run.schedule(decodeKeys(in, 0));
  }
  std::string tooLong;
  std::string broken = run.run([&](console::Console& console) {
    if (flags & 1) console::setScreenMode(console::GRAPHICS_MODE_13);
    if (flags & 4) {
      // Let the typed-ahead keys arrive before the first prompt.
      for (int i = 0; i < 200; ++i) console.keyboard.waitPass();
    }
    for (int line = 0; line < 4; ++line) {
      std::string answer = console::readLine(prompt);
      if (answer.size() > console::LINE_INPUT_MAX_LENGTH && tooLong.empty()) {
        tooLong = "an answer of " + std::to_string(answer.size()) + " characters";
      }
    }
  });
  return broken.empty() ? tooLong : broken;
}

// The whole game on the headless front end, fed key events from the input for 30 s of machine
// time (the title tune alone holds the title page for about 12 s). Input: a byte for the speed
// (10 % to 265 %), then key events.
inline std::string runGame(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  host::Options options;
  options.mode = host::RunMode::HEADLESS;
  options.maxMachineNs = 30 * NS_PER_SECOND;
  options.speedPercent = 10 + in.byte();
  return playGame(options, decodeKeys(in, 0)).broken;
}

// For the libFuzzer entry points: a broken property stops the fuzzer with its description.
inline int stopOnBroken(const char* target, const std::string& broken) {
  if (!broken.empty()) {
    std::fprintf(stderr, "%s: broken property: %s\n", target, broken.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace zept::fuzz
