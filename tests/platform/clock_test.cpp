/*
 * Timers, sleeps and held pauses are checked against a fake clock and then the real one. Under the
 * fake clock, time moves only through calls such as sleepMs, advanceFakeClock and pumpEvents, so
 * tick counts can be exact. The real clock tests first assert that no fake is in use, and allow
 * slack where the machine's speed matters.
 */
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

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
  // Half the length of the sleep below, so the timer is long overdue when the sleep ends and yet
  // must not have fired.
  timeout.setInterval(5000);
  timeout.onTick([&] { ++ticks; });
  timeout.setEnabled(true);

  int looks = 0;
  const HeldPauseWatch watch([&] { ++looks; });

  const auto realStart = std::chrono::steady_clock::now();
  const std::int64_t start = tickCount();
  sleepMs(10000);
  EXPECT_EQ(tickCount() - start, 10000);
  EXPECT_EQ(ticks, 0) << "a sleep holds the thread: no timer runs inside it";
  EXPECT_EQ(looks, 1) << "the pause's watches look once, at its end";

  // The first pumps deliver the overdue tick; the rest show that a one-shot does not fire again.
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
  // Ticks are elapsed time divided by interval, rounded down: 999 / 250 gives 3. An interval of 0
  // never ticks, though the timer stays enabled.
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
  // Nothing else in the loop moves the fake clock, so pumpEvents must do it, and without stepping
  // past the moment a timer is due.
  const std::int64_t start = tickCount();
  while (!timedOut) pumpEvents();
  // The timer repeats, so it has to be switched off by hand once the flag is set.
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
  // Setting the same value still restarts the count: the tick moves from 500 to 900, so there is
  // none at 800.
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
    // Nothing in the handler may touch the timer after this.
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

  // At 100 the first timer fires and is destroyed, then the second fires and stops the third
  // before its turn. At 200 only the second is left.
  advanceFakeClock(250);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// A held pause runs no timer and no other event (a queued call among them), but the windows
// paint what was changed and the pause's watches look every kHeldPauseLookMs; a watch that
// has ended looks no more.
TEST(RealClockTest, AHeldPauseRunsNoTimerButRepaintsAndRunsItsWatches) {
  ASSERT_FALSE(fakeClockInUse());
  PaintCounter window;
  window.show();
  // Lets the window's first paints happen now, so they are not counted as the pause's.
  QApplication::processEvents();
  Timer timer;
  int ticks = 0;
  timer.setInterval(1);
  timer.onTick([&] { ++ticks; });
  timer.setEnabled(true);
  bool queuedCallRan = false;
  QTimer::singleShot(0, &window, [&] { queuedCallRan = true; });
  int looks = 0;
  auto watch = std::make_unique<HeldPauseWatch>([&] { ++looks; });
  const int paintsBefore = window.paints;
  // Only asks for a paint; the count can rise only if the pause itself delivers it.
  window.update();

  sleepMs(5 * kHeldPauseLookMs);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(queuedCallRan);
  EXPECT_GT(window.paints, paintsBefore);
  // Five looks fit into the pause; asking for three leaves room for a slow machine.
  EXPECT_GE(looks, 3);

  watch.reset();
  const int looksBefore = looks;
  sleepMs(2 * kHeldPauseLookMs);
  EXPECT_EQ(looks, looksBefore);
  // The queued call was held back, not lost: it runs once events are processed normally.
  QApplication::processEvents();
  EXPECT_TRUE(queuedCallRan);
}

TEST(RealClockTest, RepeatingTimerTicksWhileEventsArePumped) {
  ASSERT_FALSE(fakeClockInUse());
  Timer timer;
  int ticks = 0;
  timer.setInterval(1);
  timer.onTick([&] { ++ticks; });
  timer.setEnabled(true);
  // Bounds the loop, so a timer that never ticks fails the test instead of hanging it.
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
