/*
 * Checks how clicks and dragged bands on the quilt picture change the selection. Some tests call
 * selectAtPoint or hitTestBlock directly, while others send mouse down, move and up, which start,
 * stretch and finish the rubber band. The band, the drag points and mouseUpGate are shared state
 * that outlives a single mouse call, so the order of the events matters. Results are mostly read
 * as a selection grid, with rows from top to bottom separated by slashes.
 */
#include <gtest/gtest.h>

#include "block_op_fixture.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/quilt_commands.h"
#include "shell/preferences.h"

namespace farnolia::edit_test {
namespace {

struct PointCase {
  float x;
  float y;
  const char* expected;
};

// 4 x 3 blocks of 8 inches: the quilt is 32 x 24; start selection "1000/0000/0000".
TEST_F(QuiltEditTest, APointSelectsByWhereItLies) {
  // Outside the quilt, a point above a column or left of a row selects that line, and one below or
  // to the right unselects it. A shared edge belongs to the later block: 24 / 8 = 3, so x = 24 is
  // column 3.
  const PointCase cases[] = {
      {-1, -1, "1111/1111/1111"},  // top-left margin corner: select all
      {40, -1, "0000/0000/0000"},  // top-right: unselect all
      {-1, 30, "1010/0101/1010"},  // bottom-left: checker board
      {40, 30, "0111/1111/1111"},  // bottom-right: opposite
      {20, -1, "1010/0010/0010"},  // above column 2
      {4, 30, "0000/0000/0000"},   // below column 0
      {-1, 20, "1000/0000/1111"},  // left of row 2
      {40, 4, "0000/0000/0000"},   // right of row 0
      {12, 12, "1000/0100/0000"},  // on block (1, 1): toggled
      {24, 4, "1001/0000/0000"},   // on the edge of columns 2 and 3: column 3
  };
  for (const PointCase& c : cases) {
    // Each case starts from the same selection, since the result depends on what was selected
    // before.
    setSelectionGrid("1000/0000/0000");
    selectAtPoint(c.x, c.y);
    EXPECT_EQ(selectionGrid(), c.expected) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST_F(QuiltEditTest, APointBesideARowMakesItsFirstBlockActiveButShowsTheLastClicked) {
  selectAtPoint(12, 12);
  selectAtPoint(-1, 20);
  // Cells are compared as column, then row: y = 20 lies in row 2 (16 to 24), whose first block is
  // (0, 2).
  EXPECT_EQ(cellOf(activeBlock), (std::pair{0, 2}));
  EXPECT_EQ(cellOf(lastClickedBlock),
            (std::pair{1, 1}));
}

TEST_F(QuiltEditTest, PressAndReleaseOnABlockTogglesIt) {
  picQuiltMouseDown(12, 12);
  picQuiltMouseUp(12, 12);
  EXPECT_EQ(selectionGrid(), "0000/0100/0000");
  picQuiltMouseDown(12, 12);
  picQuiltMouseUp(12, 12);
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  EXPECT_EQ(std::make_tuple(quiltDragPoints.downX, quiltDragPoints.upY), std::make_tuple(12, 12));
}

TEST_F(QuiltEditTest, ABandDraggedBeyondThePictureStopsAtTheLastBlocks) {
  // The band runs from block (1, 0) to the last block (3, 2), nine blocks in all. At first one of
  // them is selected, so the band selects them all; the second, identical drag finds all nine
  // selected and clears them.
  setSelectionGrid("0100/0000/0000");
  picQuiltMouseDown(12, 4);
  picQuiltMouseMove(100, 100);
  picQuiltMouseUp(100, 100);
  EXPECT_EQ(selectionGrid(), "0111/0111/0111");
  picQuiltMouseDown(12, 4);
  picQuiltMouseMove(100, 100);
  picQuiltMouseUp(100, 100);
  EXPECT_EQ(selectionGrid(), "0000/0000/0000") << "all were selected: unselected";
}

TEST_F(QuiltEditTest, ABandOverPartOfAMergedRangeTakesTheWholeRange) {
  mergeRange(1, 1, 2, 2);
  // The band covers columns 2 to 3 and rows 0 to 2. It touches the merged range, so the range's
  // cells in column 1, rows 1 and 2, are added.
  picQuiltMouseDown(20, 20);
  picQuiltMouseMove(28, 4);
  picQuiltMouseUp(28, 4);
  EXPECT_EQ(selectionGrid(), "0011/0111/0111");
}

TEST_F(QuiltEditTest, TheBandIsDrawnInXorAndTakenOffPixelForPixel) {
  rubberBandColor = rgb(0, 255, 0);
  setSelectionGrid("0110/0010/0000");
  redrawOutlines();
  // The deep copy keeps the reference apart from the picture that is drawn on next. Outlines are
  // already present, so the band has to restore coloured pixels as well as blank ones.
  const QImage before = quiltWindow.picQuilt.picture().image().copy();

  picQuiltMouseDown(5, 5);
  picQuiltMouseMove(13, 9);
  // A second move has to take off the first band before drawing its own, or traces of it would
  // survive the cancel.
  picQuiltMouseMove(27, 19);
  EXPECT_NE(quiltWindow.picQuilt.picture().image(), before);
  cancelRubberBand();

  EXPECT_EQ(quiltWindow.picQuilt.picture().image(), before);
  EXPECT_EQ(rubberBand.active, 0);
}

TEST_F(QuiltEditTest, AfterAPatternReadAMouseUpActsOnlyAfterThreeMoves) {
  mouseUpGate = -3;
  picQuiltMouseDown(4, 4);
  picQuiltMouseUp(4, 4);
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  // The ignored release leaves the band active, so the later release at (12, 12) still closes the
  // rectangle begun at (4, 4), blocks (0, 0) to (1, 1).
  EXPECT_EQ(rubberBand.active, 1);
  picQuiltMouseMove(6, 6);
  picQuiltMouseMove(9, 9);
  picQuiltMouseUp(9, 9);
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  picQuiltMouseMove(12, 12);
  EXPECT_EQ(mouseUpGate, 1);
  picQuiltMouseUp(12, 12);
  EXPECT_EQ(selectionGrid(), "1100/1100/0000") << "the band from the old press";
}

TEST_F(QuiltEditTest, SelectMenuCommandsDropABandLeftByAGatedMouseUp) {
  // With the gate at 0 a release is ignored even after a move, so the band is still there when the
  // menu command runs.
  mouseUpGate = 0;
  picQuiltMouseDown(4, 4);
  picQuiltMouseMove(12, 12);
  picQuiltMouseUp(12, 12);
  mnuSelectClick();
  EXPECT_EQ(selectionGrid(), "1111/1111/1111");
  EXPECT_EQ(rubberBand.active, 0);
  mnuClearClick();
  EXPECT_EQ(selectionGrid(), "0000/0000/0000");
  mnuCheckerBoardClick();
  EXPECT_EQ(selectionGrid(), "1010/0101/1010");
  mnuOppositeClick();
  EXPECT_EQ(selectionGrid(), "0101/1010/0101");
}

TEST_F(QuiltEditTest, AClickInAMergedRangeShowsTheAnchor) {
  mergeRange(1, 1, 2, 2);
  patterned(1, 1, "anchor.tpf");
  // The point lies in the covered cell (2, 2), yet the hit is reported as the range's anchor.
  const BlockCell hit = hitTestBlock(20, 20);
  EXPECT_EQ(cellOf(hit), (std::pair{1, 1}));
  selectAtPoint(20, 20);
  EXPECT_EQ(activeBlockPatternPath, "anchor.tpf");
  EXPECT_EQ(selectionGrid(), "0000/0110/0110");
}

}  // namespace
}  // namespace farnolia::edit_test
