/*
 * Checks how a quilt is set up from defaults or from the numbers entered in the setup dialog, and
 * how merged block ranges are fitted to it. Each test starts from a default quilt made by mode 0;
 * most then put text into quiltSetupEntries and run mode 3, which reads it. Results are read from
 * shared globals: theQuilt, blockGrid, quiltWindow and activeBlock. Because that state outlives a
 * test, the fixture rebuilds it before each one and forgets it afterwards.
 */
#include "quilt/quilt_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"
#include "quiltedit/mouse_selection.h"
#include "support/scripted_dialogs.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

class QuiltSetupTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    // Set before the quilt is built: the tests count on a 5 by 5 starting grid of 8 inch blocks.
    defaultQuiltRows = 5;
    initQuiltEditor();
    setupQuilt(0);
  }

  // Takes the block size before the quilt size, while quiltSetupEntries holds the quilt size
  // first, so the arguments are reordered here. All values stay text, which lets a test enter
  // something that is not a number.
  static void enter(const char* rows, const char* columns, const char* blockHeight,
                    const char* blockWidth, const char* height, const char* width) {
    quiltSetupEntries = {rows, columns, height, width, blockHeight, blockWidth};
  }
};

TEST_F(QuiltSetupTest, DefaultQuiltIsFiveByFiveEightInchBlocks) {
  const Quilt& quilt = theQuilt;
  EXPECT_EQ(quilt.Rows, 5);
  EXPECT_EQ(quilt.Columns, 5);
  EXPECT_EQ(quilt.BlockWidth, 8);
  EXPECT_EQ(quilt.BlockHeight, 8);
  EXPECT_EQ(quilt.Width, 40);
  EXPECT_EQ(quilt.Height, 40);
  EXPECT_EQ(quilt.BorderSide, 0);
  EXPECT_EQ(quilt.BorderTop, 0);
  EXPECT_EQ(quilt.MaxRowHeight, 8);
  EXPECT_EQ(quiltWindow.txtQuiltName, "New Quilt");
  EXPECT_EQ(quiltWindow.txtQuiltHeight, "40");
  EXPECT_EQ(quiltWindow.txtQuiltWidth, "40");
  EXPECT_EQ(quiltWindow.txtBlockHeight, "8");
  EXPECT_EQ(quiltWindow.txtBlockWidth, "8");

  // Every block emptied and placed; the last one as an example.
  const Block& corner = blockGrid(4, 4);
  // Column 4 starts at 4 * 8 = 32, row 4 ends at 5 * 8 = 40, and the centre lies half a block in,
  // at 32 + 4 = 36.
  EXPECT_EQ(corner.Left, 32);
  EXPECT_EQ(corner.Bottom, 40);
  EXPECT_EQ(corner.xOffset, 36);
  EXPECT_EQ(corner.FlipH, 1);
  EXPECT_EQ(corner.Qty, 1);
  EXPECT_EQ(corner.RepT(), 1);
  // An unmerged block's range ends at its own column.
  EXPECT_EQ(corner.MergeCol, 4);

  EXPECT_EQ(activeBlock.col, 0);
  EXPECT_EQ(activeBlock.row, 0);
  EXPECT_EQ(quiltWindow.cmbEnvTop.List.size(), 5u);
  EXPECT_EQ(quiltWindow.cmbEnvTop.Text, "Normal");
  EXPECT_EQ(quiltWindow.cmbEnvBtm.Text, "Normal");
  EXPECT_EQ(controlEventsOn, 1);
  EXPECT_TRUE(loadedPatternPath.empty());
  EXPECT_TRUE(selectedPatternPath.ends_with("/Patterns/TEMPORARY")) << selectedPatternPath;
  EXPECT_FALSE(quiltWindow.picZoom.Visible);
}

