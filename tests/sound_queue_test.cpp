// The sound queue and its player: segment timing, the counts a caller waits on, capacity, the
// stop, and the queue shared between a producer and a ticking thread.
#include "console/sound_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace zept::console {
namespace {

// Ticks the player until it stops; the frequency of every tick, the stopping one excluded.
std::vector<int> playOut(SoundQueue& queue) {
  std::vector<int> ticks;
  for (;;) {
    int hz = queue.tick();
    if (!queue.status().running) return ticks;
    ticks.push_back(hz);
  }
}

TEST(SoundQueue, EachSegmentSoundsForItsTicksWithNothingBetween) {
  SoundQueue queue;
  ASSERT_TRUE(queue.tryAppend({true, 440, 3}));
  ASSERT_TRUE(queue.tryAppend({false, 0, 2}));
  ASSERT_TRUE(queue.tryAppend({true, 37, 1}));
  EXPECT_EQ(queue.tick(), 0) << "the player is off until started";
  queue.start();
  EXPECT_EQ(playOut(queue), (std::vector<int>{440, 440, 440, 0, 0, 37}));
  SoundQueueStatus s = queue.status();
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.frequencyHz, 0);
  EXPECT_EQ(s.remainingTicks, 0u);
  EXPECT_TRUE(queue.idle());
  EXPECT_EQ(queue.tick(), 0) << "stays off until started again";
}

TEST(SoundQueue, CountsAndTheBusyRule) {
  SoundQueue queue;
  queue.tryAppend({true, 131, 3});
  queue.tryAppend({false, 0, 2});  // a gap is not a waiting note
  EXPECT_EQ(queue.status().waitingNotes, 1);
  EXPECT_FALSE(queue.busy());
  queue.tryAppend({true, 147, 2});
  EXPECT_EQ(queue.status().waitingNotes, 2);
  EXPECT_TRUE(queue.busy());

  queue.start();
  queue.tick();  // takes 131 Hz: one note waits, three ticks to go
  SoundQueueStatus s = queue.status();
  EXPECT_EQ(s.waitingNotes, 1);
  EXPECT_EQ(s.remainingTicks, 3u);
  EXPECT_EQ(s.queued, 2u);
  EXPECT_TRUE(queue.busy());
  queue.tick();
  EXPECT_TRUE(queue.busy());
  queue.tick();  // the playing segment's last tick
  EXPECT_EQ(queue.status().remainingTicks, 1u);
  EXPECT_FALSE(queue.busy());
  EXPECT_FALSE(queue.idle());
}

TEST(SoundQueue, HoldsThirtyEightSegments) {
  SoundQueue queue;
  for (size_t i = 0; i < SoundQueue::CAPACITY; ++i) {
    ASSERT_TRUE(queue.tryAppend({true, 200, 1}));
  }
  EXPECT_TRUE(queue.full());
  EXPECT_FALSE(queue.tryAppend({true, 300, 1}));
  EXPECT_EQ(queue.status().waitingNotes, 38) << "a refused segment leaves the counts alone";
  queue.start();
  queue.tick();
  EXPECT_TRUE(queue.tryAppend({true, 300, 1}));
  EXPECT_EQ(playOut(queue).size(), 38u);  // the one playing had its tick already
}

TEST(SoundQueue, StopDropsEverythingAtOnce) {
  SoundQueue queue;
  queue.tryAppend({true, 440, 100});
  queue.tryAppend({true, 220, 100});
  queue.start();
  EXPECT_EQ(queue.tick(), 440);
  queue.stop();
  SoundQueueStatus s = queue.status();
  EXPECT_EQ(s.queued, 0u);
  EXPECT_EQ(s.waitingNotes, 0);
  EXPECT_EQ(s.remainingTicks, 0u);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(queue.tick(), 0);
}

// A producer appends while another thread ticks: every segment plays in full, in order.
TEST(SoundQueue, SharedWithATickingThread) {
  SoundQueue queue;
  constexpr int SEGMENTS = 2000;
  std::atomic<bool> done{false};
  std::vector<int> heard;
  std::thread player([&] {
    while (!done.load() || !queue.idle()) {
      int hz = queue.tick();
      if (hz != 0) heard.push_back(hz);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < SEGMENTS; ++i) {
    SoundSegment segment{i % 3 != 0, static_cast<uint16_t>(100 + i % 50),
                         static_cast<uint16_t>(1 + i % 4)};
    while (!queue.tryAppend(segment)) {
      queue.start();
      std::this_thread::yield();
    }
    queue.start();
  }
  done.store(true);
  player.join();

  std::vector<int> expected;
  for (int i = 0; i < SEGMENTS; ++i) expected.insert(expected.end(), 1 + i % 4, 100 + i % 50);
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(queue.status().waitingNotes, 0);
}

}  // namespace
}  // namespace zept::console
