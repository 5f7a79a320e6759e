#include "platform/clock.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace farnolia {
namespace {

using ClockTest = FakeClockTest;

TEST_F(ClockTest, LongSleepCostsNoRealTimeAndADueOneShotFiresOnceAtTheNextPump) {
  Timer timeout;
  int ticks = 0;
  timeout.setSingleShot(true);
  timeout.setInterval(5000);
  timeout.onTick([&] { ++ticks; });
  timeout.setEnabled(true);

  const auto realStart = std::chrono::steady_clock::now();
  const std::int64_t start = tickCount();
  sleepMs(10000);
  EXPECT_EQ(tickCount() - start, 10000);
  EXPECT_EQ(ticks, 0) << "a sleep holds the thread: no timer runs inside it";

  for (int i = 0; i < 5; ++i) pumpEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timeout.isEnabled());
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(1));
}

TEST_F(ClockTest, RepeatingTimerFiresOncePerElapsedInterval) {
  struct Row {
    std::int64_t interval;
    std::int64_t elapsed;
    int expectedTicks;
  };
  const Row rows[] = {
      {250, 1000, 4}, {250, 999, 3}, {300, 1000, 3}, {800, 799, 0}, {0, 5000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "interval " << row.interval << ", elapsed " << row.elapsed);
    Timer poll;
    int ticks = 0;
    poll.setInterval(row.interval);
    poll.onTick([&] { ++ticks; });
    poll.setEnabled(true);
    advanceFakeClock(row.elapsed);
    EXPECT_EQ(ticks, row.expectedTicks);
    EXPECT_TRUE(poll.isEnabled());
  }
}

// The wait used around the boards: arm a time-out, pump until its flag is set.
TEST_F(ClockTest, PumpingUntilATimeOutFlagEndsExactlyAtTheTimeOut) {
  Timer timer;
  bool timedOut = false;
  timer.onTick([&] { timedOut = true; });
  timer.setInterval(800);
  timer.setEnabled(true);
  const std::int64_t start = tickCount();
  while (!timedOut) pumpEvents();
  timer.setEnabled(false);
  EXPECT_EQ(tickCount() - start, 800);
}

TEST_F(ClockTest, ChangingTheIntervalOfARunningTimerRestartsItsCount) {
  Timer timer;
  int ticks = 0;
  timer.onTick([&] { ++ticks; });
  timer.setInterval(500);
  timer.setEnabled(true);
  advanceFakeClock(400);
  timer.setInterval(500);
  advanceFakeClock(400);
  EXPECT_EQ(ticks, 0);
  advanceFakeClock(100);
  EXPECT_EQ(ticks, 1);
}

TEST_F(ClockTest, TimersDueTogetherFireInStartOrderAndAHandlerCanStopOrDestroyTimers) {
  std::vector<int> order;
  auto first = std::make_unique<Timer>();
  Timer second;
  Timer third;
  first->setInterval(100);
  second.setInterval(100);
  third.setInterval(100);
  first->onTick([&] {
    order.push_back(1);
    first.reset();  // a handler may release its own timer
  });
  second.onTick([&] {
    order.push_back(2);
    third.setEnabled(false);
  });
  third.onTick([&] { order.push_back(3); });
  first->setEnabled(true);
  second.setEnabled(true);
  third.setEnabled(true);

  advanceFakeClock(250);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST(RealClockTest, RepeatingTimerTicksWhileEventsArePumped) {
  ASSERT_FALSE(fakeClockInUse());
  Timer timer;
  int ticks = 0;
  timer.setInterval(1);
  timer.onTick([&] { ++ticks; });
  timer.setEnabled(true);
  const std::int64_t deadline = tickCount() + 5000;
  while (ticks < 3 && tickCount() < deadline) pumpEvents();
  EXPECT_GE(ticks, 3);
  timer.setEnabled(false);
  const int ticksWhenStopped = ticks;
  for (int i = 0; i < 20; ++i) pumpEvents();
  EXPECT_EQ(ticks, ticksWhenStopped);
}

}  // namespace
}  // namespace farnolia
