/*
 * Checks how selectBlocks() and the row, column and corner buttons turn the quilt's selection into
 * a new one. Grids go in through setSelectionGrid() and come back from selectionGrid() as text,
 * one digit a column, rows split by slashes. The result can depend on the selection already there,
 * and the border cycle goes on from the ring applied before it.
 */
#include <gtest/gtest.h>

#include "block_op_fixture.h"
#include "quiltedit/quilt_commands.h"

namespace farnolia::edit_test {
namespace {

struct ModeCase {
  const char* start;
  std::int16_t mode;
  const char* expected;
};

// A 4 x 3 quilt with a 2 x 2 merged range anchored at (1, 1); rows read top to bottom.
TEST_F(QuiltEditTest, EachModeGivesItsGridAndMergedRangesFollowTheirAnchor) {
  // Columns and rows count from 0. smAlternatingRows picks rows 0 and 2, 1111/0000/1111, but (1,
  // 2) and (2, 2) are covered and take the 0 of their anchor (1, 1), so the last row reads 1001.
  const ModeCase cases[] = {
      {"0000/0000/0000", smCheckerBoard, "1010/0111/1110"},
      {"1010/0111/1110", smCheckerBoard, "0101/1000/0001"},  // already shown: inverted
      {"1000/0000/0000", smInvert, "0111/1111/1111"},
      {"1111/1111/1111", smAlternatingRows, "1111/0000/1001"},
      {"0000/0000/0000", smAlternatingColumns, "1010/1000/1000"},
      {"0000/0000/0000", smEvenColumnsEvenRows, "1010/0000/1000"},
      {"0000/0000/0000", smOddColumnsEvenRows, "0101/0000/0001"},
      {"0000/0000/0000", smEvenColumnsOddRows, "0000/1000/0000"},
      {"0000/0000/0000", smOddColumnsOddRows, "0000/0111/0110"},
      {"0000/0000/0000", smBorder, "1111/1001/1001"},
      {"1111/1111/1111", smCorners, "1001/0000/1001"},
      {"0000/0000/0000", smSidesWithoutCorners, "0110/1001/0000"},
      {"1100/0000/0000", smSelect, "1111/1111/1111"},
      {"1111/1111/1111", smSelect, "0000/0000/0000"},  // nothing to select: unselects
      {"0000/0000/0000", smUnselect, "1111/1111/1111"},
      {"2000/0000/0000", smUnselect, "2111/1111/1111"},  // a 2 is no 1 to unselect, yet selected
  };
  for (const ModeCase& c : cases) {
    makeQuilt(4, 3);
    mergeRange(1, 1, 2, 2);
    setSelectionGrid(c.start);
    // Reset so that the mode checked below was written by this call, not left over from the case
    // before.
    lastSelectMode = 0;
    selectBlocks(c.mode, 0, 0, 3, 2);
    EXPECT_EQ(selectionGrid(), c.expected) << "mode " << c.mode << " from " << c.start;
    EXPECT_EQ(lastSelectMode, c.mode) << "the mode passed, also after a rerun";
  }
}

TEST_F(QuiltEditTest, RowAndColumnButtonsFillOrEmptyTheirLineAndMoveTheActiveBlock) {
  setSelectionGrid("0000/0100/0000");
  btnRowClick(1);
  EXPECT_EQ(selectionGrid(), "0000/1111/0000");
  EXPECT_EQ(cellOf(activeBlock), (std::pair{0, 1}));
  // The first click found the row partly selected and filled it; now that it is full, the same
  // button empties it.
  btnRowClick(1);
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  btnColClick(2);
  EXPECT_EQ(selectionGrid(), "0010/0010/0010");
  EXPECT_EQ(cellOf(activeBlock), (std::pair{2, 0}));
}

TEST_F(QuiltEditTest, TheBorderCycleStepsRingCornersSidesAndContinuesAfterABorderMenuChoice) {
  const char* const cycle[] = {"1111/1001/1111", "1001/0000/1001", "0110/1001/0110",
                               "1111/1001/1111"};
  for (const char* expected : cycle) {
    btnCornerClick(1);
    EXPECT_EQ(selectionGrid(), expected);
  }
  mnuBorderSelClick(0);
  btnCornerClick(1);
  EXPECT_EQ(selectionGrid(), "1001/0000/1001");
  // A cycle step records the ring it applied, not smBorderCycle, and the next step goes on from
  // there to the sides.
  EXPECT_EQ(lastSelectMode, smCorners);

  std::int16_t mode = smBorderCycle;
  selectBlocks(mode, 0, 0, 3, 2);
  EXPECT_EQ(mode, smSidesWithoutCorners) << "the caller learns the ring applied";
}

struct RingCase {
  int columns;
  int rows;
  std::int16_t mode;
  const char* expected;
};

TEST_F(QuiltEditTest, RingsOfSingleRowAndSingleBlockQuilts) {
  const RingCase cases[] = {
      {4, 1, smBorder, "1111"},  {4, 1, smCorners, "1001"}, {4, 1, smSidesWithoutCorners, "0110"},
      {1, 1, smBorder, "1"},     {1, 1, smCorners, "1"},    {1, 1, smSidesWithoutCorners, "0"},
  };
  for (const RingCase& c : cases) {
    makeQuilt(c.columns, c.rows);
    // Starting fully selected shows that the rings clear what lies outside them, and that a ring
    // already shown is not inverted as a checkerboard is: 1111 under smBorder stays 1111.
    setSelectionGrid(c.columns == 1 ? "1" : "1111");
    selectBlocks(c.mode, 0, 0, c.columns - 1, c.rows - 1);
    EXPECT_EQ(selectionGrid(), c.expected) << c.columns << " x " << c.rows << " mode " << c.mode;
  }
}

// Over no cells smSelect finds nothing to select and smUnselect nothing to unselect, so without a
// limit of one rerun each would hand over to the other endlessly. The mode is recorded even so.
TEST_F(QuiltEditTest, ARerunOverAnEmptyRangeHappensOnceAndChangesNothing) {
  setSelectionGrid("0110/0000/0000");
  for (const std::int16_t mode : {smSelect, smUnselect, smCheckerBoard, smInvert}) {
    selectBlocks(mode, 3, 0, 2, 2);  // first column beyond the last
    EXPECT_EQ(selectionGrid(), "0110/0000/0000");
    EXPECT_EQ(lastSelectMode, mode);
  }
}

TEST_F(QuiltEditTest, AnyBlockSelectedLooksForAOne) {
  EXPECT_FALSE(anyBlockSelected());
  // A 2 does not count as selected here; only a 1 does.
  setSelectionGrid("0000/0000/0020");
  EXPECT_FALSE(anyBlockSelected());
  setSelectionGrid("0000/0000/0001");
  EXPECT_TRUE(anyBlockSelected());
}

}  // namespace
}  // namespace farnolia::edit_test
