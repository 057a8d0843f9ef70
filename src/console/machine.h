// Machine time: the emulated machine's clock, in nanoseconds. Every console operation charges
// its cost from one table, scaled by the machine's speed; when machine time reaches a
// deadline, the retrace presents the picture and the host is advanced.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/display_memory.h"
#include "console/machine_port.h"
#include "console/timebase.h"

namespace zept::console {

// What one unit of console work costs; see BASE_COST_NS in machine.cpp for the figures.
enum class Cost : uint8_t {
  PIXEL,          // plotPixel
  CIRCLE,         // drawCircle, set-up
  CIRCLE_POINT,   // drawCircle, one point of the outline
  PATH_COMMAND,   // drawPath, one command
  PATH_PIXEL,     // drawPath, one pixel of a line
  CHARACTER,      // writeChar
  TEXT_ITEM,      // printText / printNumber / locateCursor / setTextColor, set-up
  SCROLL,         // scrolling the text window
  CLEAR,          // clearScreen
  MODE_SWITCH,    // setScreenMode
  POLL,           // pollEvents
  KEY_READ,       // readKey
  TRAP_BINDING,   // enableKeyTrap, setKeyTrapHandler
  CALL,           // callSubroutine, returnFromSubroutine, a handler's dispatch
  NUMBER,         // secondsSinceMidnight, reseedRandom, nextRandom; a step of a busy delay
  MUSIC_COMMAND,  // playMusic, one command of the notation
  TONE,           // playTone
  COUNT
};

class Machine {
 public:
  // speedPercent: 10..1000, the pace of the machine (costs are divided by it).
  Machine(MachinePort& port, DisplayMemory& memory, int speedPercent = 100);

  uint64_t nowNs() const { return gate_.nowNs; }

  // Charge the cost of count units of work; runs whatever falls due.
  void charge(Cost cost, uint32_t count = 1) {
    gate_.nowNs += costNs_[static_cast<size_t>(cost)] * count;
    if (gate_.nowNs >= gate_.nextEventNs) runEvents();
  }
  // Run whatever fell due by now (a poll charged through the gate comes here).
  void catchUp() {
    if (gate_.nowNs >= gate_.nextEventNs) runEvents();
  }

  // One pass of a console wait: machine time passes up to the next sound tick, or to the
  // host's next deadline where that comes first; then the host is due to be pumped.
  void waitPass();
  // A busy delay: count units of work done in one piece, with no poll on the way. Like a wait's
  // pass it leaves the host due to be pumped, so that the next service hands over what arrived
  // meanwhile.
  void busyDelay(Cost cost, uint32_t count) {
    charge(cost, count);
    pumpDue_ = true;
    raiseAttention();
  }

  // True when the host is due to be pumped (a host deadline passed: about every millisecond of
  // machine time), a key was caught or a handler waits in the dispatch queue: the one flag a
  // poll point tests.
  bool attention() const { return gate_.attention != 0; }
  // Raise attention at once (the key interceptor does when it catches a press).
  void raiseAttention() { gate_.attention |= detail::PollGate::DUE; }
  // The flag the dispatch queue keeps its part of attention in (PollGate::QUEUED).
  uint8_t& attentionFlag() { return gate_.attention; }
  // Pump the host if a host deadline passed since the last pump: key events go to the sink.
  // Clears attention, but for a handler still queued. Returns false once the host has asked the
  // program to end.
  bool service(KeySink& keys);

  // Whole frames, for a port that wants them. A game that draws straight into display memory
  // takes its objects off the screen (draws them in the background colour) and draws them
  // again at their new places every frame, so display memory holds a whole picture just
  // before the first such erase of a frame, and at the end of a frame that erased nothing.
  // The frame ends where the game reads a key. The port is told once per frame, when display
  // memory may have changed since it was last told.
  //
  // The game draws in the background colour: the first time in a frame, before the write.
  // Every pixel of the background colour comes here: one flag test, the rest out of line.
  void erasing() {
    if (eraseAwaited_) [[unlikely]]
      firstErase();
  }
  // The game reads a key: the frame ends.
  void frameComplete() {
    if (!frameWatch_) return;
    if (eraseAwaited_) announceFrame();
    eraseAwaited_ = true;
  }

  // Number of retraces so far.
  uint64_t retraceCount() const { return retraces_; }

  MachinePort& port() { return port_; }

  // The fields an inline poll point tests (console.h).
  detail::PollGate& pollGate() { return gate_; }

 private:
  void runEvents();
  void firstErase();
  void announceFrame() {
    if (memory_.changed || !framed_) {
      // The writes so far are taken into the next retrace's generation; changed now says
      // whether memory is written after this frame.
      changedSinceRetrace_ = changedSinceRetrace_ || memory_.changed;
      memory_.changed = false;
      framed_ = true;
      port_.frameComplete(memory_, gate_.nowNs);
    }
  }

  MachinePort& port_;
  DisplayMemory& memory_;
  std::array<uint64_t, static_cast<size_t>(Cost::COUNT)> costNs_{};
  detail::PollGate gate_;  // machine time, the next event, attention
  uint64_t nextRetraceNs_ = 0;
  uint64_t nextHostNs_ = 0;
  uint64_t retraces_ = 0;
  bool pumpDue_ = true;
  bool frameWatch_ = false;  // the port wants frameComplete calls
  bool framed_ = false;      // the port has been told of a frame
  // The port wants frames and the game has not erased since it last read a key.
  bool eraseAwaited_ = false;
  bool changedSinceRetrace_ = false;  // written before the last frameComplete of this retrace
  bool stopped_ = false;
};

}  // namespace zept::console
