/*
 * Builds a border from two example blocks: it finds a patterned corner and a patterned side block,
 * resets each, pastes them round the outermost ring and then runs makeBorder with that ring
 * selected. Copying works from activeBlock, so a source is made active before it is copied, and
 * the corners are pasted before the side pattern replaces the corner pattern as the copied one. A
 * missing example only ends the copying early; the ring is still selected and bordered, and the
 * undo step is still written.
 */
#include "quiltedit/quick_border.h"

#include <cstdint>

#include "documents/undo_snapshots.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/block_selection.h"
#include "quiltedit/borders.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

namespace {

// The Select menu's "Unselect All": a point in the top-right margin corner.
void unselectAll() {
  cancelRubberBand();
  selectAtPoint(static_cast<float>(theQuilt.Columns + 2) * theQuilt.BlockWidth, -1);
}

struct Run {
  int firstCol;
  int firstRow;
  int lastCol;
  int lastRow;
};

template <typename Visit>
void forEachBlock(const Run& run, Visit visit) {
  for (int c = run.firstCol; c <= run.lastCol; ++c) {
    for (int r = run.firstRow; r <= run.lastRow; ++r) visit(c, r);
  }
}

// Writes the cell directly, with no range check; setActiveBlock would also show the block's
// settings and change the noted pattern path.
void makeActive(int column, int row) {
  activeBlock = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

// The reset comes first so that the copies start from the reset pattern; the source block itself
// stays reset too.
void copyFrom(int column, int row) {
  blockOperation(opReset, column, row, 0);
  blockOperation(opCopy, column, row, 0);
}

void copyToCornersAndSides() {
  const int lastCol = theQuilt.Columns - 1;
  const int lastRow = theQuilt.Rows - 1;
  const Run corners[] = {{0, 0, 0, 0}, {lastCol, 0, lastCol, 0},
                         {lastCol, lastRow, lastCol, lastRow}, {0, lastRow, 0, lastRow}};
  const Run* sourceCorner = nullptr;
  for (const Run& corner : corners) {
    if (blockGrid(corner.firstCol, corner.firstRow).hasPattern()) {
      sourceCorner = &corner;
      break;
    }
  }
  if (sourceCorner == nullptr) return;

  makeActive(sourceCorner->firstCol, sourceCorner->firstRow);
  copyFrom(sourceCorner->firstCol, sourceCorner->firstRow);
  for (const Run& corner : corners) blockOperation(opPaste, corner.firstCol, corner.firstRow, 0);

  // The last patterned block of the first run that holds one is the source side.
  const Run searchRuns[] = {{1, 0, lastCol - 1, 0},
                            {lastCol, 1, lastCol, lastRow - 1},
                            {1, lastRow, lastCol - 1, lastRow},
                            {0, 1, 0, lastRow - 1}};
  bool found = false;
  // The found flag is tested only between runs, so a run is walked to its end: with patterns at
  // columns 2 and 4 of the top row, column 4 stays active.
  for (const Run& run : searchRuns) {
    if (found) break;
    forEachBlock(run, [&](int c, int r) {
      if (!blockGrid(c, r).hasPattern()) return;
      makeActive(c, r);
      found = true;
    });
  }
  if (!found) return;

  copyFrom(activeBlock.col, activeBlock.row);
  const Run pasteRuns[] = {{1, 0, lastCol - 1, 0},
                           {1, lastRow, lastCol - 1, lastRow},
                           {0, 1, 0, lastRow - 1},
                           {lastCol, 1, lastCol, lastRow - 1}};
  for (const Run& run : pasteRuns) {
    forEachBlock(run, [](int c, int r) { blockOperation(opPaste, c, r, 0); });
  }
}

}  // namespace

void makeQuickBorder() {
  unselectAll();
  copyToCornersAndSides();
  redrawQuilt();
  std::int16_t ring = smBorderCycle;
  selectBlocks(ring, 0, 0, theQuilt.Columns - 1, theQuilt.Rows - 1);
  makeBorder(bdClockwise);
  // Written after makeBorder, so that one step covers both the copies and the border.
  writeQuiltUndo();
  unselectAll();
}

}  // namespace farnolia
