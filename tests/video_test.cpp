// --video end to end: the real program writes the video of a headless run, read back with
// ffprobe (Debian's ffmpeg package); and the video track's frames and length from machine
// time, on an encoder that only counts.
#include "host/picture/video_track.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include <unistd.h>

#include "support/run_zept.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;
constexpr uint64_t MS = 1'000'000;

// Stands in for the real encoder: it keeps what the track hands over and writes no file, so
// whatever a test finds in the folder comes from the track. Of each frame it copies a single pixel
// and does not keep the pointer.
class CountingEncoder : public VideoEncoder {
 public:
  bool open(const std::string&, const std::string&, Size size, int fps, int rate,
            std::string&) override {
    opened = size;
    framesPerSecond = fps;
    sampleRateHz = rate;
    return true;
  }
  bool addFrame(const uint32_t* argb) override {
    // The index takes the rows as packed, opened.width pixels each, so open must have run first.
    // At 960 by 720 it is 960 * 360 + 480 = 346080.
    firstPixels.push_back(
        argb[static_cast<size_t>(opened.width) * static_cast<size_t>(opened.height / 2) +
             static_cast<size_t>(opened.width / 2)]);
    // The frame is counted before the comparison: with failAfterFrames at 3 the first three calls
    // succeed and the fourth is the first to return false. The default, SIZE_MAX, lets a test run
    // without a failure.
    return firstPixels.size() <= failAfterFrames;
  }
  bool addSamples(const int16_t*, size_t count) override {
    samples += count;
    return true;
  }
  bool finish(std::string& error) override {
    finished = true;
    // The text is set on failure alone, so after a good finish the caller's string is as it was.
    if (firstPixels.size() > failAfterFrames) error = "disk full";
    return firstPixels.size() <= failAfterFrames;
  }
  Size opened;
  int framesPerSecond = 0, sampleRateHz = 0;
  std::vector<uint32_t> firstPixels;  // the pixel in the middle of each frame
  size_t samples = 0;
  size_t failAfterFrames = SIZE_MAX;
  bool finished = false;
};

// Builds a 320-pixel-wide picture whose pixel at row 100, column 160 has the given palette index.
// Index 9 is full red, 63 being the top of the palette's range, and comes out as 0xFFFF0000. The
// generation follows the index, so pictures of different colours also differ in generation.
console::DisplayMemory graphics(uint8_t middle) {
  console::DisplayMemory m;
  m.graphics = true;
  m.palette[9] = {63, 0, 0};
  m.pixels[100 * 320 + 160] = middle;
  m.generation = middle;
  return m;
}

TEST(VideoTrack, SixtyFramesASecondOfTheSteadyPicture) {
  auto encoder = std::make_unique<CountingEncoder>();
  // Taken before the move, since the pointer is empty afterwards. The object itself stays where it
  // is, and the reference holds as long as the track owns it.
  CountingEncoder& counted = *encoder;
  VideoTrack track(std::move(encoder), VideoTrack::DEFAULT_SIZE);
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(track.open(dir.file("x.mp4"), error));
  EXPECT_EQ(counted.opened, (Size{960, 720}));
  EXPECT_EQ(counted.framesPerSecond, 60);
  // As the core feeds them: the frames due go out before each retrace and whole frame.
  SteadyFrames steady;
  FinishedPicture picture;
  // The order matters: frames due before atNs must still show the earlier picture, so they go out
  // before steady learns of the new one. frameComplete keeps the same order.
  const auto retrace = [&](const console::DisplayMemory& memory, uint64_t atNs) {
    track.framesBefore(atNs, steady, picture);
    steady.retrace(memory, atNs);
  };
  const auto frameComplete = [&](const console::DisplayMemory& memory, uint64_t atNs) {
    track.framesBefore(atNs, steady, picture);
    steady.frameComplete(memory, atNs);
  };
  // Frame 1, due at 16.7 ms, goes out during the call for 20 ms, when steady knows only this black
  // picture. Frame 2, due at 33.3 ms, goes out during the call for 36 ms and shows the red frame
  // of 20 ms.
  retrace(graphics(0), 14 * MS);
  frameComplete(graphics(9), 20 * MS);  // whole: red in the middle
  retrace(graphics(0), 28 * MS);        // caught half drawn: not shown
  frameComplete(graphics(9), 36 * MS);
  // finish sends the frames still owed up to the end time. The 4 ms beyond the full second must
  // not add a 61st frame.
  ASSERT_TRUE(track.finish(1 * NS_PER_SECOND + 4 * MS, steady, picture, error)) << error;
  EXPECT_EQ(counted.firstPixels.size(), 60u) << "one second: 60 frames";
  EXPECT_EQ(counted.firstPixels[1], 0xFF000000u) << "at 16.7 ms: the retrace picture";
  EXPECT_EQ(counted.firstPixels[2], 0xFFFF0000u) << "at 33.3 ms: the whole frame";
  EXPECT_EQ(counted.firstPixels[59], 0xFFFF0000u)
      << "a late frame newer than the last retrace stays";
  EXPECT_TRUE(counted.finished);
  // The finished video stands under its own name, with no working file left beside it.
  EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"x.mp4"});
}

