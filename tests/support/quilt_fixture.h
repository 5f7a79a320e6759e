#pragma once

// A fresh quilt for tests: empty blocks of the given size, laid out in the quilt window; and
// forgetting the quilt a test left.

#include <cstdint>

#include "pattern/flat_lines.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_window.h"
#include "quilt/row_ripple.h"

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

// The quilt, its ripple state and every cell of the grid empty, no pattern held for drawing, no
// flat lines, the window's pictures no longer recording and the Zoom box off, as at start.
inline void forgetQuilt() {
  for (int c = 0; c < kGridCells; ++c) {
    for (int r = 0; r < kGridCells; ++r) blockGrid(c, r) = Block{};
  }
  theQuilt = Quilt{};
  rippleEnvelope = RippleEnvelope{};
  patternPointCount = 0;
  loadedPatternPath.clear();
  clearFlatLines();
  for (PictureControl* control : {&quiltWindow.picQuilt, &quiltWindow.picStage,
                                  &quiltWindow.picZoom, &quiltWindow.picPattern}) {
    control->picture().stopRecording();
    control->picture().clearRecording();
  }
  quiltWindow.chkZoom = 0;
  zoomOffFlag = 1;
}

}  // namespace farnolia
