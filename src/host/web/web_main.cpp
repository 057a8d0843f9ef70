// zept in a page: the entry points page/page.js calls. zept_run plays one run of the program
// with the command line the page made from its address (a recording to play back, a timedemo,
// or play with a recording kept for saving), on the browser front end; the others hand the
// page's keys, focus and picture setting over between two of the run's yields.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/core/host_core.h"
#include "host/core/run_plan.h"
#include "host/record/recording.h"
#include "host/settings/options.h"
#include "host/web/web_front_end.h"

namespace {

using namespace zept::host;

// The longest KeyboardEvent.code a key of the keyboard has, with room to spare.
constexpr size_t KEY_CODE_BYTES = 64;

// The run in progress, if any.
web::WebFrontEnd* running = nullptr;

// The arguments, one a line (the page's command line).
std::vector<std::string> argumentLines(const char* text) {
  std::vector<std::string> arguments;
  std::string line;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      arguments.push_back(line);
      line.clear();
    } else {
      line += *c;
    }
  }
  if (!line.empty()) arguments.push_back(line);
  return arguments;
}

}  // namespace

extern "C" {

// One run of the program; returns its exit status when it has ended (the page calls it through
// WebAssembly.promising, so that it may suspend). arguments: zept's command line, one argument
// a line. steadyFrames: the picture of complete frames (else every retrace's).
EMSCRIPTEN_KEEPALIVE int zept_run(const char* arguments, int steadyFrames) {
  if (running != nullptr) return EXIT_USAGE;  // one run at a time
  ParsedOptions parsed = parseOptions(argumentLines(arguments));
  if (!parsed.error.empty()) {
    std::cerr << "zept: " << parsed.error << "\n";
    return EXIT_USAGE;
  }
  RunPlan plan;
  if (std::string error; !planRun(parsed.options, plan, error)) {
    std::cerr << error << "\n";
    return EXIT_USAGE;
  }
  web::WebSettings settings;
  settings.paced = !plan.options.timedemo();
  settings.sound = !plan.options.timedemo();
  settings.picture = steadyFrames != 0 ? PictureMode::STEADY : PictureMode::RETRACE;
  settings.gamepad = plan.options.gamepad;
  web::WebFrontEnd frontEnd(settings);
  // The page's entry points reach the front end only while the run is on, however it ends.
  struct Running {
    explicit Running(web::WebFrontEnd& frontEnd) { running = &frontEnd; }
    ~Running() { running = nullptr; }
  } on(frontEnd);
  return runProgram(std::move(plan), frontEnd, zept::game::startUp).status;
}

// Where the page writes a key event's KeyboardEvent.code (UTF-8, ending in a zero byte) before
// it calls zept_key, between two yields of the run: nothing may be put on the program's stack
// from outside while the run is suspended on it.
EMSCRIPTEN_KEEPALIVE char* zept_key_code() {
  static char code[KEY_CODE_BYTES];
  return code;
}

}  // extern "C"

namespace {

// What the page wrote into zept_key_code(), however long it was.
const char* textFromPage() {
  char* text = zept_key_code();
  text[KEY_CODE_BYTES - 1] = '\0';
  return text;
}

}  // namespace

extern "C" {

// A key event of the page, its KeyboardEvent.code in zept_key_code(): press (an auto-repeat
// too) or release, the code point of KeyboardEvent.key when it is one character (else 0), and
// flags: 1 the key is AltGraph, 2 NumLock, 4 CapsLock, 8 ScrollLock on after the event.
EMSCRIPTEN_KEEPALIVE void zept_key(int pressed, uint32_t typed, int flags) {
  if (running == nullptr) return;
  web::KeyInput input;
  input.code = textFromPage();
  input.pressed = pressed != 0;
  input.typed = typed;
  input.altGraph = (flags & 1) != 0;
  input.numLock = (flags & 2) != 0;
  input.capsLock = (flags & 4) != 0;
  input.scrollLock = (flags & 8) != 0;
  running->keyFromPage(input);
}

// The page lost the keyboard: every held key is let go.
EMSCRIPTEN_KEEPALIVE void zept_focus_lost() {
  if (running != nullptr) running->focusLost();
}

// A gamepad's control, its name (as the gamepad map has it: "a", "dpleft", "stickright", ...)
// in zept_key_code(), went down or up.
EMSCRIPTEN_KEEPALIVE void zept_pad_control(int down) {
  if (running != nullptr) running->padControlFromPage(textFromPage(), down != 0);
}

// One of the page's on-screen controls holds (down) or lets go of the PC key whose name (a key
// name of the script: "F4", "Enter", "y") is in zept_key_code(); it is repeated as a gamepad's.
EMSCRIPTEN_KEEPALIVE void zept_pad_key(int down) {
  if (running != nullptr) running->padKeyFromPage(textFromPage(), down != 0);
}

// The page is hidden or paused (1), or shown again (0): machine time waits meanwhile.
EMSCRIPTEN_KEEPALIVE void zept_page_waits(int waiting) {
  if (running != nullptr) running->waitFromPage(waiting != 0);
}

// Machine time of the run in progress, in seconds (0 when none is).
EMSCRIPTEN_KEEPALIVE double zept_machine_seconds() {
  return running != nullptr ? double(running->machineNs()) / 1e9 : 0;
}

// The compact form of the recording at path (recording.h), for a link that replays it; "" when
// it has none (a clock reading that machine time does not make, a damaged file).
EMSCRIPTEN_KEEPALIVE const char* zept_compact_recording(const char* path) {
  static std::string compact;
  const RecordingParse parsed = loadRecording(path);
  std::string error;
  compact = parsed.error.empty() ? compactRecording(parsed.recording, error) : "";
  return compact.c_str();
}

EMSCRIPTEN_KEEPALIVE void zept_steady_frames(int steady) {
  if (running != nullptr) {
    running->pictureModeFromPage(steady != 0 ? PictureMode::STEADY : PictureMode::RETRACE);
  }
}

// The picture to draw: the address of four 32-bit words, its serial (changes with the pixels),
// width, height and the address of its RGBA bytes; 0 when no run is in progress.
EMSCRIPTEN_KEEPALIVE const uint32_t* zept_picture() {
  static uint32_t words[4];
  if (running == nullptr) return nullptr;
  const web::PagePicture& picture = running->picture();
  words[0] = picture.serial;
  words[1] = static_cast<uint32_t>(picture.width);
  words[2] = static_cast<uint32_t>(picture.height);
  words[3] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture.rgba));
  return words;
}

}  // extern "C"
