// What the host core does for a front end: its pace by the front end's policy on the front
// end's clock, and the finished picture, shown to the front end when its stamp changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/timebase.h"
#include "host/core/host_core.h"
#include "host/core/standard_streams.h"
#include "host/picture/video_encoder.h"
#include "support/pictures.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t RETRACE_NS = console::NS_PER_SECOND / console::RETRACE_HZ;

using test::graphicsWith;

// A front end on a clock of its own that moves only when it waits (as if every wait were
// slept to its end at once); writes down what it was shown and when it waited.
class Watched : public FrontEnd {
 public:
  FrontEndTraits given;
  uint64_t clockNs = 1'000 * MS;
  std::vector<std::string> calls;  // "show PIXEL", "wait UNTIL_MS MACHINE_MS"
  bool goOn = true;

  FrontEndTraits traits() const override { return given; }
  uint64_t wallNs() override { return clockNs; }
  bool waitUntil(uint64_t untilNs, uint64_t machineNs) override {
    if (untilNs == 0) return goOn;
    clockNs = std::max(clockNs, untilNs);
    calls.push_back("wait " + std::to_string((untilNs - 1'000 * MS) / MS) + " " +
                    std::to_string(machineNs / MS));
    return goOn;
  }
  void show(const FinishedPicture& picture) override {
    calls.push_back("show " + std::to_string(picture.memory()->pixels[0]));
  }
};

// The core on a front end, with the process's standard streams.
struct Seam {
  explicit Seam(FrontEnd& frontEnd, RunPlan plan = {}) : core(std::move(plan), frontEnd, streams) {
    std::string error;
    EXPECT_TRUE(core.open(error)) << error;
  }
  StandardStreams streams;
  HostCore core;
};

TEST(HostCoreSeam, WholeFramesAreAskedForOnlyWhereAPictureIsShown) {
  const struct {
    Showing showing;
    bool frames;
  } cases[] = {{Showing::NOTHING, false}, {Showing::GLIMPSES, false}, {Showing::PICTURES, true}};
  for (const auto& c : cases) {
    Watched frontEnd;
    frontEnd.given.showing = c.showing;
    Seam seam(frontEnd);
    EXPECT_EQ(seam.core.wantsCompleteFrames(), c.frames) << int(c.showing);
  }
}

TEST(HostCoreSeam, EachNewPictureIsShownOnceAndALateFrameGivesWayAtADeadline) {
  Watched frontEnd;
  frontEnd.given.showing = Showing::PICTURES;
  Seam seam(frontEnd);
  HostCore& core = seam.core;
  core.present(graphicsWith(1, 1), RETRACE_NS);
  core.present(graphicsWith(1, 1), 2 * RETRACE_NS);  // nothing written since
  core.frameComplete(graphicsWith(2, 1), 30 * MS);
  core.present(graphicsWith(3, 2), 3 * RETRACE_NS);  // caught half drawn
  core.advance(30 * MS + SteadyFrames::LATE_FRAME_NS);
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"show 1", "show 2"}));
  core.advance(30 * MS + SteadyFrames::LATE_FRAME_NS + 1);
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"show 1", "show 2", "show 3"}))
      << "no frame for longer than two retraces: the retrace picture, with no retrace to bring it";

  Watched faithful;
  faithful.given.showing = Showing::PICTURES;
  faithful.given.pictureMode = PictureMode::RETRACE;
  Seam retraces(faithful);
  retraces.core.present(graphicsWith(1, 1), RETRACE_NS);
  retraces.core.frameComplete(graphicsWith(2, 1), 20 * MS);
  retraces.core.present(graphicsWith(3, 2), 2 * RETRACE_NS);
  EXPECT_EQ(faithful.calls, (std::vector<std::string>{"show 1", "show 3"}));
}

TEST(HostCoreSeam, AGlimpseIsTheLastRetraceTakenWhenTheFrontEndWaits) {
  Watched frontEnd;
  frontEnd.given.showing = Showing::GLIMPSES;
  frontEnd.given.pace = WINDOW_PACE;
  Seam seam(frontEnd);
  HostCore& core = seam.core;
  core.advance(0);  // the pace's anchor
  // One display memory for the whole run, as the console's is: the core keeps a reference.
  console::DisplayMemory memory = graphicsWith(1, 1);
  core.present(memory, RETRACE_NS);
  memory = graphicsWith(2, 2);
  core.present(memory, 2 * RETRACE_NS);
  EXPECT_TRUE(frontEnd.calls.empty()) << "nothing taken while the machine runs";
  core.advance(2 * RETRACE_NS);
  EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"show 2", "wait 28 28"}));
}

