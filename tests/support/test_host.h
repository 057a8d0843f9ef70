// The host for unit tests: the host core on a front end of the tests' own, with no files and
// machine time only. Key events are scheduled at machine times, the standard streams'
// console-ness is settable, redirected input comes from a string and output is captured. The
// core ticks the attached sound player at every sound tick boundary, as on every front end;
// the host hands the core a ticker of its own in the player's place, which records the
// frequency after every tick.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/front_end.h"
#include "host/core/host_core.h"
#include "host/core/standard_streams.h"
#include "host/input/timed_keys.h"
#include "host/record/recording.h"

namespace zept::test {

// Standard streams held in strings.
class TestStreams : public host::ConsoleStreams {
 public:
  bool inputConsole = true;
  bool outputConsole = true;
  std::string input;    // redirected standard input (when !inputConsole)
  std::string output;   // what was written to redirected standard output
  std::string printer;  // what printer echo wrote

  bool inputIsConsole() const override { return inputConsole; }
  bool outputIsConsole() const override { return outputConsole; }
  int readInputByte(const std::function<bool()>& keepWaiting) override;
  bool writeOutput(std::string_view text, std::string& error) override;
  bool openPrinter(const std::string& path, std::string& error) override;
  bool writePrinter(std::string_view text, std::string& error) override;
  bool closePrinter(std::string& error) override;

 private:
  size_t inputPos_ = 0;
};

// The console's sound player as the core ticks it, with the frequency of every tick written
// down.
class WatchedTicker : public console::SoundTicker {
 public:
  std::vector<int> frequencies;  // one entry per sound tick since the player was attached
  console::SoundTicker* player = nullptr;
  int soundTick() override {
    const int frequencyHz = player->soundTick();
    frequencies.push_back(frequencyHz);
    return frequencyHz;
  }
};

namespace detail {
// Built before the core that uses them.
struct TestHostParts {
  host::FrontEnd frontEnd;  // adds nothing: machine time only
  TestStreams streams;
  WatchedTicker ticker;
};
}  // namespace detail

class TestHost : private detail::TestHostParts, public host::HostCore {
 public:
  TestHost();

  // The streams, read at every use: a test may change them at any time.
  bool& inputConsole = streams.inputConsole;
  bool& outputConsole = streams.outputConsole;
  std::string& input = streams.input;
  // What happened.
  std::string& output = streams.output;
  std::string& printer = streams.printer;
  std::vector<int>& tickFrequencies = ticker.frequencies;

  // The time of day at machine time 0 from now on, in place of the run's.
  void setClock(const console::TimeOfDay& clock) { clock_ = clock; }
  console::TimeOfDay timeOfDay(uint64_t machineNs) override {
    if (!clock_) return HostCore::timeOfDay(machineNs);
    return host::timeOfDayAt((host::nsSinceMidnight(*clock_) + machineNs) % host::NS_PER_DAY);
  }

  void attachSound(console::SoundTicker& player) override {
    ticker.player = &player;
    HostCore::attachSound(ticker);
  }

  // Deliver the event at the first pump at or after machine time atNs.
  void schedule(uint64_t atNs, const console::KeyEvent& event) { scheduled_.add(atNs, event); }
  // A press and a release of one key, atNs and 50 ms later.
  void scheduleTap(uint64_t atNs, uint8_t scanCode, bool e0 = false, uint8_t character = 0,
                   uint8_t shift = 0);

  // The run ends at the first pump at or after machineNs, as --max-seconds ends one.
  void endAt(uint64_t machineNs) { endNs_ = machineNs; }

  // The scheduled events, as a script's are, and the end: a pump at each one's time, each
  // event delivered there, and nothing after the end.
  uint64_t advance(uint64_t machineNs) override {
    uint64_t deadline = std::min(HostCore::advance(machineNs), scheduled_.nextAfter(machineNs));
    if (endNs_ > machineNs) deadline = std::min(deadline, endNs_);
    return deadline;
  }
  bool pump(uint64_t machineNs, console::KeySink& keys,
            const console::DisplayMemory& memory) override {
    if (ended_) return false;
    scheduled_.deliverDue(machineNs, keys);
    ended_ = !HostCore::pump(machineNs, keys, memory) || machineNs >= endNs_;
    return !ended_;
  }

 private:
  std::optional<console::TimeOfDay> clock_;
  host::TimedKeys scheduled_;
  uint64_t endNs_ = host::NO_DEADLINE;
  bool ended_ = false;
};

}  // namespace zept::test
