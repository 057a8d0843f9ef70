// The browser front end: the game in a page. The page (page/page.js) owns the canvas, the
// keyboard's events and Web Audio; this side gives the core's pacer the page's clock
// (performance.now, standing still while the page waits) and yields to the browser while
// machine time runs ahead, hands the page the core's finished picture to draw at its refresh
// (its bytes in the order a canvas takes), turns the page's key events into PC key events and
// hands the speaker's samples on to the page's audio.
//
// Every call runs on the browser's one thread: waitUntil gives the thread back to the browser
// (the page's sleep import, which suspends the program's stack while the browser runs), and
// only there do the page's handlers run and call the entry points below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/front_end.h"
#include "host/input/gamepad_map.h"
#include "host/input/pad_keys.h"
#include "host/picture/finished_picture.h"
#include "host/picture/steady_frames.h"
#include "host/web/key_mapping.h"

namespace zept::host::web {

struct WebSettings {
  bool paced = true;                          // false: as fast as possible (a timedemo)
  bool sound = true;                          // the page plays the speaker
  PictureMode picture = PictureMode::STEADY;  // whole frames, or every retrace's picture
  GamepadMap gamepad;                         // what a gamepad's controls press
};

// The picture for the page: RGBA bytes in the order a canvas's ImageData takes.
struct PagePicture {
  uint32_t serial = 0;  // changes whenever the pixels do
  int width = 0, height = 0;
  const uint8_t* rgba = nullptr;
};

class WebFrontEnd final : public FrontEnd {
 public:
  explicit WebFrontEnd(const WebSettings& settings);

  // The page's entry points (between two yields).
  void keyFromPage(const KeyInput& input);
  void focusLost();
  // A gamepad's control (by its name in the gamepad map) went down or up.
  void padControlFromPage(std::string_view control, bool down);
  // One of the page's on-screen controls holds, or lets go of, the PC key named key.
  void padKeyFromPage(const std::string& key, bool down);
  // The page is hidden or paused (waiting), or shown again: while it waits, machine time
  // stands still where it was, every held key is let go, and the pace goes on from where it
  // stopped when it no longer waits, the spell left out (the clock the pacer reads stands
  // still meanwhile).
  void waitFromPage(bool waiting);
  uint64_t machineNs() const { return nowNs_; }
  void pictureModeFromPage(PictureMode mode) { settings_.picture = mode; }
  const PagePicture& picture();  // the picture to show, its bytes made anew if it changed

  // The page's policy (pacer.h); the browser's local time of day, which the C library reads
  // from the page's Date. Paced, every picture is shown in the page's mode (whole frames are
  // taken whatever it shows at start: it may ask for them later); a timedemo shows display
  // memory as it stands whenever the page gets the thread, a glimpse four times a second.
  FrontEndTraits traits() const override;
  uint64_t wallNs() override;
  bool waitUntil(uint64_t untilNs, uint64_t machineNs) override;
  void show(const FinishedPicture& picture) override { shown_ = &picture; }
  bool collectKeys(console::KeySink& keys, console::KeySink& padKeys) override;
  void playSamples(const int16_t* samples, size_t count) override;

 private:
  void yieldToPage(double sleepMs);

  WebSettings settings_;
  KeyTranslator translator_;
  std::vector<console::KeyEvent> keys_;  // from the page, not yet collected
  PadKeys padKeys_;                      // held by gamepads and the on-screen controls
  bool waiting_ = false;                 // the page is hidden or paused

  uint64_t waitedNs_ = 0;        // page time spent waiting, before the present spell
  uint64_t waitingSinceNs_ = 0;  // page time at which the present spell began

  uint64_t nowNs_ = 0;  // machine time at the last wait
  // The core's picture (nullptr: none yet), and its bytes for the page.
  const FinishedPicture* shown_ = nullptr;
  uint64_t convertedStamp_ = 0;
  std::vector<uint32_t> pixels_;
  PagePicture picture_;

  std::vector<int16_t> samples_;  // made since the last hand-over to the page
};

}  // namespace zept::host::web