TEST(HostCoreSeam, MachineTimeKeepsToTheFrontEndsClockByItsPolicy) {
  // The window's pace: a wait whenever machine time is more than a millisecond ahead.
  Watched window;
  window.given.pace = WINDOW_PACE;
  Seam paced(window);
  uint64_t machineNs = 0;
  while (machineNs < 10 * MS) machineNs = paced.core.advance(machineNs);
  ASSERT_FALSE(window.calls.empty());
  for (const std::string& call : window.calls) {
    // Each wait is for the wall time that machine time stands at.
    const size_t space = call.find(' ', 5);
    EXPECT_EQ(call.substr(5, space - 5), call.substr(space + 1)) << call;
  }
  EXPECT_LE(machineNs - (window.clockNs - 1'000 * MS), 2 * MS) << "never far ahead";

  // A timedemo's pace in the page: never a wait for the clock, but the thread given back once
  // the longest run has passed on it.
  Watched page;
  page.given.pace = PAGE_TIMEDEMO_PACE;
  Seam unpaced(page);
  machineNs = 0;
  unpaced.core.advance(0);
  page.clockNs += PAGE_TIMEDEMO_PACE.maxRunNs;  // a quarter of a second of running
  while (machineNs < 2 * PAGE_TIMEDEMO_PACE.periodNs) machineNs = unpaced.core.advance(machineNs);
  // The first deadline (a sound tick) at or after a period of machine time.
  const uint64_t readNs =
      console::soundTickTimeNs(console::soundTicksUpTo(PAGE_TIMEDEMO_PACE.periodNs));
  EXPECT_EQ(page.calls, (std::vector<std::string>{"wait 250 " + std::to_string(readNs / MS)}))
      << "the clock read once a period of machine time has passed";
}

TEST(HostCoreSeam, AFrontEndThatCannotGoOnEndsTheRunAtTheNextPump) {
  Watched frontEnd;
  frontEnd.given.pace = WINDOW_PACE;
  Seam seam(frontEnd);
  console::DisplayMemory memory;
  struct : console::KeySink {
    void keyEvent(const console::KeyEvent&) override {}
  } keys;
  seam.core.advance(0);
  EXPECT_TRUE(seam.core.pump(0, keys, memory));
  frontEnd.goOn = false;
  seam.core.advance(MS);
  EXPECT_FALSE(seam.core.pump(MS, keys, memory));
}

// The video's frames are steady frames whatever the front end shows.
std::vector<uint32_t>* g_videoPixels = nullptr;  // pixel (0, 0) of each frame's picture

class FirstPixelEncoder : public VideoEncoder {
 public:
  bool open(const std::string&, const std::string&, Size size, int, int, std::string&) override {
    size_ = size;
    return true;
  }
  bool addFrame(const uint32_t* argb) override {
    // The picture's top left corner inside the letterbox.
    const Rect box = letterbox(size_);
    g_videoPixels->push_back(
        argb[static_cast<size_t>(box.y) * size_t(size_.width) + size_t(box.x)]);
    return true;
  }
  bool addSamples(const int16_t*, size_t) override { return true; }
  bool finish(std::string&) override { return true; }

 private:
  Size size_;
};

TEST(HostCoreSeam, TheVideoHasSteadyFramesWhereTheFrontEndShowsRetraces) {
  test::TempDir dir;
  std::vector<uint32_t> videoPixels;
  g_videoPixels = &videoPixels;
  Watched faithful;
  faithful.given.showing = Showing::PICTURES;
  faithful.given.pictureMode = PictureMode::RETRACE;
  RunPlan plan;
  plan.options.videoPath = dir.file("x.mp4");
  plan.videoEncoder = [](std::string&) -> std::unique_ptr<VideoEncoder> {
    return std::make_unique<FirstPixelEncoder>();
  };
  Seam seam(faithful, std::move(plan));
  console::DisplayMemory red = graphicsWith(9, 1), black = graphicsWith(0, 2);
  red.palette[9] = {63, 0, 0};
  black.palette[9] = {63, 0, 0};
  seam.core.present(black, 14 * MS);
  seam.core.frameComplete(red, 20 * MS);  // whole
  seam.core.present(black, 28 * MS);      // caught half drawn
  seam.core.frameComplete(red, 36 * MS);
  seam.core.present(black, 42 * MS);
  EXPECT_EQ(faithful.calls, (std::vector<std::string>{"show 0"})) << "the retrace pictures";
  EXPECT_EQ(seam.core.finish(0).status, 0);
  ASSERT_GE(videoPixels.size(), 3u);
  EXPECT_EQ(videoPixels[2], 0xFFFF0000u) << "at 33.3 ms: the whole frame";
  g_videoPixels = nullptr;
}

}  // namespace
}  // namespace zept::host
