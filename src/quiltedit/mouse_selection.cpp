/*
 * Turns mouse points on the quilt picture into block selections. A drag keeps its state in
 * rubberBand: drawRubberBand moves the box on the picture and stores the grid lines it spans, and
 * finishMouseSelection selects that span and ends the band. A click goes through hitTestBlock,
 * whose result may lie outside the quilt; selectByPlace reads such a result as a click in the
 * margin and selects a row, a column or the whole quilt. The selection itself is done by
 * selectBlocks, followed by a redraw of the outlines.
 */
#include "quiltedit/mouse_selection.h"

#include <algorithm>
#include <cmath>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_selection.h"
#include "shell/preferences.h"

namespace farnolia {

BlockCell activeBlock;
std::string activeBlockPatternPath;
RubberBand rubberBand;
DragPoints quiltDragPoints;
BlockCell lastClickedBlock;

namespace {

int columns() { return theQuilt.Columns; }
int rows() { return theQuilt.Rows; }

bool inQuilt(int column, int row) {
  return column >= 0 && column < columns() && row >= 0 && row < rows();
}

bool inGrid(int column, int row) {
  return column >= 0 && column < kGridCells && row >= 0 && row < kGridCells;
}

bool inBlocksArea(float x, float y) {
  return x >= theQuilt.BorderSide && x <= theQuilt.Width - theQuilt.BorderSide &&
         y >= theQuilt.BorderTop && y <= theQuilt.Height - theQuilt.BorderTop;
}

// The column or row of a coordinate in the standard block grid; far-off points are held to the
// 16-bit range.
std::int16_t gridLine(float value, float border, float blockSize) {
  // Points before the border give negative lines: with border 10 and block size 50, value 5 gives
  // -1 and value 120 gives 2.
  const double line = std::floor((static_cast<double>(value) - border) / blockSize);
  if (!(line >= INT16_MIN)) return INT16_MIN;
  if (line > INT16_MAX) return INT16_MAX;
  return static_cast<std::int16_t>(line);
}

Picture& quiltPicture() { return quiltWindow.picQuilt.picture(); }

void xorBox(float x1, float y1, float x2, float y2) {
  quiltPicture().Box(x1, y1, x2, y2, rubberBandColor);
}

void selectWholeQuilt(int mode) { selectBlocks(mode, 0, 0, columns() - 1, rows() - 1); }

// The margin rules of a click beside the blocks, or the one-block toggle on a block.
void selectByPlace(int column, int row) {
  const int lastColumn = columns() - 1;
  const int lastRow = rows() - 1;
  const bool left = column == -1;
  const bool right = column >= columns();
  const bool above = row == -1;
  const bool below = row >= rows();
  // The corners are tested before the edges, because a corner click also meets the conditions of
  // two edges.
  if (left && above) {
    // selectBlocks reruns a pass that changed nothing with the opposite mode, so this click on a
    // fully selected quilt unselects it.
    selectWholeQuilt(smSelect);
  } else if (right && above) {
    selectWholeQuilt(smUnselect);
  } else if (left && below) {
    selectWholeQuilt(smCheckerBoard);
  } else if (right && below) {
    selectWholeQuilt(smInvert);
  } else if (above) {
    selectBlocks(smSelect, column, 0, column, lastRow);
  } else if (below) {
    selectBlocks(smUnselect, column, 0, column, lastRow);
  } else if (left) {
    selectBlocks(smSelect, 0, row, lastColumn, row);
  } else if (right) {
    selectBlocks(smUnselect, 0, row, lastColumn, row);
  } else {
    selectBlocks(smToggle, column, row, column, row);
  }
}

void selectBand() {
  // The band may reach into the margins, so its lines are cut to the quilt: with 6 columns, lines
  // -1 to 7 become 0 to 5.
  const int firstColumn = std::max(0, int{std::min(rubberBand.firstCol, rubberBand.lastCol)});
  const int lastColumn =
      std::min(columns() - 1, int{std::max(rubberBand.firstCol, rubberBand.lastCol)});
  const int firstRow = std::max(0, int{std::min(rubberBand.firstRow, rubberBand.lastRow)});
  const int lastRow = std::min(rows() - 1, int{std::max(rubberBand.firstRow, rubberBand.lastRow)});
  selectBlocks(smSelect, firstColumn, firstRow, lastColumn, lastRow);
  rubberBand.active = 0;
}

}  // namespace

void beginRubberBand(float x, float y) {
  if (!inBlocksArea(x, y)) {
    rubberBand.active = 0;
    return;
  }
  // A band already under way keeps its starting point.
  if (rubberBand.active != 0) return;
  rubberBand.startX = x;
  rubberBand.startY = y;
  // drawRubberBand first takes away the box that ends at the stored corner. None is on the picture
  // yet, so that first box is given almost no size.
  rubberBand.cornerX = x + 0.001f;
  rubberBand.cornerY = y + 0.001f;
  rubberBand.active = 1;
  drawRubberBand(rubberBand.startX, rubberBand.startY, x, y);
}

void dragRubberBand(float x, float y) {
  x = std::max(x, 0.0f);
  y = std::max(y, 0.0f);
  x = std::min(x, theQuilt.Width - theQuilt.BorderSide);
  y = std::min(y, theQuilt.Height - theQuilt.BorderTop);
  if (rubberBand.active == 1) drawRubberBand(rubberBand.startX, rubberBand.startY, x, y);
}

void drawRubberBand(float startX, float startY, float x, float y) {
  Picture& picture = quiltPicture();
  picture.DrawMode = DrawModeKind::Xor;
  // Drawing a box a second time in Xor mode restores the picture beneath it. The first call
  // therefore removes the old box and the second draws the new one, which works only while cornerX
  // and cornerY hold exactly the corner last drawn.
  xorBox(startX, startY, rubberBand.cornerX, rubberBand.cornerY);
  xorBox(startX, startY, x, y);
  picture.DrawMode = DrawModeKind::Copy;
  rubberBand.cornerX = x;
  rubberBand.cornerY = y;
  const float side = theQuilt.BorderSide;
  const float top = theQuilt.BorderTop;
  // Ordering start and current point here makes a drag to the left or upward give the same lines
  // as one to the right or downward.
  rubberBand.firstCol = gridLine(std::min(startX, x), side, theQuilt.BlockWidth);
  rubberBand.firstRow = gridLine(std::min(startY, y), top, theQuilt.BlockHeight);
  rubberBand.lastCol = gridLine(std::max(startX, x), side, theQuilt.BlockWidth);
  rubberBand.lastRow = gridLine(std::max(startY, y), top, theQuilt.BlockHeight);
}

void cancelRubberBand() {
  if (rubberBand.active == 0) return;
  Picture& picture = quiltPicture();
  picture.DrawMode = DrawModeKind::Xor;
  // Removes the box by drawing it once more; the selection stays untouched.
  xorBox(rubberBand.startX, rubberBand.startY, rubberBand.cornerX, rubberBand.cornerY);
  picture.DrawMode = DrawModeKind::Copy;
  rubberBand.active = 0;
}

BlockCell hitTestBlock(float x, float y) {
  int hitColumn = -1;
  int hitRow = -1;
  for (int column = 0; column < columns(); ++column) {
    for (int row = 0; row < rows(); ++row) {
      const Block& block = blockGrid(column, row);
      if (block.Merged == msCovered) continue;
      // Both edges count as inside, so a point on an edge shared by two blocks hits both and the
      // later one in the loop wins, for example column 3 over column 2.
      if (block.Left <= x && x <= block.Right && block.Top <= y && y <= block.Bottom) {
        hitColumn = column;
        hitRow = row;
      }
    }
  }
  BlockCell hit{static_cast<std::int16_t>(hitColumn), static_cast<std::int16_t>(hitRow)};
  if (hitColumn == -1 && hitRow == -1) {
    const Block& first = blockGrid(0, 0);
    // A point left of or above the first block keeps -1 on that axis, while one past the last
    // block gets a line of at least the column or row count. selectByPlace tells the margins apart
    // by these values.
    if (x >= first.Left) hit.col = gridLine(x, theQuilt.BorderSide, theQuilt.BlockWidth);
    if (y >= first.Top) hit.row = gridLine(y, theQuilt.BorderTop, theQuilt.BlockHeight);
  }
  return hit;
}

void selectAtPoint(float x, float y) {
  const BlockCell hit = hitTestBlock(x, y);
  // A click in the margin leaves lastClickedBlock as it was, so the previous block is made active
  // again, while the raw hit still goes on to choose the margin rule.
  if (inQuilt(hit.col, hit.row)) lastClickedBlock = hit;
  setActiveBlock(lastClickedBlock.col, lastClickedBlock.row);
  finishMouseSelection(0, hit.col, hit.row);
}

void setActiveBlock(int column, int row) {
  if (inQuilt(column, row)) {
    activeBlock = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
  }
  showBlockSettings(column, row);
  if (inGrid(column, row)) activeBlockPatternPath = blockGrid(column, row).Pattern;
}

void finishMouseSelection(int mode, int column, int row) {
  // An active band comes first: the block under the pointer and `mode` then play no part.
  if (rubberBand.active == 1) {
    selectBand();
    redrawOutlines();
    return;
  }
  if (suppressSelectFlag == 1) {
    // The flag swallows one click and is cleared by it.
    suppressSelectFlag = 0;
    return;
  }
  if (mode == 1) {
    for (int c = 0; c < columns(); ++c) {
      // The flags are cleared directly, because an Unselect pass of selectBlocks over a quilt with
      // nothing selected would turn into Select.
      for (int r = 0; r < rows(); ++r) blockGrid(c, r).Selected = 0;
    }
    redrawOutlines();
  } else if (mode == 0) {
    selectByPlace(column, row);
    redrawOutlines();
  }
}

}  // namespace farnolia
