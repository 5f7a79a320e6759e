#pragma once

// The quilt picture: one rectangle per block, filled in a colour that tells whether the block
// is selected, outlined in black (heavily for the active block), triangle blocks marked by
// inset triangle outlines, and the patterns of all blocks laid over it. The patterns are drawn
// on the hidden stage picture and ANDed onto the quilt picture, so a change of selection only
// repaints the rectangles and combines the stage again.

#include "platform/picture.h"

namespace farnolia {

// Full redraw: the zoom set-up while the Zoom box is ticked, every rectangle, every block's
// pattern onto a cleared stage (and the zoom picture while zoomed), then the combination. The
// progress bar runs with the blocks and ends at 0.
void redrawQuilt();

// Repaints the rectangles and markers and combines the stage of the last full redraw again;
// renders no pattern.
void redrawOutlines();

// The rectangle of block (column, row) in its state colour, then its triangle markers. A block
// whose Selected is neither 0 nor 1 gets no rectangle.
void drawBlockOutline(int column, int row);

// One filled and outlined rectangle on picQuilt over the block's Width and Height from its
// cell's corner; none for a cell covered by a merged range.
void paintBlockRect(int column, int row, RgbColor fill, RgbColor outline, int drawWidth);

// The triangle (x1, y1), (x2, y2), (x3, y3), with its right angle or apex at (x2, y2), shrunk to
// 0.8 of its legs about that corner and moved inwards by 7.5 % of a leg (sx, sy: -1 or 0 turn
// the offsets inwards), outlined on picQuilt in the grid axis colour.
void drawTriangleMarker(float x1, float y1, float x2, float y2, float x3, float y3, float sx,
                        float sy);

}  // namespace farnolia
