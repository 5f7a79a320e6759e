#pragma once

// A fresh quilt for tests: empty blocks of the given size, laid out in the quilt window.

#include <cstdint>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"

namespace farnolia {

enum class ReservedQuiltCells { Reset, Keep };

inline void makeTestQuilt(int columns, int rows, float blockWidth, float blockHeight,
                          ReservedQuiltCells reserved) {
  for (int c = 0; c < kGridCells; ++c) {
    for (int r = 0; r < kGridCells; ++r) {
      const bool isReserved = isPatternSelectionCell(c, r) || isClipboardCell(c, r);
      if (reserved == ReservedQuiltCells::Reset || !isReserved) blockGrid(c, r) = Block{};
    }
  }
  theQuilt = Quilt{};
  theQuilt.Columns = static_cast<std::int16_t>(columns);
  theQuilt.Rows = static_cast<std::int16_t>(rows);
  theQuilt.BlockWidth = blockWidth;
  theQuilt.BlockHeight = blockHeight;
  theQuilt.Width = columns * blockWidth;
  theQuilt.Height = rows * blockHeight;
  theQuilt.MaxRowHeight = 8;
  arrangeQuiltFrames();
  arrangeQuiltGrid();
}

}  // namespace farnolia
