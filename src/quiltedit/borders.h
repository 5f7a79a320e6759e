#pragma once

// Borders: the outline of the selected rectangle of blocks becomes a border running clockwise
// or counter-clockwise: each selected ring block is reset, turned along its side, stretched to
// the block's length and its ends aligned with the block's edges; the four corners are then
// fitted between their neighbours.

#include <cstdint>

namespace farnolia {

// 0 clockwise, 1 counter-clockwise (the index of the border menu item).
enum BorderDirection : std::int16_t {
  bdClockwise = 0,
  bdCounterClockwise = 1,
};

// The smallest rectangle holding every selected block of the quilt (covered cells included);
// 10000, 10000, -1, -1 when no block is selected.
struct SelectionBox {
  int topRow = 10000;
  int leftCol = 10000;
  int bottomRow = -1;
  int rightCol = -1;
};
SelectionBox findSelectionBox();

// Builds the border round the selection box; any direction other than 0 runs counter-
// clockwise. A box less than 3 x 3 blocks, or no selection, is refused with a message and
// changes nothing. Records no undo snapshot.
void makeBorder(std::int16_t direction);

// The "CW Border" (index 0) and "CCW Border" (index 1) menu items: makeBorder, then one quilt
// undo snapshot, also after a refusal.
void mnuBorderClick(int index);

}  // namespace farnolia
