// libFuzzer target: mutated recordings through the recording reader and a short replay
// (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("recording", zept::fuzz::runRecording(data, size));
}
