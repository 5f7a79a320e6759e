#pragma once

// The selection flags of the quilt's blocks: one routine, selectBlocks, changes them by rule
// over a range of cells, merge aware, with the rerun that turns a pass that changed nothing
// into its opposite.

#include <cstdint>

namespace farnolia {

enum SelectMode : std::int16_t {
  smSelect = 0,
  smUnselect = 1,
  smToggle = 2,
  smCheckerBoard = 3,
  smInvert = 4,
  smAlternatingRows = 5,
  smAlternatingColumns = 6,
  smEvenColumnsEvenRows = 7,
  smOddColumnsEvenRows = 8,
  smEvenColumnsOddRows = 9,
  smOddColumnsOddRows = 10,
  smBorder = 11,
  smCorners = 12,
  smSidesWithoutCorners = 13,
  smBorderCycle = 14,
};

// The mode stored by the last selectBlocks call; steers the border cycle (mode 14).
extern std::int16_t lastSelectMode;

// Gives every cell of the range (inclusive, columns outer, rows inner) its value by `mode` and
// makes (firstCol, firstRow) the active block. A Select, Unselect, Checker board or Invert pass
// that changed nothing runs once more with the opposite mode. After a border-cycle pass `mode`
// holds the ring mode applied (11, 12 or 13).
void selectBlocks(std::int16_t& mode, int firstCol, int firstRow, int lastCol, int lastRow);
void selectBlocks(int mode, int firstCol, int firstRow, int lastCol, int lastRow);

// Sets one block's flag; an anchor or covered cell passes it to its whole merged range.
void setBlockSelection(int column, int row, int value);
// The block's flag; a covered cell answers with its anchor's.
std::uint8_t isBlockSelected(int column, int row);
// Every cell of the merged range that (column, row) anchors or lies in gets the value.
void selectMergedRange(int column, int row, int value);

// Ring predicates: select the block when it lies on the quilt's border ring / in a corner /
// on the ring but not in a corner, else unselect it.
void selectIfBorder(int column, int row);
void selectIfCorner(int column, int row);
void selectIfSide(int column, int row);

// True when some block of the quilt has Selected equal to 1.
bool anyBlockSelected();

// True when no block within the quilt's columns and rows holds a pattern.
bool quiltIsEmpty();

}  // namespace farnolia
