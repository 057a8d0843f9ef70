// The record stack of subroutine calls and handler dispatches, counted in bytes apart from the
// C++ stack, and the activations that own its records. A record stays on the stack until a
// return (or a restart) in its activation takes it off, whatever the C++ code has done since.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zept::console {

inline constexpr int RECORD_STACK_FREE_BYTES = 2024;  // free when the game's first step runs
inline constexpr int CALL_RECORD_BYTES = 2;
inline constexpr int DISPATCH_RECORD_BYTES = 28;
inline constexpr int CALL_NEEDS_FREE_BYTES = 4;
// A dispatch needs room for its record and a reserve for the console's own work.
inline constexpr int DISPATCH_RESERVE_BYTES = 129;
inline constexpr int DISPATCH_NEEDS_FREE_BYTES = DISPATCH_RECORD_BYTES + DISPATCH_RESERVE_BYTES;

enum class RecordKind : uint8_t { CALL, DISPATCH };

struct ReturnRecord {
  RecordKind kind = RecordKind::CALL;
  uint8_t trap = 0;  // a dispatch record: the trap whose handler it started
};

// The game's main sequence, or one handler run.
struct Activation {
  int pendingCalls = 0;  // records pushed while it was current and not yet popped
};

class ReturnRecords {
 public:
  ReturnRecords() { activations_.push_back(Activation{}); }

  int freeBytes() const { return freeBytes_; }
  bool roomForCall() const { return freeBytes_ >= CALL_NEEDS_FREE_BYTES; }
  bool roomForDispatch() const { return freeBytes_ >= DISPATCH_NEEDS_FREE_BYTES; }

  // A call record, counted in the current activation.
  void pushCall();
  // A dispatch record, and a new activation (current from now on) that counts it.
  void pushDispatch(uint8_t trap);
  // Pops the newest record of the current activation; a dispatch record ends that activation
  // and the one before it is current again. nullopt (nothing changed) when it has none.
  std::optional<ReturnRecord> popNewest();

  int pendingCalls() const { return activations_.back().pendingCalls; }
  // Activations not yet ended, the main sequence included.
  int activationCount() const { return static_cast<int>(activations_.size()); }
  int recordCount() const { return static_cast<int>(records_.size()); }

 private:
  std::vector<ReturnRecord> records_;
  std::vector<Activation> activations_;
  int freeBytes_ = RECORD_STACK_FREE_BYTES;
};

}  // namespace zept::console
