/*
 * Picks the patterned blocks that leave the quilt and turns them into lines. checkOutputScope
 * chooses between the selected blocks and the whole quilt and stores the answer in
 * outputAllBlocks, which goesOut reads for each cell, so the scope has to be settled before blocks
 * are gathered. buildQuiltSegments then measures what it rendered, while startQuiltOutput settles
 * the scope and leaves the rest to the print wizard.
 */
#include "quilt/quilt_output.h"

#include <algorithm>

#include "machinewindow/output_extents.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"
#include "print/frm_print.h"
#include "print/print_wizard.h"
#include "quilt/block_grid.h"
#include "quilt/block_lines.h"
#include "quilt/block_render.h"
#include "quilt/quilt.h"
#include "quilt/triangle_blocks.h"

namespace farnolia {

std::int32_t outputAllBlocks = 0;

namespace {

// Columns and rows of the blocks that went out.
struct OutputArea {
  // The limits start inverted, so the first take sets all four: cell (2, 3) alone gives columns
  // 2..2 and rows 3..3.
  int minCol = 10000;
  int minRow = 10000;
  int maxCol = -10000;
  int maxRow = -10000;

  bool empty() const { return maxCol < minCol; }
  void take(int column, int row) {
    minCol = std::min(minCol, column);
    maxCol = std::max(maxCol, column);
    minRow = std::min(minRow, row);
    maxRow = std::max(maxRow, row);
  }
};

bool goesOut(const Block& block) {
  return block.hasPattern() && (outputAllBlocks == 1 || block.Selected == 1);
}

void setOutputExtents(const OutputArea& area) {
  getSegmentArrayExtents(flatLines, flatLineCount);
  // Moves the centre by the whole blocks before the area: with blocks 8 wide and minCol 2, a
  // centre at 20 becomes 4.
  outputCentreX = segmentCentreX - theQuilt.BlockWidth * area.minCol;
  outputCentreY = segmentCentreY - theQuilt.BlockHeight * area.minRow;
  outputAreaWidth = theQuilt.BlockWidth * (area.maxCol - area.minCol + 1);
  outputAreaHeight = theQuilt.BlockHeight * (area.maxRow - area.minRow + 1);
}

}  // namespace

void renderQuiltBlock(int column, int row, std::int32_t mode) {
  if (blockGrid(column, row).NestMode < kFirstTriangleNestMode) {
    plotBlockPattern(column, row, mode);
  } else {
    plotTriangleBlock(column, row, mode);
  }
}

std::int16_t checkOutputScope() {
  bool anyPattern = false;
  bool anySelectedPattern = false;
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      const Block& block = blockGrid(column, row);
      if (!block.hasPattern()) continue;
      anyPattern = true;
      if (block.Selected == 1) anySelectedPattern = true;
    }
  }
  if (!anyPattern) return 0;
  outputAllBlocks = anySelectedPattern ? 0 : 1;
  return 1;
}

void buildQuiltSegments() {
  clearFlatLines();
  // checkOutputScope leaves the flag alone when no block has a pattern, so a 1 from an earlier
  // call would otherwise stay.
  outputAllBlocks = 0;
  checkOutputScope();
  OutputArea area;
  for (int row = 0; row < theQuilt.Rows; ++row) {
    for (int column = 0; column < theQuilt.Columns; ++column) {
      if (!goesOut(blockGrid(column, row))) continue;
      area.take(column, row);
      renderQuiltBlock(column, row, rmFlatLines);
    }
  }
  // The untouched limits would give a width of -19999 blocks.
  if (area.empty()) return;
  setOutputExtents(area);
  reportDroppedFlatLines();
}

void startQuiltOutput() {
  printWizardState.kind = 0;
  if (checkOutputScope() != 1) {
    tellNothingToPrint("no block of the quilt holds a pattern. Read a pattern and place it in "
                       "a block first.");
    return;
  }
  showPrintWizard();
}

}  // namespace farnolia
