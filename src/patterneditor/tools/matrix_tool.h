#pragma once

// The Matrix tool, which replaces the mirrors by a grid of vertical single-sided mirrors so the
// pattern repeats in rows and columns, and the Adjust Mirrors panel's grow, shrink and rotate of
// the selected mirrors about the centre of their box.

#include <cstdint>

namespace farnolia {

// Tools menu "Matrix" calls it with 1 (the spacing labels become the pattern's width and
// height); changes of scrColumns, scrRows or a spacing call it with 0. Rebuilds the whole grid
// from the pattern's extents, redraws and takes its own undo snapshot.
void makeMatrix(std::int32_t resetSpacing);
// The Adjust Mirrors panel: btnGrow(1) 5, btnShrink(1) 6, scrRotate1(1) arrow value x -7; the
// step is lblScootValue(1). Any other code applies the neutral transform. Takes its own undo
// snapshot.
void transformSelectedMirrors(std::int32_t code);
// Measures the selected mirrors' end points into effectBox, grown by 10 on every side.
void measureSelectedMirrors();
// Turns (degrees) and scales every selected mirror about the box centre, then redraws. No
// snapshot.
void applyMirrorTransform(float angle, float scaleX, float scaleY);

}  // namespace farnolia
