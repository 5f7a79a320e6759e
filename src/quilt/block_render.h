#pragma once

// Rendering the pattern of one ordinary block (NestMode below 5): the normalised pattern
// points scaled, stretched, turned and flipped by the block's settings, laid out in Qty copies
// by the fill method, rippled with the row, clipped to the quilt's outer rectangle and sent
// where the render mode says (see block_lines.h). Lines that reach beyond the block are drawn
// over its neighbours; only the quilt's edges cut them.

#include <cstdint>

namespace farnolia {

class Block;

// Where the copies of a block's pattern go along x: a placed x value lands at
// squeeze x placed x + startX for the first copy; every further copy moves right by step.
struct CopyLayout {
  float squeeze = 1;
  float startX = 0;
  float step = 0;
};

// The layout of `copies` copies of a placed pattern whose x extents are minX..maxX and whose
// first and last points have the x values xa <= xb, by the block's NestMode: Evenly Spaced
// (also 3, 4 and any other ordinary code), To Block Edges, or Nested (the chain of copies
// stretched in x to the block's width; a chain without width keeps its size).
CopyLayout copyLayout(const Block& block, int copies, float xa, float xb, float minX,
                      float maxX);

// Renders the pattern of cell (col, row) with render mode `mode` and records the first point of
// its last copy and its last drawn point in FirstX .. LastY. A block without a pattern, or
// whose pattern gives no points, draws and records nothing. A Qty of 0 becomes 1.
void plotBlockPattern(int col, int row, std::int32_t mode);

}  // namespace farnolia
