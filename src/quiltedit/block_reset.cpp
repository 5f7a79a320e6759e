/*
 * Puts blocks back to default values. clearBlock builds on the other two functions, ends the
 * cell's merge and works out its place anew from theQuilt, so block size and borders have to be
 * set there first. It treats one cell by itself; clearing a merged range takes one call per cell.
 */
#include "quiltedit/block_reset.h"

#include <cstdint>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"

namespace farnolia {

void resetShaping(Block& block) {
  block.ScootH = 0;
  block.ScootV = 0;
  block.FlipH = 1;
  block.FlipV = 1;
  block.ScaleH = 1;
  block.ScaleV = 1;
  block.setRotate(0);
}

void resetRipples(Block& block) {
  block.ENVT = rtNormal;
  block.ENVB = rtNormal;
  block.setRepT(1);
  block.setRepB(1);
  block.InvT = 1;
  block.InvB = 1;
}

void clearBlock(int column, int row) {
  Block& block = blockGrid(column, row);
  block.Pattern.clear();
  resetShaping(block);
  block.Qty = 1;
  block.NestMode = nmEvenlySpaced;
  resetRipples(block);
  block.Selected = 0;
  block.Merged = msNormal;
  block.TriangleMode = 0;
  block.MergeCol = static_cast<std::uint8_t>(column);
  block.MergeRow = static_cast<std::uint8_t>(row);
  block.Width = theQuilt.BlockWidth;
  block.Height = theQuilt.BlockHeight;
  block.col = static_cast<std::uint8_t>(column);
  block.row = static_cast<std::uint8_t>(row);
  // For column 2, BlockWidth 10 and BorderSide 5 the centre is 20 + 5 + 5 = 30, between Left 25
  // and Right 35.
  block.xOffset = column * theQuilt.BlockWidth + theQuilt.BorderSide + theQuilt.BlockWidth / 2;
  block.yOffset = row * theQuilt.BlockHeight + theQuilt.BorderTop + theQuilt.BlockHeight / 2;
  block.Left = column * theQuilt.BlockWidth + theQuilt.BorderSide;
  block.Top = row * theQuilt.BlockHeight + theQuilt.BorderTop;
  block.Right = (column + 1) * theQuilt.BlockWidth + theQuilt.BorderSide;
  block.Bottom = (row + 1) * theQuilt.BlockHeight + theQuilt.BorderTop;
}

}  // namespace farnolia
