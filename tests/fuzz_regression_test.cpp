// Replays the inputs the fuzz targets keep: the findings of earlier fuzzing
// (tests/data/fuzz_regressions/TARGET/) and the seeds every fuzz run starts from
// (fuzz/seeds/TARGET/), each through the same run as the fuzzer, with the same properties
// (fuzz_runs.h): no crash, no sanitizer report; for the console's targets exit status 0 and
// standard output exactly what the way out wrote (nothing, "*Break*", or the report of the
// raised error); for the terminal's bytes, the configuration and recordings, each its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../fuzz/fuzz_runs.h"

namespace {

namespace fs = std::filesystem;

using Run = std::string (*)(const uint8_t*, size_t);

struct Target {
  const char* name;
  Run run;
};

const Target TARGETS[] = {
    {"music", zept::fuzz::runMusic},
    {"path", zept::fuzz::runPath},
    {"read_line", zept::fuzz::runReadLine},
    {"game", zept::fuzz::runGame},
    {"key_decoder", zept::fuzz::runKeyDecoder},
    {"configuration", zept::fuzz::runConfiguration},
    {"recording", zept::fuzz::runRecording},
};

std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> files;
  const fs::path data(ZEPT_TEST_DATA);  // tests/data, which git keeps only when it holds files
  for (const fs::path& dir : {data / "fuzz_regressions" / target,
                              data.parent_path().parent_path() / "fuzz" / "seeds" / target}) {
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void PrintTo(const Target& target, std::ostream* out) {
  *out << target.name;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, EverySavedInputKeepsTheProperties) {
  std::vector<fs::path> files = inputsOf(GetParam().name);
  ASSERT_FALSE(files.empty()) << "no saved inputs for " << GetParam().name;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(TARGETS),
                         [](const ::testing::TestParamInfo<Target>& target) {
                           return std::string(target.param.name);
                         });

}  // namespace
