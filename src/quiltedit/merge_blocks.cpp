/*
 * Turns the last drag into block numbers and makes that rectangle one merged block. mergeBlocks
 * first works out in SplitBySelection how the quilt would stand with its selected blocks emptied,
 * and tests the active block and the rectangle's cells against that without touching blockGrid.
 * Only when these tests pass are the selected blocks really emptied, the rectangle merged, made
 * active and unselected, and the quilt redrawn and recorded for undo.
 */
#include "quiltedit/merge_blocks.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/block_selection.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

namespace {

// Points far off the picture (or not numbers) land just outside the grid, never beyond an int.
int blockNumber(float point, float border, float blockSize) {
  // Floor, not a plain cast, keeps points before the border outside: with border 10 and block size
  // 50, point 5 gives -0.1 and so -1, where a cast would give 0.
  const double number = std::floor((static_cast<double>(point) - border) / blockSize);
  // Written as a negated comparison because a NaN fails every comparison and so ends here too.
  if (!(number >= -1)) return -1;
  return number > kGridCells ? kGridCells : static_cast<int>(number);
}

bool insideQuilt(const DragBlockRect& rect) {
  return rect.firstCol > -1 && rect.lastCol < theQuilt.Columns && rect.firstRow > -1 &&
         rect.lastRow < theQuilt.Rows;
}

// The cells that emptying the selected blocks turns into plain selected cells: every selected
// block that is not a covered cell, with the whole merged range it anchors.
class SplitBySelection {
 public:
  SplitBySelection() : split_(static_cast<std::size_t>(kGridCells * kGridCells), false) {
    for (int c = 0; c < theQuilt.Columns; ++c) {
      for (int r = 0; r < theQuilt.Rows; ++r) {
        const Block& block = blockGrid(c, r);
        if (block.Selected != 1 || block.Merged == msCovered) continue;
        const int lastCol = block.Merged == msAnchor ? block.MergeCol : c;
        const int lastRow = block.Merged == msAnchor ? block.MergeRow : r;
        // The kGridCells bounds keep index() inside split_, whatever end the anchor has stored.
        for (int i = c; i <= lastCol && i < kGridCells; ++i) {
          for (int j = r; j <= lastRow && j < kGridCells; ++j) split_[index(i, j)] = true;
        }
      }
    }
  }

  bool selectedAfter(int column, int row) const {
    return split_[index(column, row)] || blockGrid(column, row).Selected == 1;
  }
  // A covered cell whose anchor is not selected stays merged even when its own flag is 1, because
  // only anchors and plain blocks mark split_.
  bool mergedAfter(int column, int row) const {
    return !split_[index(column, row)] && blockGrid(column, row).Merged != msNormal;
  }

 private:
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>(column * kGridCells + row);
  }
  std::vector<bool> split_;
};

void emptySelectedBlocks() {
  for (int c = 0; c < theQuilt.Columns; ++c) {
    for (int r = 0; r < theQuilt.Rows; ++r) {
      const Block& block = blockGrid(c, r);
      // Must stay the same test as in the SplitBySelection constructor, or the refusals would be
      // decided on other blocks than the ones emptied here.
      if (block.Selected == 1 && block.Merged != msCovered) {
        blockOperation(opSelectMergeRange, c, r, 0);
      }
    }
  }
}

void makeMergedRange(const DragBlockRect& rect) {
  for (int c = rect.firstCol; c <= rect.lastCol; ++c) {
    for (int r = rect.firstRow; r <= rect.lastRow; ++r) {
      // The anchor is first written as a covered cell like the rest and then overwritten below.
      // MergeCol and MergeRow change meaning with Merged: for columns 2 to 4 and rows 1 to 2, a
      // covered cell stores the anchor (2, 1), the anchor the far corner (4, 2).
      Block& cell = blockGrid(c, r);
      cell.Pattern.clear();
      cell.Merged = msCovered;
      cell.MergeRow = static_cast<std::uint8_t>(rect.firstRow);
      cell.MergeCol = static_cast<std::uint8_t>(rect.firstCol);
    }
  }
  const Quilt& q = theQuilt;
  Block& anchor = blockGrid(rect.firstCol, rect.firstRow);
  anchor.Merged = msAnchor;
  anchor.MergeRow = static_cast<std::uint8_t>(rect.lastRow);
  anchor.MergeCol = static_cast<std::uint8_t>(rect.lastCol);
  anchor.Width = static_cast<float>(rect.lastCol - rect.firstCol + 1) * q.BlockWidth;
  anchor.Height = static_cast<float>(rect.lastRow - rect.firstRow + 1) * q.BlockHeight;
  // The offsets are the centre of the range: with BlockWidth 10, BorderSide 5 and columns 2 to 4,
  // Width is 30, Left 25, xOffset 40 and Right 55.
  anchor.xOffset = rect.firstCol * q.BlockWidth + q.BorderSide + anchor.Width / 2;
  anchor.yOffset = rect.firstRow * q.BlockHeight + q.BorderTop + anchor.Height / 2;
  anchor.Left = rect.firstCol * q.BlockWidth + q.BorderSide;
  anchor.Top = rect.firstRow * q.BlockHeight + q.BorderTop;
  anchor.Right = anchor.Left + anchor.Width;
  anchor.Bottom = anchor.Top + anchor.Height;
}

}  // namespace

DragBlockRect dragRectToBlocks() {
  const Quilt& q = theQuilt;
  DragBlockRect rect{blockNumber(quiltDragPoints.downX, q.BorderSide, q.BlockWidth),
                     blockNumber(quiltDragPoints.downY, q.BorderTop, q.BlockHeight),
                     blockNumber(quiltDragPoints.upX, q.BorderSide, q.BlockWidth),
                     blockNumber(quiltDragPoints.upY, q.BorderTop, q.BlockHeight)};
  if (rect.firstCol > rect.lastCol) std::swap(rect.firstCol, rect.lastCol);
  if (rect.firstRow > rect.lastRow) std::swap(rect.firstRow, rect.lastRow);
  return rect;
}

void mergeBlocks() {
  // Every refusal is decided on the blocks as they will be once the selection is emptied, so
  // that a refused merge leaves the quilt as it was.
  const SplitBySelection split;
  if (!split.selectedAfter(activeBlock.col, activeBlock.row)) return;
  const DragBlockRect rect = dragRectToBlocks();
  if (!insideQuilt(rect)) return;
  for (int c = rect.firstCol; c <= rect.lastCol; ++c) {
    for (int r = rect.firstRow; r <= rect.lastRow; ++r) {
      if (split.mergedAfter(c, r)) {
        askUser("Cannot Merge", "Cannot merge already merged blocks.", "", "OK", "");
        return;
      }
    }
  }

  // Has to run before makeMergedRange, which overwrites the Merged and MergeCol/MergeRow values
  // that describe the old ranges.
  emptySelectedBlocks();
  makeMergedRange(rect);
  setActiveBlock(rect.firstCol, rect.firstRow);
  // Given the anchor, this clears the flag of the whole range, so it needs the range to be in
  // place already.
  setBlockSelection(rect.firstCol, rect.firstRow, 0);
  redrawQuilt();
  writeQuiltUndo();
}

}  // namespace farnolia
