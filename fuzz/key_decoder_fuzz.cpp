// libFuzzer target: the terminal's bytes, split into reads anywhere, through its key decoder and
// keyboard (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("key_decoder", zept::fuzz::runKeyDecoder(data, size));
}
