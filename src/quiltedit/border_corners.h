#pragma once

// Border corners: after the sides of a border are built, each corner block of the selection
// box is scaled so that its pattern spans the gap between its two neighbours' facing ends,
// then shifted so that its ends meet them. A corner that cannot be joined is made the active
// block and reported.

#include <cstdint>
#include <string>

namespace farnolia {

// Corners of the selection box, in the order they are fitted.
enum BorderCorner : std::int16_t {
  bcTopLeft = 0,
  bcTopRight = 1,
  bcBottomRight = 2,
  bcBottomLeft = 3,
};

struct EndPoint {
  float x = -1;
  float y = -1;
};

// True when the block holds a pattern whose first and last drawn points differ.
bool hasOpenEnds(int column, int row);

// The first or last drawn point of the block that lies farther toward `side` ("top",
// "bottom", "left" or "right"; on a tie the last point); (-1, -1) without open ends. Any other
// side text gives `unchanged`.
EndPoint findFacingEnd(int column, int row, const std::string& side,
                       EndPoint unchanged = EndPoint{});

// Scales the corner block between its neighbours' facing ends, or makes it the active block,
// redraws and shows the "Corner Pattern" message when it cannot be joined (a neighbour without
// open ends, or corner ends that lie apart on an axis by no more than the tolerance or a
// quarter of the pattern's size there). Does nothing for a corner whose ends meet or come
// within a quarter of its size of each other: a closed motif keeps its own fit. True when the
// corner was scaled.
bool fitCornerPattern(std::int16_t corner, int column, int row, std::int16_t direction);

// The shifts that move the corner's ends onto its neighbours' facing ends.
struct CornerShift {
  float vertical = 0;
  float horizontal = 0;
};
CornerShift matchCornerEnds(std::int16_t corner, int column, int row);

// Fits all four corners of the selection box: scale, redraw, shift the corners that were
// scaled, redraw. The others keep their own fit in their blocks.
void fitBorderCorners(std::int16_t direction);

}  // namespace farnolia
