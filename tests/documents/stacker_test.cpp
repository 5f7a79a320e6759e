/*
 * Checks a ring of numbered slots for saved states: Push returns the slot to save into, Pop the
 * slot of the next older state, UnPop that of the next newer one. A Pop with nothing older gives
 * 0, and a full ring overwrites its oldest state.
 */
#include "documents/stacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace farnolia {
namespace {

std::vector<int> calls(Stacker& ring, std::int32_t (Stacker::*step)(), int times) {
  std::vector<int> slots;
  for (int i = 0; i < times; ++i) slots.push_back((ring.*step)());
  return slots;
}

class StackerTest : public ::testing::Test {
 protected:
  void SetUp() override { ring.stackInit(100); }
  Stacker ring;
};

TEST_F(StackerTest, AnEmptyRingHasNothingToRestore) {
  EXPECT_EQ(ring.Pop(), 0);
  EXPECT_EQ(ring.UnPop(), 0);
  EXPECT_EQ(ring.stackPointer(), 0);
  EXPECT_EQ(ring.Push(), 1);
}

// The refused Pop moves the pointer from slot 1 back around to 100, so the first UnPop brings back
// slot 1; at the newest state UnPop repeats 3.
TEST_F(StackerTest, PopPastTheOldestThenUnPopBackToTheTop) {
  EXPECT_EQ(calls(ring, &Stacker::Push, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(calls(ring, &Stacker::Pop, 4), (std::vector<int>{2, 1, 0, 0}));
  EXPECT_EQ(ring.stackPointer(), 100);
  EXPECT_EQ(calls(ring, &Stacker::UnPop, 5), (std::vector<int>{1, 2, 3, 3, 3}));
}

TEST_F(StackerTest, APushAfterARefusedPopStartsAgainAtSlotOne) {
  ring.Push();
  EXPECT_EQ(ring.Pop(), 0);
  EXPECT_EQ(ring.stackPointer(), 100);
  EXPECT_EQ(ring.Push(), 1);
  EXPECT_EQ(ring.Pop(), 0) << "only the state just pushed is held";
}

// The pointer stands at 3 after the steps back, so the Push takes slot 4 and becomes the newest;
// UnPop can no longer reach 5.
TEST_F(StackerTest, APushAfterStepsBackDropsTheStatesAhead) {
  calls(ring, &Stacker::Push, 5);
  calls(ring, &Stacker::Pop, 2);
  EXPECT_EQ(ring.Push(), 4);
  EXPECT_EQ(ring.UnPop(), 4);
  EXPECT_EQ(ring.Pop(), 3);
}

// 150 pushes wrap to slot 50 and leave 51 as the oldest: 49 steps back reach slot 1 and 50 more
// run from 100 to 51.
TEST_F(StackerTest, AFullRingWrapsAndStepsBackNinetyNineTimes) {
  calls(ring, &Stacker::Push, 150);
  EXPECT_EQ(ring.stackPointer(), 50);
  std::vector<int> expected;
  for (int slot = 49; slot >= 1; --slot) expected.push_back(slot);
  for (int slot = 100; slot >= 51; --slot) expected.push_back(slot);
  EXPECT_EQ(calls(ring, &Stacker::Pop, 99), expected);
  EXPECT_EQ(ring.Pop(), 0);
}

// In a full ring, the slot before the oldest is also the newest, so UnPop finds nothing ahead and
// gives 100 rather than 1.
TEST_F(StackerTest, StepsBackPastTheOldestOfAFullRingLeaveTheNewestAhead) {
  calls(ring, &Stacker::Push, 100);
  calls(ring, &Stacker::Pop, 99);
  EXPECT_EQ(ring.stackPointer(), 1);
  EXPECT_EQ(ring.Pop(), 0);
  EXPECT_EQ(ring.stackPointer(), 100);
  EXPECT_EQ(ring.UnPop(), 100);
  EXPECT_EQ(ring.UnPop(), 100) << "nothing moves";
  EXPECT_EQ(calls(ring, &Stacker::Pop, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(ring.Push(), 1);
}

// The state shown is the one at the pointer, and after a step back past the oldest still the
// oldest, in a ring that has wrapped as in one that has not.
TEST_F(StackerTest, TheShownSlotFollowsEveryStep) {
  EXPECT_EQ(ring.shownSlot(), 0) << "nothing pushed";
  calls(ring, &Stacker::Push, 3);
  EXPECT_EQ(ring.shownSlot(), 3);
  const struct {
    std::int32_t (Stacker::*step)();
    int shown;
  } steps[] = {{&Stacker::Pop, 2}, {&Stacker::Pop, 1}, {&Stacker::Pop, 1},
               {&Stacker::UnPop, 1}, {&Stacker::UnPop, 2}, {&Stacker::Push, 3}};
  for (const auto& step : steps) {
    (ring.*step.step)();
    EXPECT_EQ(ring.shownSlot(), step.shown);
  }
  // From slot 3, 120 pushes end at 123 - 100 = 23, which makes 24 the oldest. 99 steps back reach
  // it and the hundredth is refused.
  calls(ring, &Stacker::Push, 120);
  calls(ring, &Stacker::Pop, 100);
  EXPECT_EQ(ring.shownSlot(), 24) << "the oldest of the full ring";
}

TEST(Stacker, ARingOfOneSlotNeverStepsBack) {
  Stacker ring;
  ring.stackInit(1);
  EXPECT_EQ(calls(ring, &Stacker::Push, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ring.Pop(), 0);
  EXPECT_EQ(ring.Push(), 1);
  EXPECT_EQ(ring.Pop(), 0);
}

}  // namespace
}  // namespace farnolia
