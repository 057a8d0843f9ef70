// libFuzzer target: the whole game on the headless front end fed random PC key events
// (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("game", zept::fuzz::runGame(data, size));
}
