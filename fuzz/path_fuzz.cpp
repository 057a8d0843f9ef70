// libFuzzer target: the path notation: a path drawn twice from a start point anywhere
// (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("path", zept::fuzz::runPath(data, size));
}
