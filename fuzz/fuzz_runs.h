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
//
// The targets that take outside input rather than play: the terminal's bytes through its key
// decoder and keyboard (split anywhere, the same keys; every key pressed is released once the
// input stops), a configuration
// file (an error naming its line, or settings that read back the same), and a recording (an
// error naming its line, or a recording that reads back the same, and a replay of it that
// ends with a status of 0 or 1).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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
#include "host/core/host_core.h"
#include "host/input/script.h"
#include "host/record/recording.h"
#include "host/settings/configuration.h"
#include "host/settings/options.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_description.h"
#include "host/terminal/terminal_keyboard.h"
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

// The terminal's bytes, split into reads where the input says, through the key decoder and
// the keyboard that gives the releases a terminal does not send. Input: a flags byte (bit 0:
// the kitty keyboard protocol was confirmed; bit 1: the decoders know xterm's key strings
// from its terminal description, as the front end knows its terminal's), then reads, each a byte
// (bits 0-6: its length; bit 7: the terminal was quiet long enough before it for a waiting Escape
// to be a key) and its bytes. The keys and answers must be the same as from the bytes between two
// quiet times in one read; and once the input stops, no key may stay down: without the kitty
// protocol every press is released in time, with it every key is let go when the terminal is given
// away.
inline std::string runKeyDecoder(const uint8_t* data, size_t size) {
  using namespace host::terminal;
  constexpr uint64_t MS = 1'000'000;
  ByteReader in(data, size);
  const uint8_t flags = in.byte();
  const bool kitty = (flags & 1) != 0;
  KeyDecoder decoder, unsplit;
  if (flags & 2) {
    static const TerminalDescription XTERM = describeTerminal("xterm-256color");
    for (const auto& [bytes, name] : XTERM.keys) {
      decoder.addKeyString(bytes, name);
      unsplit.addKeyString(bytes, name);
    }
  }
  TerminalKeyboard keyboard;
  if (kitty) keyboard.useKittyReleases();
  std::vector<TerminalInput> inputs, unsplitInputs;
  std::vector<console::KeyEvent> events;
  std::string decoded, unsplitDecoded, sinceQuiet;
  const auto describe = [](std::vector<TerminalInput>& from, std::string& to) {
    for (const TerminalInput& input : from) {
      to += input.isKey ? input.key.name + "/" + std::to_string(int(input.key.action)) + " "
                        : "reply " + std::to_string(int(input.reply.kind)) + " ";
    }
  };
  const auto quiet = [&] {
    unsplit.feed(sinceQuiet, unsplitInputs);
    sinceQuiet.clear();
    if (unsplit.pending()) unsplit.flush(unsplitInputs);
    describe(unsplitInputs, unsplitDecoded);
    unsplitInputs.clear();
  };
  uint64_t nowNs = 0;
  const auto deliver = [&] {
    describe(inputs, decoded);
    for (const TerminalInput& input : inputs) {
      if (input.isKey) keyboard.key(input.key, nowNs, events);
    }
    inputs.clear();
    keyboard.releaseDue(nowNs, events);
  };
  while (!in.empty()) {
    const uint8_t read = in.byte();
    if (read & 0x80) {
      nowNs += 40 * MS;
      if (decoder.pending()) decoder.flush(inputs);
      quiet();
    } else {
      nowNs += MS;
    }
    deliver();
    const std::string bytes = in.text(read & 0x7F);
    decoder.feed(bytes, inputs);
    sinceQuiet += bytes;
    deliver();
  }
  nowNs += 40 * MS;
  decoder.flush(inputs);
  quiet();
  if (decoder.pending()) return "the decoder waits for more after its flush";
  deliver();
  if (decoded != unsplitDecoded) {
    return "split reads decode to " + decoded + "\nunsplit to " + unsplitDecoded;
  }
  nowNs = std::max(nowNs, keyboard.nextReleaseNs() == UINT64_MAX ? 0 : keyboard.nextReleaseNs());
  keyboard.releaseDue(nowNs, events);
  if (kitty) keyboard.releaseAll(events);
  if (keyboard.nextReleaseNs() != UINT64_MAX) return "a release is still due";
  std::map<int, bool> down;  // by scan code, 0x100 for E0
  for (const console::KeyEvent& event : events) {
    down[event.scanCode | (event.e0 ? 0x100 : 0)] = !event.release;
  }
  for (const auto& [key, isDown] : down) {
    if (isDown) return "key " + std::to_string(key) + " stays down after the input stopped";
  }
  return "";
}

// A configuration file's text. Either an error "fuzz.conf:LINE: ..." or settings that, written
// out as a configuration, read back to the same.
inline std::string runConfiguration(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::Options options;
  const std::string error = host::parseConfiguration(text, "fuzz.conf", options);
  if (!error.empty()) {
    return error.starts_with("fuzz.conf:") ? "" : "an error without its place: " + error;
  }
  std::string unwritable;
  const std::string written = host::formatConfiguration(options, "", unwritable);
  if (!unwritable.empty()) return "";  // a value no file can hold: said so
  host::Options again;
  if (const std::string reread = host::parseConfiguration(written, "written.conf", again);
      !reread.empty()) {
    return "the written configuration does not read back: " + reread;
  }
  std::string twice = host::formatConfiguration(again, "", unwritable);
  return twice == written ? "" : "the configuration read back differs:\n" + written + "\n" + twice;
}

// A recording's text. Either an error "fuzz.rec:LINE: ..." or a recording that, written out,
// reads back the same, and whose replay (headless, bounded at 5 s of machine time) ends with
// status 0 or, where it leaves the recording, 1.
inline std::string runRecording(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::RecordingParse parse = host::parseRecording(text, "fuzz.rec");
  if (!parse.error.empty()) {
    return parse.error.starts_with("fuzz.rec:") ? "" : "an error without its place: " + parse.error;
  }
  const auto format = [](const host::Recording& recording) {
    std::string out = host::formatRecordingHeader(recording.header);
    for (const host::RecordedEvent& event : recording.events) {
      out += host::formatRecordedEvent(event);
    }
    return out;
  };
  const std::string written = format(parse.recording);
  host::RecordingParse again = host::parseRecording(written, "written.rec");
  if (!again.error.empty()) return "the written recording does not read back: " + again.error;
  if (format(again.recording) != written) return "the recording read back differs";

  host::RunPlan plan;
  plan.options.mode = host::RunMode::HEADLESS;
  plan.options.speedPercent = parse.recording.header.speedPercent;
  plan.options.speaker = parse.recording.header.speaker;
  plan.options.maxMachineNs = 5 * NS_PER_SECOND;
  plan.replay = std::move(parse.recording);
  const HeadlessRun run = runHeadless(std::move(plan));
  if (!run.error.empty()) return "host core: " + run.error;
  return run.end.status == 0 || run.end.status == host::EXIT_FAILED
             ? ""
             : "the replay's status is " + std::to_string(run.end.status);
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
