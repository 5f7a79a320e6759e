/*
 * Applies selection modes to a rectangle of cells and keeps the flags of merged ranges in step.
 * selectPass walks the rectangle, selectCell decides on each cell, and setBlockSelection stores
 * the value, passing it on to the anchor and range of a merged cell. A Select, Unselect or
 * checkerboard pass that changes nothing is run again with the opposite mode, so repeating it
 * works as a switch. lastSelectMode carries the mode from one pass to the next, which the border
 * cycle needs to find its next ring.
 */
#include "quiltedit/block_selection.h"

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

std::int16_t lastSelectMode = 0;

namespace {

bool isEven(int value) { return value % 2 == 0; }

bool onBorder(int column, int row) {
  return column == 0 || column == theQuilt.Columns - 1 || row == 0 || row == theQuilt.Rows - 1;
}

bool inCorner(int column, int row) {
  return (column == 0 || column == theQuilt.Columns - 1) &&
         (row == 0 || row == theQuilt.Rows - 1);
}

// A covered cell hands its value on to its whole merged range, so the last one visited would
// decide for all. Skipping covered cells in these modes lets the anchor's position alone give the
// range its value.
bool skipsCoveredCells(std::int16_t mode) { return mode >= smCheckerBoard; }

std::int16_t oppositeMode(std::int16_t mode) {
  switch (mode) {
    case smSelect: return smUnselect;
    case smUnselect: return smSelect;
    case smCheckerBoard: return smInvert;
    case smInvert: return smCheckerBoard;
    default: return -1;
  }
}

// The value a fixed-pattern mode (5..10) gives to a cell.
int patternValue(std::int16_t mode, int column, int row) {
  // Rows and columns count from 0, so the first one is even: smAlternatingRows selects rows 0, 2,
  // 4 and so on.
  switch (mode) {
    case smAlternatingRows: return isEven(row);
    case smAlternatingColumns: return isEven(column);
    case smEvenColumnsEvenRows: return isEven(column) && isEven(row);
    case smOddColumnsEvenRows: return !isEven(column) && isEven(row);
    case smEvenColumnsOddRows: return isEven(column) && !isEven(row);
    case smOddColumnsOddRows: return !isEven(column) && !isEven(row);
    default: return 0;
  }
}

// The value of a cell as a Select or Unselect pass reads it: Select treats any nonzero flag as
// selected, Unselect only a 1.
bool selectedForSelect(int column, int row) { return isBlockSelected(column, row) != 0; }
bool selectedForUnselect(int column, int row) { return isBlockSelected(column, row) == 1; }

// The border cycle applies the ring after the one used last: Border, Corners, Sides.
std::int16_t nextRingMode(std::int16_t previous) {
  if (previous == smBorder) return smCorners;
  if (previous == smCorners) return smSidesWithoutCorners;
  return smBorder;
}

// Gives one visited cell its value by `mode`; true when the pass counts as changed by it.
bool selectCell(std::int16_t mode, int column, int row) {
  switch (mode) {
    case smSelect:
      if (selectedForSelect(column, row)) return false;
      setBlockSelection(column, row, 1);
      return true;
    case smUnselect:
      if (!selectedForUnselect(column, row)) return false;
      setBlockSelection(column, row, 0);
      return true;
    case smToggle:
      setBlockSelection(column, row, selectedForUnselect(column, row) ? 0 : 1);
      return true;
    case smCheckerBoard: {
      const int value = isEven(column + row) ? 1 : 0;
      // Worked out before the write below, which would hide the difference. A checkerboard already
      // in place reports no change and so leads to the inverted rerun.
      const bool changes =
          value == 1 ? !selectedForSelect(column, row) : selectedForUnselect(column, row);
      setBlockSelection(column, row, value);
      return changes;
    }
    case smInvert:
      setBlockSelection(column, row, selectedForSelect(column, row) ? 0 : 1);
      return true;
    case smBorder:
      selectIfBorder(column, row);
      return true;
    case smCorners:
      selectIfCorner(column, row);
      return true;
    case smSidesWithoutCorners:
      selectIfSide(column, row);
      return true;
    default:
      setBlockSelection(column, row, patternValue(mode, column, row));
      return true;
  }
}

bool knownMode(std::int16_t mode) { return mode >= smSelect && mode <= smBorderCycle; }

void selectPass(std::int16_t& mode, int firstCol, int firstRow, int lastCol, int lastRow,
                bool mayRerun) {
  activeBlock = {static_cast<std::int16_t>(firstCol), static_cast<std::int16_t>(firstRow)};
  const std::int16_t cycleFrom = lastSelectMode;
  const std::int16_t given = mode;
  bool changed = false;
  if (knownMode(mode)) {
    for (int column = firstCol; column <= lastCol; ++column) {
      for (int row = firstRow; row <= lastRow; ++row) {
        if (column < 0 || row < 0 || column >= kGridCells || row >= kGridCells) continue;
        if (skipsCoveredCells(given) && blockGrid(column, row).Merged == msCovered) continue;
        // The cells of one pass share one ring, since cycleFrom was taken before the loop. Writing
        // to mode hands the ring to the caller and to lastSelectMode, where the next cycle picks
        // it up.
        if (given == smBorderCycle) mode = nextRingMode(cycleFrom);
        // selectCell stands first so that it runs for each cell; after the || it would be skipped
        // once changed is true.
        changed = selectCell(mode, column, row) || changed;
      }
    }
  }
  if (changed) {
    lastSelectMode = mode;
    return;
  }
  // Selecting a rectangle that is already selected unselects it, and the other way round. The
  // second pass may not rerun, so the two cannot call each other endlessly, and it works on a
  // copy, so the caller and lastSelectMode keep the mode of the first pass.
  const std::int16_t opposite = oppositeMode(mode);
  if (opposite >= 0 && mayRerun) {
    std::int16_t rerunMode = opposite;
    selectPass(rerunMode, firstCol, firstRow, lastCol, lastRow, false);
  }
  lastSelectMode = mode;
}

}  // namespace

