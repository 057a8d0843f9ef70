/*
 * Moves three things in step: the record stack, the free byte count and the pending count of the
 * current activation. A push does not test for room; roomForCall and roomForDispatch answer that
 * separately.
 */
#include "console/return_records.h"

namespace zept::console {

void ReturnRecords::pushCall() {
  records_.push_back(ReturnRecord{RecordKind::CALL, 0});
  freeBytes_ -= CALL_RECORD_BYTES;
  ++activations_.back().pendingCalls;
}

void ReturnRecords::pushDispatch(uint8_t trap) {
  records_.push_back(ReturnRecord{RecordKind::DISPATCH, trap});
  freeBytes_ -= DISPATCH_RECORD_BYTES;
  activations_.push_back(Activation{1});
}

std::optional<ReturnRecord> ReturnRecords::popNewest() {
  Activation& current = activations_.back();
  if (current.pendingCalls == 0 || records_.empty()) return std::nullopt;
  // Counted down before the activation can be popped below, after which this reference would
  // dangle.
  --current.pendingCalls;
  ReturnRecord record = records_.back();
  records_.pop_back();
  if (record.kind == RecordKind::DISPATCH) {
    freeBytes_ += DISPATCH_RECORD_BYTES;
    // The main sequence is never ended: only a handler's activation counts a dispatch record.
    if (activations_.size() > 1) activations_.pop_back();
  } else {
    freeBytes_ += CALL_RECORD_BYTES;
  }
  return record;
}

}  // namespace zept::console
