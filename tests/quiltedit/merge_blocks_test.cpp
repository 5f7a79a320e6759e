/*
 * Drives mergeBlocks on a 4 x 4 quilt and checks the block grid, the selection, the active block,
 * the undo pointer and the drag points afterwards. Nothing is passed to the merge: its input is
 * shared state, namely the drag points, the selected blocks and the active block, so a test sets
 * these first, mostly through dragBand. Successful merges are checked field by field, while
 * refused ones compare a text snapshot of the quilt taken before and after the call.
 */
#include "quiltedit/merge_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "quilt_tools_fixture.h"
#include "quiltedit/block_selection.h"

namespace farnolia::edit_test {
namespace {

class MergeBlocksTest : public QuiltToolsTest {
 protected:
  // A 4 x 4 quilt of 8 in blocks; a pattern in block (3, 0), which is selected too.
  void SetUp() override {
    // The base set-up has to run first, because the pattern paths and the grid helpers used here
    // come from that fixture.
    QuiltToolsTest::SetUp();
    makeQuilt(4, 4);
    placeInto(sidePath, 3, 0);
    placeInto(sidePath, 0, 3);
    blockGrid(3, 0).Selected = 1;
  }

  // What a band from the middle of block (c1, r1) to the middle of (c2, r2) leaves behind.
  static void dragBand(int c1, int r1, int c2, int r2) {
    // Blocks are 8 wide, so c * 8 + 4 is a centre: column 1 gives 12 and column 2 gives 20. The
    // points keep the direction of the drag, whereas the selection below takes ordered corners,
    // hence the min and max.
    quiltDragPoints = {c1 * 8 + 4.0f, r1 * 8 + 4.0f, c2 * 8 + 4.0f, r2 * 8 + 4.0f};
    selectBlocks(smSelect, std::min(c1, c2), std::min(r1, r2), std::max(c1, c2),
                 std::max(r1, r2));
    // The active block is the one where the drag began, which can be any corner of the rectangle
    // and need not be its top-left.
    activeBlock = {static_cast<std::int16_t>(c1), static_cast<std::int16_t>(r1)};
  }

