#pragma once

// A quilt of empty standard blocks laid out as the window lays out a new one, with the undo ring
// started and the editing controls at their start values; helpers to place a pattern by hand
// and to read and write the selection as a bit grid.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "documents/stacker.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_selection.h"
#include "quiltedit/block_triangles.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"
#include "support/quilt_fixture.h"
#include "support/test_support.h"

namespace farnolia::edit_test {

inline void makeQuilt(int columns, int rows, float blockWidth = 8, float blockHeight = 8) {
  makeTestQuilt(columns, rows, blockWidth, blockHeight, ReservedQuiltCells::Reset);
}

// A small pattern file that the undo snapshots can embed.
inline const std::string kPlacedPattern = std::string(FARNOLIA_FIXTURES_DIR) + "/quiltedit/placed.tpf";

// A block holding a pattern as Place leaves it: pattern 0.8 wide, 0.5 high, ends 0.6 apart.
inline Block& patterned(int column, int row, const std::string& path = kPlacedPattern) {
  Block& b = blockGrid(column, row);
  b.Pattern = path;
  b.PatWidth = 0.8f;
  b.PatHeight = 0.5f;
  b.EndToEnd = 0.6f;
  b.PermaScaleH = b.PermaScaleV = 0.95f * std::min(b.Width, b.Height);
  return b;
}

// Makes the rectangle from (column, row) to (lastColumn, lastRow) one merged range.
inline void mergeRange(int column, int row, int lastColumn, int lastRow) {
  Block& anchor = blockGrid(column, row);
  anchor.Merged = msAnchor;
  anchor.MergeCol = static_cast<std::uint8_t>(lastColumn);
  anchor.MergeRow = static_cast<std::uint8_t>(lastRow);
  anchor.Width = (lastColumn - column + 1) * theQuilt.BlockWidth;
  anchor.Height = (lastRow - row + 1) * theQuilt.BlockHeight;
  anchor.Right = anchor.Left + anchor.Width;
  anchor.Bottom = anchor.Top + anchor.Height;
  for (int c = column; c <= lastColumn; ++c) {
    for (int r = row; r <= lastRow; ++r) {
      if (c == column && r == row) continue;
      blockGrid(c, r).Merged = msCovered;
      blockGrid(c, r).MergeCol = static_cast<std::uint8_t>(column);
      blockGrid(c, r).MergeRow = static_cast<std::uint8_t>(row);
    }
  }
}

// The quilt's Selected flags, one text line per row, rows separated by '/': "1000/0110/0000".
inline std::string selectionGrid() {
  std::ostringstream out;
  for (int r = 0; r < theQuilt.Rows; ++r) {
    if (r > 0) out << '/';
    for (int c = 0; c < theQuilt.Columns; ++c) out << int{blockGrid(c, r).Selected};
  }
  return out.str();
}

inline void setSelectionGrid(const std::string& grid) {
  int c = 0;
  int r = 0;
  for (const char ch : grid) {
    if (ch == '/') {
      ++r;
      c = 0;
      continue;
    }
    blockGrid(c++, r).Selected = static_cast<std::uint8_t>(ch - '0');
  }
}

inline std::pair<int, int> cellOf(const BlockCell& cell) { return {cell.col, cell.row}; }

class QuiltEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initWorkFolders();
    initUndoStacks();
    controlEventsOn = 1;
    arLockFlag = 0;
    quiltEditControls = QuiltEditControls{};
    triangleType = 0;
    lastSelectMode = 0;
    rubberBand = RubberBand{};
    makeQuilt(4, 3);
  }

  // Snapshots written since the test began.
  std::int32_t undoPointer() const { return quiltUndoStack.stackPointer(); }
};

}  // namespace farnolia::edit_test
