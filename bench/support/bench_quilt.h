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

// A side x side quilt of 8 x 8 in blocks, each holding `copies` copies of the held pattern.
inline void fillQuilt(int side, const char* path, int copies) {
  theQuilt.Columns = side;
  theQuilt.Rows = side;
  theQuilt.BlockWidth = 8;
  theQuilt.BlockHeight = 8;
  theQuilt.Width = side * 8;
  theQuilt.Height = side * 8;
  for (int c = 0; c < side; ++c) {
    for (int r = 0; r < side; ++r) {
      clearBlock(c, r);
      Block& block = blockGrid(c, r);
      block.Pattern = path;
      block.PermaScaleH = block.PermaScaleV = 7.6f;
      block.Qty = copies;
    }
  }
}

}  // namespace farnolia::bench
