/*
 * Checks how the block setters adjust a value before storing it, and the bounds of the shared
 * grid. Setters are read back through their getters, so the kept value is compared. The grid is
 * addressed column first, with indexes from 0 to 86.
 */
#include "quilt/block.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "quilt/block_grid.h"

namespace farnolia {
namespace {

TEST(BlockTest, RotateFoldsOnce) {
  struct Row {
    std::int16_t set, stored;
  };
  // One turn is taken off once: 720 becomes 360 and is not folded again to 0.
  const Row rows[] = {{360, 0}, {359, 359}, {720, 360}, {-360, 0}, {-359, -359}, {-720, -360}};
  Block block;
  for (const Row& row : rows) {
    block.setRotate(row.set);
    EXPECT_EQ(block.Rotate(), row.stored) << row.set;
  }
}

TEST(BlockTest, RippleRepeatsNeverBelowOneHalf) {
  struct Row {
    float set, stored;
  };
  const Row rows[] = {{0.4999f, 0.5f}, {0.5f, 0.5f}, {-3, 0.5f}, {2.25f, 2.25f}, {0, 0.5f}};
  Block block;
  for (const Row& row : rows) {
    block.setRepT(row.set);
    block.setRepB(row.set);
    EXPECT_EQ(block.RepT(), row.stored) << row.set;
    EXPECT_EQ(block.RepB(), row.stored) << row.set;
  }
}

TEST(BlockTest, FlagsComeBackWithSinglePrecision) {
  Block block;
  // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216.
  block.setPatFlag(16777217);
  EXPECT_EQ(block.PatFlag(), 16777216);
  block.setSelFlag(-7);
  EXPECT_EQ(block.SelFlag(), -7);
}

TEST(BlockGridTest, CellsStartAtZeroAndReservedCellsAreFixed) {
  const Block& fresh = blockGrid(17, 42);
  EXPECT_EQ(fresh.FlipH, 0);
  EXPECT_EQ(fresh.ScaleH, 0);
  EXPECT_EQ(fresh.Qty, 0);
  // A new cell has not been through setRepT, which would have stored 0.5.
  EXPECT_EQ(fresh.RepT(), 0);
  EXPECT_TRUE(fresh.Pattern.empty());

  EXPECT_EQ(&patternSelectionCell(), &blockGrid(86, 86));
  EXPECT_EQ(&clipboardCell(), &blockGrid(85, 86));
  EXPECT_NO_THROW(blockGrid(0, 0));
  EXPECT_NO_THROW(blockGrid(86, 0));
  for (const auto& [column, row] : {std::pair{87, 0}, {0, 87}, {-1, 5}, {5, -1}}) {
    EXPECT_THROW(blockGrid(column, row), std::out_of_range) << column << ", " << row;
  }
}

}  // namespace
}  // namespace farnolia
