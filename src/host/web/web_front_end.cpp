#include "host/web/web_front_end.h"

#include <emscripten.h>

#include "host/screenshot.h"

namespace zept::host::web {
namespace {

// How far machine time may run ahead of the page's clock before the front end sleeps, and the
// deadline it asks for in between.
constexpr double AHEAD_MS = 1.0;
constexpr uint64_t PACE_STEP_NS = 1'000'000;
// However far behind machine time is, the browser gets its thread back this often, so that the
// page draws and takes keys; a timedemo lets it in less often.
constexpr double PACED_YIELD_MS = 8.0;
constexpr double UNPACED_YIELD_MS = 250.0;
constexpr uint64_t UNPACED_STEP_NS = 50'000'000;
// Machine time more than this behind the clock (a tab in the background, a long stall) does
// not race to catch up: the lost time is skipped, as a stall of the machine.
constexpr double MAX_BEHIND_MS = 250.0;
// While the page waits (hidden or paused) the front end looks this often whether it is shown
// again; a hidden page's timers are slowed by the browser anyway.
constexpr double WAITING_POLL_MS = 100.0;
// Samples handed to the page in batches of at least this many (10 ms), and at every yield.
constexpr size_t SAMPLE_BATCH = 480;

}  // namespace

// The page's side: library_page.js and page/page.js.
extern "C" void zept_page_sleep(double ms);
EM_JS(void, zeptPageSamples, (const int16_t* samples, size_t count),
      { Module.zeptPage.samples(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });

WebFrontEnd::WebFrontEnd(const WebSettings& settings)
    : settings_(settings), frames_(std::make_unique<SteadyFrames>(settings.picture)) {
  samples_.reserve(SAMPLE_BATCH * 2);
}

// --- Time ---------------------------------------------------------------------------------

void WebFrontEnd::yieldToPage(double sleepMs) {
  if (dueRetrace_ != nullptr) frames_->retrace(*dueRetrace_, dueRetraceNs_);
  dueRetrace_ = nullptr;
  if (!samples_.empty()) {
    zeptPageSamples(samples_.data(), samples_.size());
    samples_.clear();
  }
  zept_page_sleep(sleepMs);
  lastYieldMs_ = emscripten_get_now();
}

uint64_t WebFrontEnd::keepPace(uint64_t machineNs) {
  nowNs_ = machineNs;
  if (!settings_.paced && machineNs < nextClockCheckNs_) return nextClockCheckNs_;
  double nowMs = emscripten_get_now();
  if (!started_) {
    started_ = true;
    originNs_ = machineNs;
    originMs_ = nowMs;
    lastYieldMs_ = nowMs;
  }
  if (!settings_.paced) {
    // Deadlines come at every sound tick; the clock is read only every UNPACED_STEP_NS.
    nextClockCheckNs_ = machineNs + UNPACED_STEP_NS;
    if (nowMs - lastYieldMs_ >= UNPACED_YIELD_MS) yieldToPage(0);
    return nextClockCheckNs_;
  }
  if (waitWhilePageWaits(machineNs)) nowMs = emscripten_get_now();
  const double machineMs = double(machineNs - originNs_) / 1e6;
  double aheadMs = machineMs - (nowMs - originMs_);
  if (aheadMs < -MAX_BEHIND_MS) {
    originMs_ = nowMs - machineMs;
    aheadMs = 0;
  }
  if (aheadMs > AHEAD_MS) {
    yieldToPage(aheadMs);
  } else if (nowMs - lastYieldMs_ >= PACED_YIELD_MS) {
    yieldToPage(0);
  }
  // The page may have been hidden during the yield: the machine stops at once.
  waitWhilePageWaits(machineNs);
  return machineNs + PACE_STEP_NS;
}

bool WebFrontEnd::waitWhilePageWaits(uint64_t machineNs) {
  if (!waiting_) return false;
  while (waiting_) yieldToPage(WAITING_POLL_MS);
  // The pace goes on from here: the time the page waited is not made up.
  originNs_ = machineNs;
  originMs_ = emscripten_get_now();
  return true;
}

bool WebFrontEnd::idle() {
  yieldToPage(INPUT_IDLE_MS);
  return true;
}

// --- Picture -------------------------------------------------------------------------------

void WebFrontEnd::retrace(const console::DisplayMemory& memory, uint64_t machineNs) {
  if (settings_.paced) {
    frames_->retrace(memory, machineNs);
  } else {
    dueRetrace_ = &memory;
    dueRetraceNs_ = machineNs;
  }
}

void WebFrontEnd::frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) {
  frames_->frameComplete(memory, machineNs);  // paced only: wantsCompleteFrames
}

void WebFrontEnd::pictureModeFromPage(PictureMode mode) {
  if (mode == frames_->mode()) return;
  // The new pictures count their stamps from 1 again: the first of them is rendered whatever
  // stamp the last one shown had.
  frames_ = std::make_unique<SteadyFrames>(mode);
  renderedStamp_ = 0;
}

const PagePicture& WebFrontEnd::picture() {
  const SteadyFrames::Picture shown = frames_->picture(nowNs_);
  if (shown.memory == nullptr || shown.stamp == renderedStamp_) return picture_;
  renderedStamp_ = shown.stamp;
  renderPicture(*shown.memory, pixels_, picture_.width, picture_.height);
  // 0xRRGGBBAA as a number is the bytes R, G, B, A once swapped on this little-endian machine.
  for (uint32_t& pixel : pixels_) pixel = __builtin_bswap32(pixel);
  picture_.rgba = reinterpret_cast<const uint8_t*>(pixels_.data());
  ++picture_.serial;
  return picture_;
}

// --- Keys ----------------------------------------------------------------------------------

void WebFrontEnd::keyFromPage(const KeyInput& input) {
  if (auto event = translator_.translate(input)) keys_.push_back(*event);
}

void WebFrontEnd::focusLost() {
  for (const console::KeyEvent& event : translator_.releaseAll()) keys_.push_back(event);
  padKeys_.releaseAll();
}

void WebFrontEnd::padControlFromPage(std::string_view control, bool down) {
  const std::optional<GamepadControl> which = gamepadControlNamed(control);
  if (!which) return;
  const std::string& key = settings_.gamepad.key(*which);
  if (!key.empty()) padKeys_.hold(key, down);
}

void WebFrontEnd::padKeyFromPage(const std::string& key, bool down) {
  if (VirtualKeyboard::isKeyName(key)) padKeys_.hold(key, down);
}

void WebFrontEnd::waitFromPage(bool waiting) {
  if (waiting && !waiting_) focusLost();
  waiting_ = waiting;
}

bool WebFrontEnd::collectKeys(console::KeySink& keys) {
  for (const console::KeyEvent& event : keys_) keys.keyEvent(event);
  keys_.clear();
  return true;
}

// --- Sound ---------------------------------------------------------------------------------

void WebFrontEnd::playSamples(const int16_t* samples, size_t count) {
  samples_.insert(samples_.end(), samples, samples + count);
  if (samples_.size() >= SAMPLE_BATCH) {
    zeptPageSamples(samples_.data(), samples_.size());
    samples_.clear();
  }
}

}  // namespace zept::host::web
