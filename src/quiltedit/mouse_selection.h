#pragma once

// The active block and the end of a mouse selection on the quilt picture.

#include <cstdint>
#include <string>

namespace farnolia {

struct BlockCell {
  std::int16_t col = 0;
  std::int16_t row = 0;
};

// The active block of the quilt.
extern BlockCell activeBlock;
// The Pattern of the block last passed to setActiveBlock.
extern std::string activeBlockPatternPath;

// Makes (column, row) the active block when it lies in the quilt, shows its settings in the
// main window and notes its pattern path.
void setActiveBlock(int column, int row);

// Mode 1 unselects every block of the quilt (unless suppressSelectFlag is set: then it only
// clears the flag) and redraws the outlines. Mode 0 (a click on a block) belongs to the mouse
// selection, which is not built yet; it does nothing.
void finishMouseSelection(int mode, int column = 0, int row = 0);

}  // namespace farnolia
