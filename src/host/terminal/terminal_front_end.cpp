#include "host/terminal/terminal_front_end.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "host/core/stop_signals.h"
#include "host/live/audio_device.h"
#include "host/live/pacer.h"
#include "host/live/wall_clock.h"
#include "host/picture/finished_picture.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_keyboard.h"
#include "host/terminal/terminal_renderer.h"
#include "host/terminal/terminal_session.h"

namespace zept::host {
namespace {

using namespace terminal;

// How long the terminal may take to answer the questions asked at start.
constexpr int ANSWER_WAIT_MS = 500;
// An Escape with nothing after it for this long is the Esc key, not the start of a sequence.
constexpr uint64_t ESCAPE_WAIT_NS = 30'000'000;
// The kitty graphics protocol's question: a one-pixel image that is checked, not kept.
constexpr const char* KITTY_GRAPHICS_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// Device attributes: every terminal answers, so the answer ends the wait.
constexpr const char* ATTRIBUTES_QUERY = "\x1b[c";
constexpr int SIXEL_ATTRIBUTE = 4;

class Terminal final : public FrontEnd {
 public:
  explicit Terminal(const Options& options)
      : audio_(options.mute, options.volumePercent),
        picture_(options.picture),
        symbols_(options.symbols),
        cellSize_(options.cellSize) {}
  ~Terminal() override;

  bool open(std::string& error);

  FrontEndTraits traits() const override {
    return {.pace = TERMINAL_PACE,
            .playsSound = audio_.audible(),
            .showing = Showing::PICTURES,
            .pictureMode = picture_,
            .realClock = true};
  }
  bool waitUntil(uint64_t untilNs, uint64_t machineNs) override;
  // The renderer takes the picture's display memory: its text as cells, its pixels as it draws
  // them.
  void show(const FinishedPicture& picture) override { renderer_->retrace(*picture.memory()); }
  bool collectKeys(console::KeySink& keys, console::KeySink& padKeys) override;
  void playSamples(const int16_t* samples, size_t count) override { audio_.push(samples, count); }
  void statusChanged(const RunStatus& status) override { renderer_->setStatus(status); }

 private:
  // Asks the terminal what it has: the kitty keyboard and graphics protocols, sixels, the
  // cell size; keys typed meanwhile are kept.
  void askTheTerminal(bool& kittyKeyboard, PixelProtocol& protocol, CellPixels& cell);
  void readInput(uint64_t nowNs);
  void keepScreen(uint64_t nowNs);
  void takeSize();

