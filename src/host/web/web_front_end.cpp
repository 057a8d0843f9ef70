#include "host/web/web_front_end.h"

#include <emscripten.h>

#include "host/picture/screenshot.h"

namespace zept::host::web {
namespace {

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
    : settings_(settings),
      pacer_(settings.paced ? PAGE_PACE : PAGE_TIMEDEMO_PACE),
      frames_(std::make_unique<SteadyFrames>(settings.picture)) {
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
}

namespace {
uint64_t pageClockNs() {
  return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}
}  // namespace

// The page's policy (pacer.h): a millisecond's lead, a quarter of a second caught up, the
// browser's thread given back at least every 8 ms; a timedemo runs ahead, reading the clock
// every 50 ms of machine time (its deadlines come at every sound tick) and giving the thread
// back four times a second.
uint64_t WebFrontEnd::keepPace(uint64_t machineNs) {
  nowNs_ = machineNs;
  if (!settings_.paced && machineNs < nextClockCheckNs_) return nextClockCheckNs_;
  if (settings_.paced) waitWhilePageWaits(machineNs);
  if (const uint64_t untilNs = pacer_.waitUntil(machineNs, pageClockNs()); untilNs != 0) {
    const uint64_t nowNs = pageClockNs();
    yieldToPage(untilNs > nowNs ? static_cast<double>(untilNs - nowNs) / 1e6 : 0.0);
    // The page may have been hidden during the yield: the machine stops at once.
    if (settings_.paced) waitWhilePageWaits(machineNs);
  }
  nextClockCheckNs_ = pacer_.nextDeadline(machineNs);
  return nextClockCheckNs_;
}

bool WebFrontEnd::waitWhilePageWaits(uint64_t machineNs) {
  if (!waiting_) return false;
  while (waiting_) yieldToPage(WAITING_POLL_MS);
  // The pace goes on from here: the time the page waited is not made up.
  pacer_.resume(machineNs, pageClockNs());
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
