// libFuzzer target: the music notation: a music string played twice, with variables it may refer to
// (fuzz_runs.h).
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zept::fuzz::stopOnBroken("music", zept::fuzz::runMusic(data, size));
}
