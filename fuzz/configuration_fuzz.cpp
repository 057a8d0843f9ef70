// libFuzzer target: random configuration files through the configuration reader (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("configuration", zept::fuzz::runConfiguration(data, size));
}
