#pragma once

// Layout of the main window around the quilt picture, in twips: the tool frame and the block
// controls at the window's edges, the quilt picture in the quilt's proportions as large as the
// free space allows, the select buttons and scroll bars around it, the size labels, and one pass
// over the quilt's blocks.

#include <cstdint>

namespace farnolia {

// 1 only while arrangeMainWindow re-lays the window out: the selection and the blocks are then
// left alone.
extern std::int32_t resizeInProgress;

// After a resize of the window (quiltWindow.Width / Height).
void arrangeMainWindow();
// Sizes and places fraQuiltPic, picQuilt and picStage and gives the pictures the quilt's scale.
void arrangeQuiltFrames();
// Labels, buttons and scroll bars; empties every block (clearBlock); block (0, 0) active.
void arrangeQuiltGrid();
// The same with the placement of a resized quilt; only sets the block geometry.
void applyQuiltSize();
// Shows or hides the quilt's row, column and corner buttons and the two scroll bars.
void showGridControls(bool visible);
// edge 1: the bottom ripple list, any other: the top one; shows the item's text.
void setRippleCombo(int edge, int item);

}  // namespace farnolia
