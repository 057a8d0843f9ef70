#include "console/machine.h"

#include <algorithm>

namespace zept::console {
namespace {

// Cost of one unit of work at speed 100, in nanoseconds of machine time. The figures make a
// frame of play (20 passes drawing two paddles and five circles, the erase, the border path,
// the score line, twenty trap bindings and the poll before every step) last about 1/60 s.
constexpr std::array<uint64_t, static_cast<size_t>(Cost::COUNT)> BASE_COST_NS = [] {
  std::array<uint64_t, static_cast<size_t>(Cost::COUNT)> ns{};
  auto set = [&ns](Cost c, uint64_t v) { ns[static_cast<size_t>(c)] = v; };
  set(Cost::PIXEL, 5'700);
  set(Cost::CIRCLE, 22'800);
  set(Cost::CIRCLE_POINT, 2'280);
  set(Cost::PATH_COMMAND, 10'000);
  set(Cost::PATH_PIXEL, 150);
  set(Cost::CHARACTER, 5'000);
  set(Cost::TEXT_ITEM, 5'000);
  set(Cost::SCROLL, 200'000);
  set(Cost::CLEAR, 300'000);
  set(Cost::MODE_SWITCH, 1'000'000);
  set(Cost::POLL, 2'280);
  set(Cost::KEY_READ, 10'000);
  set(Cost::TRAP_BINDING, 5'000);
  set(Cost::CALL, 5'000);
  // The clock reading and the generator. floor, roundToInt16 and compareNumbers are the
  // game's own arithmetic and charge nothing.
  set(Cost::NUMBER, 2'000);
  set(Cost::MUSIC_COMMAND, 20'000);
  set(Cost::TONE, 20'000);
  return ns;
}();

constexpr int BLINK_RETRACES = 16;  // blinking text changes every 16 retraces (about 2.2 Hz)

}  // namespace

Machine::Machine(MachinePort& port, DisplayMemory& memory, int speedPercent)
    : port_(port), memory_(memory) {
  speedPercent = std::clamp(speedPercent, 10, 1000);
  for (size_t i = 0; i < costNs_.size(); ++i) {
    costNs_[i] = std::max<uint64_t>(1, BASE_COST_NS[i] * 100 / static_cast<uint64_t>(speedPercent));
  }
  gate_.pollCostNs = costNs_[static_cast<size_t>(Cost::POLL)];
  frameWatch_ = port_.wantsCompleteFrames();
  eraseAwaited_ = frameWatch_;
  nextRetraceNs_ = retraceTimeNs(1);
  nextHostNs_ = port_.advance(0);
  gate_.nextEventNs = std::min(nextRetraceNs_, nextHostNs_);
}

void Machine::firstErase() {
  eraseAwaited_ = false;
  announceFrame();
}

void Machine::runEvents() {
  while (gate_.nowNs >= gate_.nextEventNs) {
    if (nextRetraceNs_ <= nextHostNs_) {
      ++retraces_;
      memory_.blinkVisible = (retraces_ / BLINK_RETRACES) % 2 == 0;
      if (memory_.changed || changedSinceRetrace_) {
        memory_.changed = false;
        changedSinceRetrace_ = false;
        ++memory_.generation;
      }
      port_.present(memory_, nextRetraceNs_);
      nextRetraceNs_ = retraceTimeNs(retraces_ + 1);
    } else {
      nextHostNs_ = std::max(nextHostNs_ + 1, port_.advance(nextHostNs_));
      pumpDue_ = true;
      raiseAttention();
    }
    gate_.nextEventNs = std::min(nextRetraceNs_, nextHostNs_);
  }
}

void Machine::waitPass() {
  uint64_t next = soundTickTimeNs(soundTicksUpTo(gate_.nowNs));
  // A host deadline before the tick (a key due at its own time, say) ends the pass there, so
  // that what is due then takes effect then, as at any other poll point.
  if (nextHostNs_ > gate_.nowNs) next = std::min(next, nextHostNs_);
  gate_.nowNs = std::max(next, gate_.nowNs + 1);
  if (gate_.nowNs >= gate_.nextEventNs) runEvents();
  pumpDue_ = true;
  raiseAttention();
}

bool Machine::service(KeySink& keys) {
  gate_.attention &= static_cast<uint8_t>(~detail::PollGate::DUE);
  if (stopped_) return false;
  if (pumpDue_) {
    pumpDue_ = false;
    if (!port_.pump(gate_.nowNs, keys, memory_)) stopped_ = true;
  }
  return !stopped_;
}

}  // namespace zept::console
