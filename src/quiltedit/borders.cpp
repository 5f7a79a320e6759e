#include "quiltedit/borders.h"

#include <algorithm>

#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/border_corners.h"

namespace farnolia {

namespace {

// Blocks from (firstCol, firstRow) to (lastCol, lastRow) along one row or column.
struct BlockRun {
  int firstCol;
  int firstRow;
  int lastCol;
  int lastRow;
};

// One side of the ring, turned by `rotate` and stretched by `stretchCode` except at the corner
// the side owns.
struct BorderSide {
  BlockRun run;
  std::int16_t rotate;
  std::int16_t stretchCode;
  int cornerCol;
  int cornerRow;
};

bool takesPart(int column, int row) {
  const Block& block = blockGrid(column, row);
  return block.Selected == 1 && block.Merged != msCovered;
}

template <typename Visit>
void forEachBlock(const BlockRun& run, Visit visit) {
  for (int c = run.firstCol; c <= run.lastCol; ++c) {
    for (int r = run.firstRow; r <= run.lastRow; ++r) visit(c, r);
  }
}

void turnSide(const BorderSide& side, bool counterClockwise) {
  forEachBlock(side.run, [&](int c, int r) {
    if (!takesPart(c, r)) return;
    blockOperation(opReset, c, r, 0);
    Block& block = blockGrid(c, r);
    if (counterClockwise) block.FlipH = -1;
    block.setRotate(side.rotate);
    block.Selected = 1;
    if (c != side.cornerCol || r != side.cornerRow) blockOperation(side.stretchCode, c, r, 0);
  });
}

void alignRun(const BlockRun& run, std::int16_t code) {
  forEachBlock(run, [&](int c, int r) {
    if (takesPart(c, r)) blockOperation(code, c, r, 0);
  });
}

}  // namespace

SelectionBox findSelectionBox() {
  SelectionBox box;
  for (int c = 0; c < theQuilt.Columns; ++c) {
    for (int r = 0; r < theQuilt.Rows; ++r) {
      if (blockGrid(c, r).Selected != 1) continue;
      box.topRow = std::min(box.topRow, r);
      box.leftCol = std::min(box.leftCol, c);
      box.bottomRow = std::max(box.bottomRow, r);
      box.rightCol = std::max(box.rightCol, c);
    }
  }
  return box;
}

void makeBorder(std::int16_t direction) {
  const SelectionBox box = findSelectionBox();
  const int r0 = box.topRow, c0 = box.leftCol, r1 = box.bottomRow, c1 = box.rightCol;
  if (c1 == -1 || r1 <= r0 + 1 || c1 <= c0 + 1) {
    askUser("", "You must select a minimum of 3x3 blocks to make a border.", "", "OK", "");
    return;
  }

  const bool counterClockwise = direction != bdClockwise;
  // Top, right, bottom, left; each side owns the corner at which it ends walking its way.
  const BorderSide clockwise[] = {
      {{c0 + 1, r0, c1, r0}, 0, opMaxH, c1, r0},
      {{c1, r0 + 1, c1, r1}, -90, opMaxTurnedSide, c1, r1},
      {{c0, r1, c1 - 1, r1}, 180, opMaxH, c0, r1},
      {{c0, r0, c0, r1 - 1}, 90, opMaxTurnedSide, c0, r0},
  };
  const BorderSide anticlockwise[] = {
      {{c0, r0, c1 - 1, r0}, 0, opMaxH, c0, r0},
      {{c1, r0, c1, r1 - 1}, 90, opMaxTurnedSide, c1, r0},
      {{c0 + 1, r1, c1, r1}, 180, opMaxH, c1, r1},
      {{c0, r0 + 1, c0, r1}, -90, opMaxTurnedSide, c0, r1},
  };
  for (const BorderSide& side : counterClockwise ? anticlockwise : clockwise) {
    turnSide(side, counterClockwise);
  }
  // The alignment reads the first and last drawn points, which only a redraw brings up to date.
  redrawQuilt();

  // Each ring block once: the corners take top-right 50, bottom-right 51, bottom-left 50 and
  // top-left 51.
  alignRun({c0 + 1, r0, c1, r0}, opAlignEndsH);
  alignRun({c1, r0 + 1, c1, r1}, opAlignEndsV);
  alignRun({c0, r1, c1 - 1, r1}, opAlignEndsH);
  alignRun({c0, r0, c0, r1 - 1}, opAlignEndsV);
  redrawQuilt();

  fitBorderCorners(direction);
}

void mnuBorderClick(int index) {
  makeBorder(static_cast<std::int16_t>(index));
  writeQuiltUndo();
}

}  // namespace farnolia
