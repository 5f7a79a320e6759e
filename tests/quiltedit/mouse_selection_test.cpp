/*
 * Checks how finishing a mouse selection clears the selected blocks, and how making a block active
 * updates the shared active cell, pattern path and edge-type box. Both functions work on global
 * quilt state, which the fixture fills with a 3 x 3 quilt.
 */
#include "quiltedit/mouse_selection.h"

#include <gtest/gtest.h>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"

namespace farnolia {
namespace {

class MouseSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theQuilt.Columns = 3;
    theQuilt.Rows = 3;
    theQuilt.BlockWidth = theQuilt.BlockHeight = 8;
    theQuilt.Width = theQuilt.Height = 24;
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) blockGrid(c, r).Selected = 1;
    }
  }
};

TEST_F(MouseSelectionTest, UnselectAllUnlessASelectionIsToBeSkipped) {
  // The flag works once: the first call uses it up and keeps the selection, and the second call
  // clears every block.
  suppressSelectFlag = 1;
  finishMouseSelection(1);
  EXPECT_EQ(suppressSelectFlag, 0);
  EXPECT_EQ(blockGrid(1, 1).Selected, 1);

  finishMouseSelection(1);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) EXPECT_EQ(blockGrid(c, r).Selected, 0) << c << ", " << r;
  }
}

TEST_F(MouseSelectionTest, ActiveBlockStaysWithinTheQuilt) {
  blockGrid(2, 1).Pattern = "a.tpf";
  blockGrid(2, 1).ENVT = rtHills;
  setActiveBlock(2, 1);
  EXPECT_EQ(activeBlock.col, 2);
  EXPECT_EQ(activeBlock.row, 1);
  EXPECT_EQ(activeBlockPatternPath, "a.tpf");
  EXPECT_EQ(quiltWindow.cmbEnvTop.Text, "Hills");
  EXPECT_EQ(controlEventsOn, 1);

  // Column 5 is held to the last column, 2, so the active block becomes (2, 0), which has no
  // pattern, and the path is emptied.
  setActiveBlock(5, 0);
  EXPECT_EQ(activeBlock.col, 2);
  EXPECT_EQ(activeBlockPatternPath, "");
  EXPECT_EQ(quiltWindow.cmbEnvTop.Text, "Hills");
}

}  // namespace
}  // namespace farnolia
