#pragma once

// Quick border: a clockwise border round the whole quilt from two examples, a corner pattern in
// one corner block and a side pattern in one block of the outermost ring.

namespace farnolia {

// The "Quick Border" menu item: copies the first patterned corner (top-left, top-right,
// bottom-right, bottom-left) to all corners and the source side to every side block, selects
// the outermost ring, builds a clockwise border on it, records one undo step and unselects.
void makeQuickBorder();

}  // namespace farnolia
