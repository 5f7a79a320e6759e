#pragma once

// Quilts for the benchmarks: every block holds one pattern that is already in patternPoints,
// so the renderers never read a file.

#include <functional>

#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quiltedit/block_reset.h"

namespace farnolia::bench {

// Holds a pattern of `count` points whose point i is shape(t), t running from 0 to 1.
inline void holdPattern(int count, const char* path,
                        const std::function<std::pair<float, float>(float)>& shape) {
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    const auto [x, y] = shape(t);
    patternPoints(i) = {x, y, 0};
  }
  patternPointCount = count;
  loadedPatternPath = path;
}

// A columns x rows quilt of blockInches square blocks, each holding `copies` copies of the
// pattern at `path`, fitted to 0.95 of the block.
inline void fillQuilt(int columns, int rows, float blockInches, const char* path, int copies) {
  theQuilt.Columns = columns;
  theQuilt.Rows = rows;
  theQuilt.BlockWidth = blockInches;
  theQuilt.BlockHeight = blockInches;
  theQuilt.Width = columns * blockInches;
  theQuilt.Height = rows * blockInches;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      clearBlock(c, r);
      Block& block = blockGrid(c, r);
      block.Pattern = path;
      block.PermaScaleH = block.PermaScaleV = 0.95f * blockInches;
      block.Qty = copies;
    }
  }
}

// A side x side quilt of 8 x 8 in blocks, each holding `copies` copies of the held pattern.
inline void fillQuilt(int side, const char* path, int copies) { fillQuilt(side, side, 8, path, copies); }

}  // namespace farnolia::bench
