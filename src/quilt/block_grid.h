#pragma once

// The grid of block cells: columns and rows 0..86. The quilt's blocks are the cells with
// column < Columns and row < Rows; two cells are reserved for the pattern just read and for
// a copied block.

#include <cstdint>

#include "quilt/block.h"

namespace farnolia {

inline constexpr int kGridCells = 87;      // per side
inline constexpr int kMaxQuiltLines = 50;  // rows or columns the window can show
inline constexpr int kPatternSelectionCol = 86, kPatternSelectionRow = 86;
inline constexpr int kClipboardCol = 85, kClipboardRow = 86;

// blockGrid(column, row). Every cell exists from the start, all zero; a column or row outside
// 0..86 throws std::out_of_range.
class BlockGrid {
 public:
  Block& operator()(int column, int row) { return cells_[checked(column, row)]; }
  const Block& operator()(int column, int row) const { return cells_[checked(column, row)]; }

 private:
  static int checked(int column, int row);
  Block cells_[kGridCells * kGridCells];
};

extern BlockGrid blockGrid;

// Cell (86, 86): the pattern just read, with its raw size and fit.
Block& patternSelectionCell();
// Cell (85, 86): the copied block.
Block& clipboardCell();

// True for the two reserved cells.
bool isPatternSelectionCell(int column, int row);
bool isClipboardCell(int column, int row);

}  // namespace farnolia