// The blocks cover 5 * 8 = 40 each way. With 60 by 40 entered, the larger side leaves (60 - 40) /
// 2 = 10 on each side, and the same margin across turns the width into 60 too.
TEST_F(QuiltSetupTest, DialogQuiltGetsEqualMarginsFromTheLargerSide) {
  struct Row {
    const char* name;
    const char* height;
    const char* width;
    float quiltHeight, quiltWidth;
  };
  const Row rows[] = {
      {"height larger", "60", "40", 60, 60},
      {"width larger", "40", "50", 50, 50},
      {"equal: height from width", "45", "45", 45, 45},
      {"smaller than the blocks", "30", "30", 30, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    enter("5", "5", "8", "8", row.height, row.width);
    setupQuilt(3);
    EXPECT_EQ(theQuilt.Height, row.quiltHeight);
    EXPECT_EQ(theQuilt.Width, row.quiltWidth);
    EXPECT_EQ(quiltWindow.txtQuiltHeight, "40");  // the blocks' area
  }
}

// The blocks take their new size in the first run, but the pattern's fit is still worked out from
// the size before it: 0.95 * 8 = 7.6, and 0.95 * 10 = 9.5 only after a second run with the same
// entries.
TEST_F(QuiltSetupTest, DialogQuiltKeepsPatternsAndFitsThemOneRunLate) {
  Block& block = blockGrid(1, 1);
  block.Pattern = "keep.tpf";
  block.setRotate(30);
  enter("5", "5", "10", "10", "50", "50");

  setupQuilt(3);
  EXPECT_EQ(block.Pattern, "keep.tpf");
  EXPECT_EQ(block.Rotate(), 30);
  EXPECT_FLOAT_EQ(block.PermaScaleH, 0.95f * 8);
  EXPECT_EQ(block.Width, 10);
  EXPECT_EQ(block.Left, 10);

  setupQuilt(3);
  EXPECT_FLOAT_EQ(block.PermaScaleH, 0.95f * 10);
  EXPECT_EQ(activeBlock.col, 0);
}

TEST_F(QuiltSetupTest, RefusesEntriesThatMakeNoQuilt) {
  struct Row {
    const char* name;
    const char* rows;
    const char* columns;
    const char* blockSide;
    const char* quiltSide;
  };
  const Row rows[] = {
      {"no rows", "0", "5", "8", "40"},
      {"too many columns", "5", "51", "8", "40"},
      {"columns not a number", "5", "many", "8", "40"},
      {"block of no size", "5", "5", "0", "40"},
      {"negative quilt", "5", "5", "8", "-5"},
      {"margin larger than the quilt", "1", "50", "8", "1"},
  };
  Block& block = blockGrid(2, 2);
  block.Pattern = "keep.tpf";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Queued before setupQuilt runs, as the message comes up during that call; verifying inside
    // the loop ties a missing message to its row.
    dialogs().expectMessage("Quilt Setup", msgbox::kOk);
    enter(row.rows, row.columns, row.blockSide, row.blockSide, row.quiltSide, row.quiltSide);
    setupQuilt(3);
    dialogs().verifyAndReset();
    EXPECT_EQ(theQuilt.Rows, 5);
    EXPECT_EQ(theQuilt.Columns, 5);
    EXPECT_EQ(theQuilt.Width, 40);
    EXPECT_EQ(theQuilt.BlockWidth, 8);
    EXPECT_EQ(block.Pattern, "keep.tpf");
  }
}

TEST_F(QuiltSetupTest, UnknownModeChangesNothing) {
  blockGrid(0, 0).Pattern = "keep.tpf";
  // These entries would make a valid 2 by 2 quilt, so only the mode can be what stops the change.
  enter("2", "2", "4", "4", "8", "8");
  setupQuilt(7);
  EXPECT_EQ(theQuilt.Columns, 5);
  EXPECT_EQ(blockGrid(0, 0).Pattern, "keep.tpf");
}

TEST_F(QuiltSetupTest, MergedRangesAreCutToTheQuiltAndMarkedAgain) {
  Block& rowAnchor = blockGrid(0, 0);
  rowAnchor.Merged = msAnchor;
  // MergeCol and MergeRow name the last column and row of the range, not a count: columns 0 to 2
  // make a width of 3 * 8 = 24.
  rowAnchor.MergeCol = 2;
  rowAnchor.MergeRow = 0;
  Block& wideAnchor = blockGrid(1, 2);
  wideAnchor.Merged = msAnchor;
  wideAnchor.MergeCol = 4;
  wideAnchor.MergeRow = 2;
  blockGrid(4, 4).Merged = msCovered;  // left from an earlier range
  fitMergesToQuilt();
  EXPECT_EQ(blockGrid(1, 0).Merged, msCovered);
  EXPECT_EQ(blockGrid(2, 0).Merged, msCovered);
  // A covered block points back to its anchor's column.
  EXPECT_EQ(blockGrid(2, 0).MergeCol, 0);
  EXPECT_EQ(blockGrid(3, 0).Merged, msNormal);
  EXPECT_EQ(rowAnchor.Width, 24);
  EXPECT_EQ(rowAnchor.Height, 8);
  EXPECT_EQ(blockGrid(4, 4).Merged, msNormal);

  // Three columns now: the range anchored at column 1 ends at column 2.
  enter("5", "3", "8", "8", "40", "24");
  setupQuilt(3);
  setupQuilt(3);
  blockGrid(3, 2).Merged = msCovered;  // outside the quilt now: not visited
  fitMergesToQuilt();
  // The end is cut from column 4 to 2, leaving columns 1 and 2, so the width is 2 * 8 = 16.
  EXPECT_EQ(wideAnchor.MergeCol, 2);
  EXPECT_EQ(wideAnchor.Width, 16);
  EXPECT_EQ(blockGrid(2, 2).Merged, msCovered);
  EXPECT_EQ(blockGrid(3, 2).Merged, msCovered);
}

}  // namespace
}  // namespace farnolia
