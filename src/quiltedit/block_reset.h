#pragma once

namespace farnolia {

class Block;

// The block's shaping back to its plain state: no scoot, flips and stretch 1, no rotation.
void resetShaping(Block& block);

// No row rippling: both ripple types normal, repeats and inversions 1.
void resetRipples(Block& block);

// Turns cell (column, row) into an empty block of the quilt's geometry: no pattern, no scoot,
// flips and stretch 1, no rotation, one copy, evenly spaced, no ripple (repeats and inversions
// 1), unselected, unmerged, no triangles. The fit, the pattern sizes and the values kept only
// in quilt files stay as they were.
void clearBlock(int column, int row);

}  // namespace farnolia