// No picture is fed here, so the frames go out inside finish, where the fourth one fails. The
// error must reach the caller, and the older file must keep both its name and its content.
TEST(VideoTrack, AFailedWriteIsReportedAtTheEndAndLeavesTheFileThatWasThere) {
  auto encoder = std::make_unique<CountingEncoder>();
  encoder->failAfterFrames = 3;
  VideoTrack track(std::move(encoder), Size{320, 240});
  test::TempDir dir;
  std::ofstream(dir.file("x.mp4")) << "an older video";
  std::string error;
  ASSERT_TRUE(track.open(dir.file("x.mp4"), error));
  SteadyFrames steady;
  FinishedPicture picture;
  EXPECT_FALSE(track.finish(NS_PER_SECOND, steady, picture, error));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"x.mp4"});
  EXPECT_EQ(test::readFile(dir.file("x.mp4")), "an older video");
}

// --- The real program -------------------------------------------------------------------------

bool haveFfprobe() {
  // The shell's own lookup answers by its exit status, and its output is thrown away so that the
  // test log stays quiet.
  return std::system("command -v ffprobe >/dev/null 2>&1") == 0;
}

// ffprobe's fields: "duration" of the file, "video.codec_name", "audio.codec_name", ...
std::map<std::string, std::string> probe(const std::string& path) {
  // Stays empty if ffprobe can't be started. A field that is absent then reads as an empty string,
  // and as 0 through atof, so a comparison fails rather than the test crashing.
  std::map<std::string, std::string> fields;
  // The path stands between single quotes for the shell, so it may hold spaces but no single
  // quote.
  const std::string command =
      "ffprobe -v error -show_entries "
      "format=duration:stream=codec_type,codec_name,width,height "
      "-of compact '" +
      path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return fields;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    // stream|codec_name=h264|codec_type=video|width=960|height=720, or format|duration=20.0
    std::map<std::string, std::string> entry;
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Starting at the first bar skips the section's name. In
    // "stream|codec_name=h264|codec_type=video" the bars are at 6 and 22, so the first item has 22
    // - 6 - 1 = 15 characters. At the last item next is npos, which takes the rest of the line and
    // then ends the loop.
    for (size_t at = text.find('|'); at != std::string::npos;) {
      const size_t next = text.find('|', at + 1);
      const std::string item =
          text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
      const size_t eq = item.find('=');
      if (eq != std::string::npos) entry[item.substr(0, eq)] = item.substr(eq + 1);
      at = next;
    }
    // The prefix can be chosen only when the whole line is read, because codec_type comes after
    // codec_name. The format line has no codec_type, so its duration keeps its bare name.
    const std::string prefix = entry.count("codec_type") ? entry["codec_type"] + "." : "";
    for (const auto& [key, value] : entry) fields[prefix + key] = value;
  }
  pclose(pipe);
  return fields;
}

// The doubled backslash leaves a backslash and an n inside the script's quotes, for the script
// reader to turn into Enter.
constexpr const char* PLAY = "1.0 tap F1\n1.7 type \"y\\n\"\n3.0 tap F5\n6.0 tap F4\n";

TEST(ZeptVideo, A20SecondRunIsA20SecondMp4OfH264AndAac) {
  if (!haveFfprobe()) GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed";
  test::ZeptRun run = test::runScript(PLAY, {"--max-seconds", "20", "--video", "run.mp4"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no progress line when standard error is no terminal";
  auto fields = probe(run.file("run.mp4"));
  EXPECT_NEAR(std::atof(fields["duration"].c_str()), 20.0, 0.1);
  EXPECT_EQ(fields["video.codec_name"], "h264");
  EXPECT_EQ(fields["audio.codec_name"], "aac");
  // Compares the shape as 4:3 without dividing: 960 * 3 and 720 * 4 are both 2880.
  EXPECT_EQ(std::atoi(fields["video.width"].c_str()) * 3,
            std::atoi(fields["video.height"].c_str()) * 4)
      << fields["video.width"] << "x" << fields["video.height"];
}

// The upper-case ending must still choose WebM, and a 16:9 size must be kept as given, not forced
// to 4:3.
TEST(ZeptVideo, WebmOfVp9AndOpusAtAnotherSize) {
  if (!haveFfprobe()) GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed";
  test::ZeptRun run = test::runScript(
      PLAY, {"--max-seconds", "4", "--video", "run.WEBM", "--video-size", "640x360"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  auto fields = probe(run.file("run.WEBM"));
  EXPECT_NEAR(std::atof(fields["duration"].c_str()), 4.0, 0.1);
  EXPECT_EQ(fields["video.codec_name"], "vp9");
  EXPECT_EQ(fields["audio.codec_name"], "opus");
  EXPECT_EQ(fields["video.width"], "640");
  EXPECT_EQ(fields["video.height"], "360");
}

// Status 2 stands for arguments refused, status 1 for a video that could not be written.
TEST(ZeptVideo, BadVideosAreRefusedOrReportedAsLostOutput) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--video", "run.avi"}, 2, "names neither an .mp4 nor a .webm file"},
      {{"--video", "a.mp4", "--video-size", "641x480"}, 2, "--video-size: '641x480'"},
      {{"--video", "a.mp4", "--wav", "a.mp4"}, 2, "name the same file"},
      {{"--video", "/nonexistent/a.mp4"}, 1, "cannot write the video /nonexistent/a.mp4"},
  };
  test::TempDir dir;
  // On Linux each write to /dev/full fails with "No space left on device", which gives a full disk
  // without filling one.
  ASSERT_EQ(symlink("/dev/full", dir.file("full.mp4").c_str()), 0);
  // Copied to a vector because the last case needs a path that is known only at run time.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({{"--video", dir.file("full.mp4")}, 1, "No space left on device"});
  for (const Case& c : all) {
    std::vector<std::string> arguments = {"--max-seconds", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    test::ZeptRun run = test::runArguments(arguments);
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace zept::host