  // Every field a merge or a refused merge may touch, for each block of the quilt.
  static std::string quiltState() {
    std::string state;
    for (int c = 0; c < theQuilt.Columns; ++c) {
      for (int r = 0; r < theQuilt.Rows; ++r) {
        const Block& b = blockGrid(c, r);
        state += std::to_string(b.Merged) + ":" + std::to_string(b.MergeCol) + "," +
                 std::to_string(b.MergeRow) + ":" + std::to_string(b.Selected) + ":" +
                 std::to_string(b.Width) + "x" + std::to_string(b.Height) + ":" + b.Pattern + ";";
      }
    }
    return state;
  }
};

TEST_F(MergeBlocksTest, DraggedRectangleBecomesOneUnselectedBlockAnchoredTopLeft) {
  struct Case {
    int c1, r1, c2, r2;
  };
  // One rectangle, columns 1 to 2 and rows 1 to 3, is dragged from the top-left, from the
  // bottom-right and from the bottom-left. All three must give the same anchor at (1, 1).
  const Case cases[] = {{1, 1, 2, 3}, {2, 3, 1, 1}, {1, 3, 2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.c1 << "," << k.r1 << " to " << k.c2 << "," << k.r2);
    // GoogleTest runs SetUp once per test, not per case, so the quilt is rebuilt here; otherwise
    // the range merged by one case would still be there for the next.
    SetUp();
    dragBand(k.c1, k.r1, k.c2, k.r2);
    const DragPoints dragged = quiltDragPoints;
    const std::int32_t before = undoPointer();

    mergeBlocks();

    const Block& anchor = blockGrid(1, 1);
    EXPECT_EQ(anchor.Merged, msAnchor);
    // An anchor stores the far corner of its range in MergeCol and MergeRow, while the covered
    // cells checked further down store the anchor's own cell. The size follows from the range: 2
    // columns x 8 = 16 and 3 rows x 8 = 24, with the centre at 8 + 16 / 2 = 16 across and 8 + 24 /
    // 2 = 20 down.
    EXPECT_EQ(anchor.MergeCol, 2);
    EXPECT_EQ(anchor.MergeRow, 3);
    EXPECT_EQ(anchor.Width, 16);
    EXPECT_EQ(anchor.Height, 24);
    EXPECT_EQ(anchor.Left, 8);
    EXPECT_EQ(anchor.Top, 8);
    EXPECT_EQ(anchor.Right, 24);
    EXPECT_EQ(anchor.Bottom, 32);
    EXPECT_EQ(anchor.xOffset, 16);
    EXPECT_EQ(anchor.yOffset, 20);
    for (const auto& [c, r] : {std::pair{2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}) {
      EXPECT_EQ(blockGrid(c, r).Merged, msCovered) << c << "," << r;
      EXPECT_EQ(blockGrid(c, r).MergeCol, 1);
      EXPECT_EQ(blockGrid(c, r).MergeRow, 1);
    }
    EXPECT_EQ(selectionGrid(), "0001/0000/0000/0000") << "the other selected block stays";
    EXPECT_FALSE(blockGrid(3, 0).hasPattern()) << "every selected block is emptied";
    // This block has the same pattern as (3, 0) but was not selected, so it keeps it.
    EXPECT_TRUE(blockGrid(0, 3).hasPattern());
    EXPECT_EQ(activeBlock.col, 1);
    EXPECT_EQ(activeBlock.row, 1);
    EXPECT_EQ(undoPointer(), before + 1);
    EXPECT_EQ(quiltDragPoints.downX, dragged.downX);
    EXPECT_EQ(quiltDragPoints.upY, dragged.upY);
  }
}

TEST_F(MergeBlocksTest, ClickOnOneBlockMakesAOneCellMergedBlock) {
  dragBand(2, 0, 2, 0);
  placeInto(sidePath, 2, 0);

  mergeBlocks();

  const Block& b = blockGrid(2, 0);
  EXPECT_EQ(b.Merged, msAnchor);
  EXPECT_EQ(b.MergeCol, 2);
  EXPECT_EQ(b.MergeRow, 0);
  EXPECT_FALSE(b.hasPattern());
}

TEST_F(MergeBlocksTest, RefusedMergeChangesNothing) {
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, which works because dragBand
    // is static and the rest is global state.
    void (*arrange)();
    const char* message;
  };
  const Case cases[] = {
      {"holds an unselected merged range",
       [] {
         // The range (2, 2) to (3, 3) shares just the cell (2, 2) with the band, and unselecting
         // it afterwards is what makes the merge refuse; a selected range would be split instead.
         dragBand(1, 1, 2, 2);
         mergeRange(2, 2, 3, 3);
         setBlockSelection(2, 2, 0);
       },
       "Cannot merge already merged blocks."},
      {"active block not selected",
       [] {
         dragBand(1, 1, 2, 2);
         activeBlock = {0, 0};
       },
       nullptr},
      {"reaches beyond the quilt",
       [] {
         dragBand(1, 1, 3, 3);
         // The quilt is 4 x 8 = 32 wide, so 33 lies just past its right edge.
         quiltDragPoints.upX = 33;
       },
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    k.arrange();
    const std::string before = quiltState();
    const std::int32_t undoBefore = undoPointer();
    // A null message marks a refusal for which no message box is expected.
    if (k.message) dialogs().expectMessage("Cannot Merge", msgbox::kOk, k.message);

    mergeBlocks();

    EXPECT_EQ(quiltState(), before);
    EXPECT_EQ(undoPointer(), undoBefore);
    dialogs().verifyAndReset();
  }
}

TEST_F(MergeBlocksTest, SelectedMergedRangeIsSplitAndMergedAnew) {
  mergeRange(1, 1, 2, 2);
  setBlockSelection(1, 1, 1);
  // The new rectangle overlaps the old range in column 1, rows 1 and 2. Those cells join the new
  // range, while (2, 1) and (2, 2) fall back to normal blocks.
  quiltDragPoints = {4, 4, 12, 20};  // blocks (0, 0) to (1, 2)
  setBlockSelection(0, 0, 1);
  activeBlock = {0, 0};

  mergeBlocks();

  EXPECT_EQ(blockGrid(0, 0).Merged, msAnchor);
  EXPECT_EQ(blockGrid(0, 0).MergeCol, 1);
  EXPECT_EQ(blockGrid(0, 0).MergeRow, 2);
  EXPECT_EQ(blockGrid(1, 1).Merged, msCovered);
  EXPECT_EQ(blockGrid(2, 1).Merged, msNormal);
  EXPECT_EQ(blockGrid(2, 2).Merged, msNormal);
  EXPECT_EQ(blockGrid(2, 2).Selected, 1) << "the split cells stay selected";
}

TEST_F(MergeBlocksTest, SecondMergeWithoutANewDragUsesTheSameRectangle) {
  dragBand(1, 1, 2, 2);
  mergeBlocks();
  // A merge leaves its range unselected, so without this line the active block (1, 1) would not be
  // selected and the second merge would be refused.
  setBlockSelection(1, 1, 1);  // the range selected again through the Select menu

  mergeBlocks();

  EXPECT_EQ(blockGrid(1, 1).Merged, msAnchor);
  EXPECT_EQ(blockGrid(1, 1).MergeCol, 2);
  EXPECT_EQ(blockGrid(1, 1).MergeRow, 2);
  EXPECT_EQ(blockGrid(0, 0).Merged, msNormal);
}

}  // namespace
}  // namespace farnolia::edit_test
