#include "host/sdl/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef ZEPT_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <vector>

#include "console/timebase.h"
#include "host/core/input_file.h"
#include "host/live/audio_device.h"
#include "host/live/pacer.h"
#include "host/live/wall_clock.h"
#include "host/picture/desktop_screenshot.h"
#include "host/picture/finished_picture.h"
#include "host/picture/scaling.h"
#include "host/picture/steady_frames.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/presenter.h"
#include "host/sdl/quiet_stderr.h"

namespace zept::host {
namespace {

constexpr int VOLUME_STEP_PERCENT = 10;  // per press of Ctrl+Alt+Up or Down
constexpr uint64_t VOLUME_SHOWN_NS = 2 * console::NS_PER_SECOND;  // in the title, after a key

// Sets the window's title. Xlib converts a title through the character set of the locale,
// which stays the C one for the rest of the program: a title beyond ASCII (the status's dash)
// is set under C.UTF-8 for the moment of the call, or with a hyphen for its dash where that
// locale is missing.
void setTitle(SDL_Window* window, std::string title) {
  if (std::all_of(title.begin(), title.end(), [](char c) { return (c & 0x80) == 0; })) {
    SDL_SetWindowTitle(window, title.c_str());
    return;
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") {
    SDL_SetWindowTitle(window, title.c_str());
  } else {
    for (size_t at; (at = title.find("\u2014")) != std::string::npos;) title.replace(at, 3, "-");
    SDL_SetWindowTitle(window, title.c_str());
  }
  std::setlocale(LC_CTYPE, "C");
}

// Why no window could be opened: the displays the environment names could not be opened, or
// it names none.
std::string noDisplayReason() {
  std::string named;
  int count = 0;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    named += std::string(count++ == 0 ? "" : " nor ") + quoted(value) + " (" + variable + ")";
  }
  if (count == 0) return "cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY names none)";
  if (count == 1) return "cannot open a window: the display " + named + " could not be opened";
  return "cannot open a window: neither the display " + named + " could be opened";
}

// The X display went away (the server ended, or the window's connection was killed). Xlib
// would end the process at once, with the output files half written; instead the window stops
// touching the display and the run ends through the console's end sequence.
volatile bool g_displayLost = false;

#ifdef ZEPT_HAVE_X11
int quietIoError(Display*) {
  return 0;  // the message comes from the host core, once, with the run's end
}

void noteDisplayLost(Display*, void*) {
  g_displayLost = true;
}

int ignoreError(Display*, XErrorEvent*) {
  return 0;
}

// The 32-bit items of a window's property of the given type; none where it has no such property.
std::vector<unsigned long> propertyItems(Display* display, ::Window window, const char* name,
                                         Atom type) {
  std::vector<unsigned long> items;
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return items;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (actualType == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}
#endif

// Whether the desktop makes a window fullscreen when asked. On X that takes a window manager:
// one that names a window of its own on the root window (and that window names itself, so it
// was not left behind by one that ended) and lists fullscreen among the states it supports.
// Without one (a bare X server, a kiosk) nothing would change the window's size, though SDL
// takes it for the display's.
bool desktopGrantsFullscreen() {
#ifdef ZEPT_HAVE_X11
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  // A window that is gone answers with an error, which must not end the program.
  XErrorHandler previous = XSetErrorHandler(ignoreError);
  const ::Window root = DefaultRootWindow(display);
  const std::vector<unsigned long> check =
      propertyItems(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  bool grants = !check.empty() &&
                propertyItems(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
  if (grants) {
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    const std::vector<unsigned long> supported =
        propertyItems(display, root, "_NET_SUPPORTED", XA_ATOM);
    grants = fullscreen != None &&
             std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return grants;
#else
  return true;
#endif
}

class Window final : public FrontEnd {
 public:
  explicit Window(const Options& options)
      : options_(options),
        audio_(options.mute, options.volumePercent),
        gamepads_(options.gamepad) {}
  ~Window() override;

  bool open(std::string& error);

  FrontEndTraits traits() const override {
    return {.pace = WINDOW_PACE,
            .playsSound = audio_.audible(),
            .showing = Showing::PICTURES,
            .pictureMode = options_.picture,
            .realClock = true};
  }
  bool waitUntil(uint64_t untilNs, uint64_t machineNs) override;
  void show(const FinishedPicture& picture) override;
  bool collectKeys(console::KeySink& keys, console::KeySink& padKeys) override;
  void statusChanged(const RunStatus& status) override;
  std::string failure() const override;
  void playSamples(const int16_t* samples, size_t count) override { audio_.push(samples, count); }

 private:
  void handleEvent(const SDL_Event& event, console::KeySink& keys);
  void handleKey(const SDL_Event& event, console::KeySink& keys);
  bool fullscreen() const;
  void setFullscreen(bool on);
  void toggleFullscreen() { setFullscreen(!fullscreen()); }
  void saveScreenshot();
  void updateLayoutInfo();
  void watchDisplay();
  void updateRefreshRate();
  void changeVolume(int step, bool toggleMute);
  void showTitle();
  // Presents the picture, when it or the window changed; true when it did.
  bool present();
  bool havePicture() const { return picture_ != nullptr; }

  Options options_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  sdl::Presenter presenter_;
  sdl::KeyTranslator keys_;
  AudioDevice audio_;
  sdl::Gamepads gamepads_;
  bool gamepadsStarted_ = false;
  bool closed_ = false;  // the window was closed
  // Where the desktop grants no fullscreen, the window covers its display itself: whether it
  // does now, and where it was before.
  bool coversDisplay_ = false;
  bool grantsFullscreen_ = true;
  SDL_Rect windowed_{};

  // The title: what the run is doing, and for a moment after a volume key the volume.
  RunStatus status_;
  uint64_t volumeShownUntilNs_ = 0;  // 0: not shown

  // What is shown, and when: without vsync at once when the picture changes, with it at the
  // display's refresh.
  RefreshClock refresh_;

  // The core's picture (nullptr: none yet), and the stamp of the one last presented.
  const FinishedPicture* picture_ = nullptr;
  uint64_t presentedStamp_ = 0;
};

bool Window::open(std::string& error) {
  // The host core takes the stop signals itself, so that they end the program through the
  // console's end sequence.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  int started;
  {
    sdl::QuietStandardError quiet;
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (started != 0) {
    error = noDisplayReason() + " (" + SDL_GetError() + ")";
    return false;
  }
  videoStarted_ = true;
  // SDL falls back on drivers that draw into memory when there is no display; they count
  // only when asked for by name (SDL_VIDEODRIVER).
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      (asked == nullptr || driver != asked)) {
    error = noDisplayReason();
    return false;
  }

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const WindowSize chosen = initialWindowSize(options_.scale, Size{usable.w, usable.h});
  const Size size = chosen.size;
  if (chosen.reducedFrom != 0 && !options_.fullscreen) {
    std::cerr << "zept: --scale " << chosen.reducedFrom << " is larger than the desktop ("
              << usable.w << "x" << usable.h << "): the window is " << size.width << "x"
              << size.height << " (--scale " << chosen.scale << ")\n";
  }
  grantsFullscreen_ = desktopGrantsFullscreen();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen && grantsFullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(statusTitle(RunStatus{}).c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (!window_) {
    error = std::string("no display: cannot open a window: ") + SDL_GetError();
    return false;
  }
  watchDisplay();
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (!presenter_.open(window_, options_.filter, options_.vsync, error)) return false;
  // Only now: the renderer may have made the window anew, where it was first placed.
  if (options_.fullscreen) {
    if (!grantsFullscreen_) setFullscreen(true);
    SDL_ShowCursor(SDL_DISABLE);
  }
  updateLayoutInfo();
  updateRefreshRate();
  SDL_StartTextInput();
  {
    // Without gamepad support (no joystick devices to read) the window plays on the keyboard.
    sdl::QuietStandardError quiet;
    gamepadsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  if (const std::string silent = audio_.start(); !silent.empty()) std::cerr << silent << "\n";
  return true;
}

Window::~Window() {
  audio_.stop();
  gamepads_.close();
  if (gamepadsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (g_displayLost) return;  // nothing more may be asked of a display that is gone
  presenter_.close();
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_Quit();
}

void Window::watchDisplay() {
#ifdef ZEPT_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorHandler(quietIoError);
    XSetIOErrorExitHandler(info.info.x11.display, noteDisplayLost, nullptr);
  }
#endif
}

std::string Window::failure() const {
  if (!g_displayLost) return {};
  const char* display = SDL_getenv("DISPLAY");
  return std::string("the display ") + (display ? display : "") +
         " went away: the window could not go on (its output files are complete)";
}

bool Window::waitUntil(uint64_t untilNs, uint64_t) {
  if (untilNs != 0) sleepUntilMonotonicNs(untilNs);
  if (options_.vsync) {
    // The picture of this moment, for the display's next refresh.
    const uint64_t startNs = monotonicNs();
    if (refresh_.due(startNs)) {
      if (present()) {
        refresh_.presented(startNs, monotonicNs());
      } else {
        refresh_.skipped(startNs);
      }
    }
  }
  return true;
}

void Window::show(const FinishedPicture& picture) {
  picture_ = &picture;
  if (!options_.vsync) present();
}

bool Window::present() {
  if (g_displayLost || !picture_) return false;
  const bool changed = picture_->stamp() != presentedStamp_;
  presentedStamp_ = picture_->stamp();
  return presenter_.show(picture_->rgba().data(), picture_->size(), changed);
}

bool Window::collectKeys(console::KeySink& keys, console::KeySink& padKeys) {
  if (volumeShownUntilNs_ != 0 && monotonicNs() >= volumeShownUntilNs_) {
    volumeShownUntilNs_ = 0;
    showTitle();
  }
  if (g_displayLost) return false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event, keys);
  gamepads_.collect(padKeys);
  // A window that needs drawing again (exposed, resized) is drawn at once.
  if (havePicture() && !g_displayLost) {
    presenter_.show(picture_->rgba().data(), picture_->size(), false);
  }
  return !closed_ && !g_displayLost;
}

void Window::handleEvent(const SDL_Event& event, console::KeySink& keys) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          for (const console::KeyEvent& release : keys_.releaseAll(SDL_GetModState())) {
            keys.keyEvent(release);
          }
          gamepads_.releaseAll();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          presenter_.invalidate();
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          updateRefreshRate();
          presenter_.invalidate();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event, keys);
      break;
    case SDL_KEYMAPCHANGED:
      updateLayoutInfo();
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      gamepads_.handle(event);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_.texturesLost();
      break;
    default:
      break;
  }
}

void Window::handleKey(const SDL_Event& event, console::KeySink& keys) {
  sdl::KeyInput input;
  input.scancode = event.key.keysym.scancode;
  input.pressed = event.type == SDL_KEYDOWN;
  input.layoutKey = SDL_GetKeyFromScancode(input.scancode);
  input.sdlMod = event.key.keysym.mod;
  if (input.pressed) {
    // The text the layout types with a press comes as the event right after it.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT) {
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
      input.text = sdl::firstCodePoint(next.text.text);
    }
  }
  sdl::Translation translation = keys_.translate(input);
  if (translation.toggleFullscreen) toggleFullscreen();
  if (translation.saveScreenshot) saveScreenshot();
  if (translation.volumeStep != 0 || translation.toggleMute) {
    changeVolume(translation.volumeStep, translation.toggleMute);
  }
  if (translation.event) keys.keyEvent(*translation.event);
}

void Window::statusChanged(const RunStatus& status) {
  status_ = status;
  showTitle();
}

void Window::showTitle() {
  if (g_displayLost) return;
  std::string title = statusTitle(status_);
  if (volumeShownUntilNs_ != 0) {
    if (!audio_.audible()) {
      title += " \u2014 no sound";
    } else if (audio_.muted()) {
      title += " \u2014 muted";
    } else {
      title += " \u2014 volume " + std::to_string(audio_.volume()) + " %";
    }
  }
  setTitle(window_, title);
}

void Window::changeVolume(int step, bool toggleMute) {
  if (toggleMute) audio_.setMuted(!audio_.muted());
  if (step != 0) {
    audio_.setMuted(false);
    audio_.setVolume(audio_.volume() + step * VOLUME_STEP_PERCENT);
  }
  volumeShownUntilNs_ = monotonicNs() + VOLUME_SHOWN_NS;
  showTitle();
}

bool Window::fullscreen() const {
  if (!grantsFullscreen_) return coversDisplay_;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setFullscreen(bool on) {
  bool done = false;
  if (grantsFullscreen_) {
    done = SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  } else if (on) {
    // The window takes the whole display, and its size event lays the picture out for it.
    SDL_Rect bounds{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      SDL_RaiseWindow(window_);
      coversDisplay_ = done = true;
    }
  } else {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    coversDisplay_ = false;
    done = true;
  }
  if (done) SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  presenter_.invalidate();
}

void Window::saveScreenshot() {
  if (!havePicture()) {
    std::cerr << "zept: no screenshot: nothing has been shown yet\n";
    return;
  }
  const std::string folder = picturesFolder([](const char* name) { return std::getenv(name); });
  if (folder.empty()) {
    std::cerr << "zept: no screenshot: no pictures folder, and HOME names no folder\n";
    return;
  }
  std::vector<uint32_t> corrected;
  int width = 0, height = 0;
  const Size size = picture_->size();
  correctTo4x3(picture_->rgba(), size.width, size.height, corrected, width, height);
  std::string error;
  const std::string path =
      saveScreenshotPng(folder, std::time(nullptr), corrected, width, height, error);
  if (path.empty()) {
    std::cerr << "zept: " << error << "\n";
  } else {
    std::cerr << "zept: screenshot saved as " << path << "\n";
  }
}

void Window::updateRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const int hz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  refresh_ = RefreshClock(hz);
}

void Window::updateLayoutInfo() {
  // Layouts with a third level (AltGr) put the mode switch on the right Alt key.
  keys_.setRightAltIsAltGr(SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE);
}

}  // namespace

std::unique_ptr<FrontEnd> openWindow(const Options& options, std::string& error) {
  auto window = std::make_unique<Window>(options);
  if (!window->open(error)) return nullptr;
  return window;
}

}  // namespace zept::host
