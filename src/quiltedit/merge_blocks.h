#pragma once

// Merged blocks: the rectangle last dragged on the quilt picture becomes one large block. Its
// top-left cell, the anchor, takes the size, edges and centre of the whole rectangle; the other
// cells are covered cells that name the anchor.

namespace farnolia {

// The rectangle of block numbers under a drag, first and last column and row, ordered.
struct DragBlockRect {
  int firstCol = 0;
  int firstRow = 0;
  int lastCol = 0;
  int lastRow = 0;
};

// The block numbers under the last mouse-down and mouse-up points of the quilt picture. The
// stored points themselves stay as they are, so a second merge without a new drag uses the
// same rectangle again.
DragBlockRect dragRectToBlocks();

// The "Merge Blocks" button. Refused without any change when the active block would not be
// selected, when the dragged rectangle reaches outside the quilt (both silently) or when it
// holds a cell of a merged range that is not selected ("Cannot Merge"). Otherwise every
// selected block is emptied (a selected merged range splits back into plain blocks), the
// rectangle becomes a merged range, unselected, with its anchor as the active block; one
// redraw and one undo step.
void mergeBlocks();

}  // namespace farnolia
