#pragma once

// Tests that wait on the program's clock derive from FakeClockTest: tickCount starts at a
// fixed virtual time, sleepMs and pumpEvents move it at once, and pumping fires the timers
// that fall due. Nothing waits for real.

#include "platform/clock.h"

#include <gtest/gtest.h>

namespace farnolia {

class FakeClockTest : public ::testing::Test {
 protected:
  void SetUp() override { useFakeClock(true); }
  void TearDown() override { useFakeClock(false); }
};

}  // namespace farnolia
