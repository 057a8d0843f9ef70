// The browser front end: the game in a page. The page (page/page.js) owns the canvas, the
// keyboard's events and Web Audio; this side keeps machine time locked to the page's clock
// (performance.now), yielding to the browser while machine time runs ahead, chooses the
// picture the page draws at its refresh, turns the page's key events into PC key events and
// hands the speaker's samples on to the page's audio.
//
// Every call runs on the browser's one thread: keepPace and idle give the thread back to the
// browser (the page's sleep import, which suspends the program's stack while the browser runs),
// and only there do the page's handlers run and call the entry points below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display_memory.h"
#include "host/core/front_end.h"
#include "host/input/gamepad_map.h"
#include "host/input/pad_keys.h"
#include "host/live/pacer.h"
#include "host/live/wall_clock.h"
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
  // stopped when it no longer waits, the spell left out.
  void waitFromPage(bool waiting);
  uint64_t machineNs() const { return nowNs_; }
  void pictureModeFromPage(PictureMode mode);
  const PagePicture& picture();  // renders the picture to show if it changed

  uint64_t keepPace(uint64_t machineNs) override;
  // The browser's local time, which the C library reads from the page's Date.
  std::optional<console::TimeOfDay> wallClock() override { return localTimeOfDay(); }
  void retrace(const console::DisplayMemory& memory, uint64_t machineNs) override;
  // Paced, whole frames are wanted whatever the page shows at start: it may ask for them later.
  // A timedemo shows display memory as it stands whenever the page gets the thread, a glimpse
  // four times a second: like the headless front end, it wants none.
  bool wantsCompleteFrames() const override { return settings_.paced; }
  void frameComplete(const console::DisplayMemory& memory, uint64_t machineNs) override;
  bool collectKeys(console::KeySink& keys) override;
  void collectPadKeys(console::KeySink& keys) override { padKeys_.collect(keys); }
  bool playsSound() const override { return settings_.sound; }
  void playSamples(const int16_t* samples, size_t count) override;
  bool idle() override;

 private:
  void yieldToPage(double sleepMs);
  // While the page waits, yields until it no longer does; true when it waited.
  bool waitWhilePageWaits(uint64_t machineNs);

  WebSettings settings_;
  KeyTranslator translator_;
  std::vector<console::KeyEvent> keys_;  // from the page, not yet collected
  PadKeys padKeys_;                      // held by gamepads and the on-screen controls
  bool waiting_ = false;                 // the page is hidden or paused

  Pacer pacer_;
  uint64_t nextClockCheckNs_ = 0;  // a timedemo: the pacer is not asked before then

  // Picture: whole frames and retrace pictures, and the rendering of the one shown. Unpaced,
  // display memory is handed to frames_ only when the page gets the thread.
  std::unique_ptr<SteadyFrames> frames_;
  uint64_t nowNs_ = 0;  // machine time at the last deadline
  uint64_t renderedStamp_ = 0;
  const console::DisplayMemory* dueRetrace_ = nullptr;
  uint64_t dueRetraceNs_ = 0;
  std::vector<uint32_t> pixels_;
  PagePicture picture_;

  std::vector<int16_t> samples_;  // made since the last hand-over to the page
};

}  // namespace zept::host::web
