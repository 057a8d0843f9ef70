/*
 * Checks where desktop screenshots go, how the picture is stretched and how the file is named. The
 * folder tests build a small home directory and pass a map in place of the process environment, so
 * the real user's settings play no part. The stretching tests use pixels that encode their own
 * position, and the saving test writes real PNG files and reads one back.
 */
#include "host/picture/desktop_screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/run_zept.h"

namespace zept::host {
namespace {

namespace fs = std::filesystem;

// SetUp creates the folders but sets no variable and writes no user-dirs file, so each test adds
// just the sources it is about.
class PicturesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.file("home");
    fs::create_directories(home_ + "/.config");
    fs::create_directories(home_ + "/Bilder");
    fs::create_directories(dir_.file("elsewhere"));
  }
  std::string folder() {
    return picturesFolder([this](const char* name) -> const char* {
      auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }
  // Writes the file where the lookup expects it: under .config in the home, or directly in
  // configHome if one is given. Each call replaces the earlier text.
  void userDirs(const std::string& text, const std::string& configHome = "") {
    std::ofstream((configHome.empty() ? home_ + "/.config" : configHome) + "/user-dirs.dirs")
        << text;
  }

  test::TempDir dir_;
  std::string home_;
  std::map<std::string, std::string> env_;
};

TEST_F(PicturesFolder, TheVariableThenTheUserDirsFileThenHome) {
  env_["HOME"] = home_;
  EXPECT_EQ(folder(), home_) << "nothing else known";

  userDirs(
      "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(folder(), home_ + "/Bilder");

  env_["XDG_PICTURES_DIR"] = dir_.file("elsewhere");
  EXPECT_EQ(folder(), dir_.file("elsewhere"));
  env_["XDG_PICTURES_DIR"] = "$HOME/Bilder";
  EXPECT_EQ(folder(), home_ + "/Bilder");
  env_["XDG_PICTURES_DIR"] = dir_.file("missing");
  EXPECT_EQ(folder(), home_ + "/Bilder") << "a folder that does not exist is passed over";

  // XDG_CONFIG_HOME moves the user-dirs file.
  env_.erase("XDG_PICTURES_DIR");
  env_["XDG_CONFIG_HOME"] = dir_.file("elsewhere");
  // The file under .config still names Bilder but is no longer read, because XDG_CONFIG_HOME
  // replaces that place instead of adding to it.
  EXPECT_EQ(folder(), home_);
  userDirs("XDG_PICTURES_DIR=\"" + dir_.file("elsewhere") + "\"\n", dir_.file("elsewhere"));
  EXPECT_EQ(folder(), dir_.file("elsewhere"));

  env_.clear();
  EXPECT_EQ(folder(), "") << "no HOME";
}

// MARK names a folder that exists and Bilder exists in the home, so expanding "$MARK" or "~" would
// give a different, usable folder and be noticed.
TEST_F(PicturesFolder, OnlyALeadingHomeIsResolvedAndNothingIsRun) {
  env_["HOME"] = home_;
  env_["MARK"] = dir_.file("elsewhere");
  const std::string marker = dir_.file("ran");
  const std::string values[] = {
      "Bilder",                   // relative
      "$HOMEX/Bilder",            // another variable
      "$MARK",                    // another variable
      "$(touch " + marker + ")",  // a command
      "`touch " + marker + "`",   // a command
      "~/Bilder",                 // a shell's home
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    env_["XDG_PICTURES_DIR"] = value;
    // The same value goes into both sources. Were only the variable refused, the file could still
    // supply a folder and hide the difference.
    userDirs("XDG_PICTURES_DIR=\"" + value + "\"\n");
    EXPECT_EQ(folder(), home_);
  }
  EXPECT_FALSE(fs::exists(marker));
}

TEST(DesktopScreenshot, PicturesAreStretchedToFourByThree) {
  struct Case {
    int width, height, outWidth, outHeight;
  };
  for (const Case c : {Case{320, 200, 960, 720}, Case{720, 400, 720, 540}}) {
    SCOPED_TRACE(c.width);
    // Each pixel tells its row and column.
    std::vector<uint32_t> picture(size_t(c.width) * size_t(c.height));
    for (int y = 0; y < c.height; ++y) {
      // The row sits in the upper 16 bits and the column in the lower, so an output pixel names
      // the source pixel it was copied from.
      for (int x = 0; x < c.width; ++x) picture[size_t(y * c.width + x)] = uint32_t(y << 16 | x);
    }
    std::vector<uint32_t> out;
    int width = 0, height = 0;
    correctTo4x3(picture, c.width, c.height, out, width, height);
    ASSERT_EQ(width, c.outWidth);
    ASSERT_EQ(height, c.outHeight);
    ASSERT_EQ(out.size(), size_t(width) * size_t(height));
    // Every source row and column shows, in order, as a run of whole copies, the runs
    // differing by at most one.
    std::vector<int> rowRuns(size_t(c.height)), columnRuns(size_t(c.width));
    // Counts how many output rows show each source row, reading the first column only. For
    // 320x200, 720 rows from 200 make 3.6 each: 120 rows appear four times and 80 three times.
    // Columns are counted along the first output row.
    for (int y = 0; y < height; ++y) ++rowRuns[out[size_t(y * width)] >> 16];
    for (int x = 0; x < width; ++x) ++columnRuns[out[size_t(x)] & 0xFFFF];
    for (int y = 1; y < height; ++y) {
      EXPECT_GE(out[size_t(y * width)] >> 16, out[size_t((y - 1) * width)] >> 16);
    }
    auto [rowMin, rowMax] = std::minmax_element(rowRuns.begin(), rowRuns.end());
    // A minimum of one means no source row was dropped. With the order checked above, the counts
    // are also lengths of unbroken runs.
    EXPECT_GE(*rowMin, 1);
    EXPECT_LE(*rowMax - *rowMin, 1);
    auto [colMin, colMax] = std::minmax_element(columnRuns.begin(), columnRuns.end());
    EXPECT_GE(*colMin, 1);
    EXPECT_LE(*colMax - *colMin, 1);
    EXPECT_EQ(out.back(), picture.back());
  }
}

TEST(DesktopScreenshot, ANameOfTheMomentThatNeverReplacesAFile) {
  test::TempDir dir;
  std::vector<uint32_t> picture(4 * 3, 0xFF0000FF);
  // The file name holds local time, so the zone is fixed before the first save; otherwise the
  // expected name would depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  std::string error;
  const std::string first = saveScreenshotPng(dir.path(), when, picture, 4, 3, error);
  EXPECT_EQ(first, dir.file("zept-20231114-221320.png")) << error;
  const std::string second = saveScreenshotPng(dir.path() + "/", when, picture, 4, 3, error);
  EXPECT_EQ(second, dir.file("zept-20231114-221320-2.png"));
  // A file the program did not write takes number 3, so the next save has to move on to 4 and
  // leave its content alone.
  std::ofstream(dir.file("zept-20231114-221320-3.png")) << "someone else's";
  const std::string fourth = saveScreenshotPng(dir.path(), when, picture, 4, 3, error);
  EXPECT_EQ(fourth, dir.file("zept-20231114-221320-4.png"));
  EXPECT_EQ(test::readFile(dir.file("zept-20231114-221320-3.png")), "someone else's");
  auto png = test::readPng(first);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 4);
  EXPECT_EQ(png->height, 3);
  EXPECT_EQ(png->rgba[0], 0xFF0000FFu);

  const std::string none = saveScreenshotPng(dir.file("missing"), when, picture, 4, 3, error);
  EXPECT_EQ(none, "");
  // rfind with position 0 tests for a prefix. The folder is not created: the name comes back empty
  // and the reason is in error.
  EXPECT_EQ(error.rfind("cannot save a screenshot as " + dir.file("missing/zept-"), 0), 0u)
      << error;
}

}  // namespace
}  // namespace zept::host