  AudioDevice audio_;
  PictureMode picture_;
  TerminalDescription description_;
  TerminalSession session_;
  KeyDecoder decoder_;
  TerminalKeyboard keyboard_;
  std::unique_ptr<TerminalRenderer> renderer_;
  std::vector<TerminalInput> inputs_;
  std::vector<console::KeyEvent> events_;
  uint64_t lastInputNs_ = 0;
  SymbolSet symbols_;
  std::optional<Size> cellSize_;  // the setting over the terminal's word
  CellPixels answeredCell_;
  std::string out_;
};

bool Terminal::open(std::string& error) {
  description_ = describeTerminal(std::getenv("TERM"));
  // The terminal first: without one, that is the error, and alone. What is said about the
  // sound (over SSH, that there is none) is held with the session's other reports and shown
  // once the terminal is given back.
  if (!session_.open(description_, error)) return false;
  if (const std::string silent = audio_.start(); !silent.empty()) std::cerr << silent << "\n";
  for (const auto& [bytes, name] : description_.keys) decoder_.addKeyString(bytes, name);

  bool kittyKeyboard = false;
  PixelProtocol protocol = PixelProtocol::NONE;
  askTheTerminal(kittyKeyboard, protocol, answeredCell_);
  if (kittyKeyboard) {
    session_.enableKittyKeyboard();
    keyboard_.useKittyReleases();
  }
  if (protocol == PixelProtocol::KITTY) session_.usesKittyGraphics();
  const int colours = description_.known ? description_.colours : 256;
  const ColourDepth depth = chooseColourDepth(std::getenv("COLORTERM"), colours);
  renderer_ = std::make_unique<TerminalRenderer>(
      depth, protocol, chooseSymbolSet(symbols_, std::getenv("TERM"), depth));
  takeSize();
  return true;
}

Terminal::~Terminal() {
  audio_.stop();
  session_.close();  // which also takes kitty images off the screen
}

void Terminal::askTheTerminal(bool& kittyKeyboard, PixelProtocol& protocol, CellPixels& cell) {
  session_.write(std::string("\x1b[?u") + KITTY_GRAPHICS_QUERY + "\x1b[16t" + ATTRIBUTES_QUERY);
  bool kittyGraphics = false, sixels = false, answered = false;
  const uint64_t giveUpNs = monotonicNs() + uint64_t{ANSWER_WAIT_MS} * 1'000'000;
  while (!answered) {
    const uint64_t nowNs = monotonicNs();
    if (nowNs >= giveUpNs || StopSignals::raised()) break;
    if (!session_.waitReadable(static_cast<int>((giveUpNs - nowNs) / 1'000'000) + 1)) continue;
    std::vector<TerminalInput> decoded;
    decoder_.feed(session_.read(), decoded);
    for (TerminalInput& input : decoded) {
      if (input.isKey) {
        inputs_.push_back(std::move(input));
        continue;
      }
      const TerminalReply& reply = input.reply;
      switch (reply.kind) {
        case TerminalReply::Kind::KITTY_KEYBOARD:
          kittyKeyboard = true;
          break;
        case TerminalReply::Kind::KITTY_GRAPHICS:
          kittyGraphics = reply.ok;
          break;
        case TerminalReply::Kind::CELL_SIZE:
          cell = CellPixels{reply.values[1], reply.values[0]};
          break;
        case TerminalReply::Kind::DEVICE_ATTRIBUTES:
          for (size_t i = 1; i < reply.values.size(); ++i) {
            sixels = sixels || reply.values[i] == SIXEL_ATTRIBUTE;
          }
          answered = true;
          break;
      }
    }
  }
  protocol = kittyGraphics ? PixelProtocol::KITTY
             : sixels      ? PixelProtocol::SIXEL
                           : PixelProtocol::NONE;
}

void Terminal::takeSize() {
  const TerminalSize size = session_.size();
  // The setting, else what the terminal says where it is plausible: its window's size in
  // pixels, else its answer of the cell's.
  CellPixels cell = plausibleOrNone(answeredCell_);
  if (size.columns > 0 && size.rows > 0 && size.pixelWidth > 0 && size.pixelHeight > 0) {
    const CellPixels fromWindow =
        plausibleOrNone(CellPixels{size.pixelWidth / size.columns, size.pixelHeight / size.rows});
    if (fromWindow.width > 0) cell = fromWindow;
  }
  if (cellSize_) cell = CellPixels{cellSize_->width, cellSize_->height};
  renderer_->resize(size.columns, size.rows, cell);
}

void Terminal::keepScreen(uint64_t nowNs) {
  if (TerminalSession::takeResized()) takeSize();
  if (TerminalSession::takeRedraw()) {
    // The terminal was given away and taken back: what it showed is gone, and so are the
    // releases of keys held meanwhile (the kitty protocol was off while it was away).
    renderer_->invalidate();
    keyboard_.releaseAll(events_);
  }
  // A terminal that has not taken the last picture yet gets no new one: the game goes on, and
  // the next picture it takes is the latest.
  session_.sendWaiting();
  if (session_.sending() || !renderer_->pending()) return;
  out_.clear();
  renderer_->update(nowNs, out_);
  if (!out_.empty()) session_.send(out_);
}

bool Terminal::waitUntil(uint64_t untilNs, uint64_t) {
  if (untilNs != 0) sleepUntilMonotonicNs(untilNs);
  keepScreen(monotonicNs());
  return true;
}

void Terminal::readInput(uint64_t nowNs) {
  const std::string bytes = session_.read();
  if (!bytes.empty()) {
    lastInputNs_ = nowNs;
    decoder_.feed(bytes, inputs_);
  } else if (decoder_.pending() && nowNs - lastInputNs_ >= ESCAPE_WAIT_NS) {
    decoder_.flush(inputs_);
  }
  for (const TerminalInput& input : inputs_) {
    if (input.isKey) keyboard_.key(input.key, nowNs, events_);
  }
  inputs_.clear();
  keyboard_.releaseDue(nowNs, events_);
}

bool Terminal::collectKeys(console::KeySink& keys, console::KeySink&) {
  readInput(monotonicNs());
  for (const console::KeyEvent& event : events_) keys.keyEvent(event);
  events_.clear();
  return session_.isOpen() && !session_.gone();
}

}  // namespace

std::unique_ptr<FrontEnd> openTerminal(const Options& options, std::string& error) {
  auto terminal = std::make_unique<Terminal>(options);
  if (!terminal->open(error)) return nullptr;
  return terminal;
}

}  // namespace zept::host