void selectBlocks(std::int16_t& mode, int firstCol, int firstRow, int lastCol, int lastRow) {
  selectPass(mode, firstCol, firstRow, lastCol, lastRow, true);
}

// For callers that pass a plain number: the mode written back is dropped, but lastSelectMode still
// records it, so a border cycle goes on from call to call.
void selectBlocks(int mode, int firstCol, int firstRow, int lastCol, int lastRow) {
  std::int16_t passed = static_cast<std::int16_t>(mode);
  selectBlocks(passed, firstCol, firstRow, lastCol, lastRow);
}

namespace {

// The anchor a covered cell names; a name outside the grid (a damaged file) counts as the cell
// itself.
Block& anchorOf(int column, int row) {
  Block& block = blockGrid(column, row);
  if (block.MergeCol >= kGridCells || block.MergeRow >= kGridCells) return block;
  return blockGrid(block.MergeCol, block.MergeRow);
}

}  // namespace

void setBlockSelection(int column, int row, int value) {
  Block& block = blockGrid(column, row);
  if (block.Merged == msCovered) {
    anchorOf(column, row).Selected = static_cast<std::uint8_t>(value);
    selectMergedRange(column, row, value);
    return;
  }
  block.Selected = static_cast<std::uint8_t>(value);
  if (block.Merged == msAnchor) selectMergedRange(column, row, value);
}

std::uint8_t isBlockSelected(int column, int row) {
  const Block& block = blockGrid(column, row);
  if (block.Merged == msCovered) return anchorOf(column, row).Selected;
  return block.Selected;
}

// MergeCol and MergeRow have two meanings: in a covered cell they name the anchor, in an anchor
// the last cell of the range. For a range from (2, 3) to (4, 5), covered cell (3, 4) leads to
// anchor (2, 3), whose 4 and 5 then bound the loops over 9 cells.
void selectMergedRange(int column, int row, int value) {
  int anchorCol = column;
  int anchorRow = row;
  const Block& block = blockGrid(column, row);
  if (block.Merged == msCovered && block.MergeCol < kGridCells && block.MergeRow < kGridCells) {
    anchorCol = block.MergeCol;
    anchorRow = block.MergeRow;
  }
  const Block& anchor = blockGrid(anchorCol, anchorRow);
  // A range read from a file is kept within the grid.
  const int lastCol = anchor.MergeCol < kGridCells ? anchor.MergeCol : kGridCells - 1;
  const int lastRow = anchor.MergeRow < kGridCells ? anchor.MergeRow : kGridCells - 1;
  for (int i = anchorCol; i <= lastCol; ++i) {
    for (int j = anchorRow; j <= lastRow; ++j) {
      blockGrid(i, j).Selected = static_cast<std::uint8_t>(value);
    }
  }
}

void selectIfBorder(int column, int row) { setBlockSelection(column, row, onBorder(column, row)); }

void selectIfCorner(int column, int row) { setBlockSelection(column, row, inCorner(column, row)); }

// In a quilt of 4 x 3 blocks the border has 10 cells and the corners take 4, so 6 are selected; a
// visited cell elsewhere is unselected.
void selectIfSide(int column, int row) {
  setBlockSelection(column, row, onBorder(column, row) && !inCorner(column, row));
}

bool anyBlockSelected() {
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      if (blockGrid(column, row).Selected == 1) return true;
    }
  }
  return false;
}

// Looks at the cells within Columns and Rows, so a pattern held elsewhere in the grid does not
// count.
bool quiltIsEmpty() {
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      if (blockGrid(column, row).hasPattern()) return false;
    }
  }
  return true;
}

}  // namespace farnolia
