#include "host/web/web_front_end.h"

#include <emscripten.h>

#include "host/live/pacer.h"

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

WebFrontEnd::WebFrontEnd(const WebSettings& settings) : settings_(settings) {
  samples_.reserve(SAMPLE_BATCH * 2);
}

// The page's policy: a millisecond's lead, a quarter of a second caught up, the browser's
// thread given back at least every 8 ms; a timedemo runs ahead, the clock read every 50 ms of
// machine time and the thread given back four times a second.
FrontEndTraits WebFrontEnd::traits() const {
  FrontEndTraits traits;
  traits.pace = settings_.paced ? PAGE_PACE : PAGE_TIMEDEMO_PACE;
  traits.playsSound = settings_.sound;
  traits.showing = settings_.paced ? Showing::PICTURES : Showing::GLIMPSES;
  traits.pictureMode = settings_.picture;
  traits.realClock = true;
  return traits;
}

// --- Time ---------------------------------------------------------------------------------

void WebFrontEnd::yieldToPage(double sleepMs) {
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

// Paced, the clock stands still while the page waits, as machine time does; a timedemo, which
// goes on, gives the thread back by the page's own clock.
uint64_t WebFrontEnd::wallNs() {
  const uint64_t nowNs = pageClockNs();
  if (!settings_.paced) return nowNs;
  return nowNs - waitedNs_ - (waiting_ ? nowNs - waitingSinceNs_ : 0);
}

bool WebFrontEnd::waitUntil(uint64_t untilNs, uint64_t machineNs) {
  nowNs_ = machineNs;
  if (untilNs == 0) return true;
  const uint64_t nowNs = wallNs();
  yieldToPage(untilNs > nowNs ? static_cast<double>(untilNs - nowNs) / 1e6 : 0.0);
  // The page may have been hidden during the yield: the machine stops at once, and a timedemo
  // goes on.
  while (settings_.paced && waiting_) yieldToPage(WAITING_POLL_MS);
  return true;
}

// --- Picture -------------------------------------------------------------------------------

const PagePicture& WebFrontEnd::picture() {
  if (shown_ == nullptr || shown_->stamp() == convertedStamp_) return picture_;
  convertedStamp_ = shown_->stamp();
  const Size size = shown_->size();
  picture_.width = size.width;
  picture_.height = size.height;
  // 0xRRGGBBAA as a number is the bytes R, G, B, A once swapped on this little-endian machine.
  const std::vector<uint32_t>& rgba = shown_->rgba();
  pixels_.resize(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i) pixels_[i] = __builtin_bswap32(rgba[i]);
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
  if (waiting == waiting_) return;
  const uint64_t nowNs = pageClockNs();
  if (waiting) {
    focusLost();
    waitingSinceNs_ = nowNs;
  } else {
    waitedNs_ += nowNs - waitingSinceNs_;
  }
  waiting_ = waiting;
}

bool WebFrontEnd::collectKeys(console::KeySink& keys, console::KeySink& padKeys) {
  for (const console::KeyEvent& event : keys_) keys.keyEvent(event);
  keys_.clear();
  padKeys_.collect(padKeys);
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
