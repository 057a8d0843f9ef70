// libFuzzer target: readLine fed random key streams or redirected input (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("read_line", zept::fuzz::runReadLine(data, size));
}
