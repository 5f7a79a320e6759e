/*
 * Checks that quiltIsEmpty ignores patterns stored outside the quilt's columns and rows.
 */
#include "quiltedit/block_selection.h"

#include <gtest/gtest.h>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

TEST(QuiltIsEmptyTest, LooksOnlyAtTheQuiltsBlocks) {
  forgetQuilt();
  theQuilt.Columns = 3;
  theQuilt.Rows = 2;
  EXPECT_TRUE(quiltIsEmpty());
  blockGrid(3, 0).Pattern = "beyond the columns.tpf";
  patternSelectionCell().Pattern = "just read.tpf";
  EXPECT_TRUE(quiltIsEmpty());
  // With 3 columns and 2 rows, (2, 1) is the last cell that counts.
  blockGrid(2, 1).Pattern = "last block.tpf";
  EXPECT_FALSE(quiltIsEmpty());
}

}  // namespace
}  // namespace farnolia
