#pragma once

// Quick pantograph and auto fill: shortcuts that fill many blocks at once without going through
// the selection.

namespace farnolia {

// "Quick Pantograph": the active block's pattern is reset, stretched to the block's width and
// copied into every other block of its row. One redraw and one undo step, also when the active
// block holds no pattern.
void quickPantograph();

// Called after a pattern was read for the quilt: with "Auto Fill" ticked the pattern is placed
// into every block and the quilt redrawn. Always records one undo step and unticks the box.
void autoFillQuilt();

}  // namespace farnolia
