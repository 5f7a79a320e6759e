#include "print/stitch_files.h"

#include <gtest/gtest.h>

#include "pattern/flat_lines.h"

namespace farnolia {
namespace {

constexpr double kSep = -100000;

void penUp(std::int32_t mode) { addStitchSegment(kSep, kSep, kSep, kSep, mode, 0); }

TEST(AddStitchSegment, FlatLineRoadNudgesARestartAtTheLastX) {
  clearFlatLines();
  addStitchSegment(5, 1, 6, 1, 6, 7);
  penUp(6);
  addStitchSegment(5, 3, 5, 4, 6, 7);  // same x1 as the row before, after a pen-up
  addStitchSegment(5, 4, 8, 4, 6, 7);  // same x1 again, but no pen-up between
  penUp(6);
  addStitchSegment(9, 9, 9, 10, 6, 7);  // after a pen-up, at another x

  ASSERT_EQ(flatLineCount, 4);
  EXPECT_EQ(flatLines(1).x1, 5.0);
  EXPECT_DOUBLE_EQ(flatLines(2).x1, 5.001);
  EXPECT_EQ(flatLines(2).y1, 3.0);
  EXPECT_EQ(flatLines(2).x2, 5.0);
  EXPECT_EQ(flatLines(3).x1, 5.0);
  EXPECT_EQ(flatLines(4).x1, 9.0);
  EXPECT_EQ(flatLines(4).colour, 7);
}

TEST(AddStitchSegment, ComparesWithTheNudgedX) {
  clearFlatLines();
  addStitchSegment(5, 1, 6, 1, 3, 0);
  penUp(3);
  addStitchSegment(5, 2, 6, 2, 5, 0);  // becomes 5.001
  penUp(5);
  addStitchSegment(5, 3, 6, 3, 6, 0);  // 5 is no longer the last x: stays 5

  ASSERT_EQ(flatLineCount, 3);
  EXPECT_DOUBLE_EQ(flatLines(2).x1, 5.001);
  EXPECT_EQ(flatLines(3).x1, 5.0);
}

TEST(AddStitchSegment, OtherModesStoreNothing) {
  clearFlatLines();
  for (std::int32_t mode : {0, 1, 2, 4, 7}) {
    addStitchSegment(1, 1, 2, 2, mode, 0);
    penUp(mode);
  }
  EXPECT_EQ(flatLineCount, 0);
  EXPECT_FALSE(afterSeparator);
}

}  // namespace
}  // namespace farnolia
