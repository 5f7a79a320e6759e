#pragma once

// Rendering the pattern of one ordinary block (NestMode below 5): the normalised pattern
// points scaled, stretched, turned and flipped by the block's settings, laid out in Qty copies
// by the fill method, rippled with the row, clipped to the quilt's outer rectangle and sent
// where the render mode says (see block_lines.h). Lines that reach beyond the block are drawn
// over its neighbours; only the quilt's edges cut them.

#include <cstdint>

namespace farnolia {

// Renders the pattern of cell (col, row) with render mode `mode` and records the first point of
// its last copy and its last drawn point in FirstX .. LastY. A block without a pattern, or
// whose pattern gives no points, draws and records nothing. A Qty of 0 becomes 1.
void plotBlockPattern(int col, int row, std::int32_t mode);

}  // namespace farnolia
