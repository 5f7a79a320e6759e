#pragma once

// Joining end points that were meant to be the same point. Two points are near when they differ
// by less than 40 units in x and in y.

namespace farnolia {

// While Point Snap is on: joins mirror ends among themselves (only the later mirror moves),
// drops a last segment shorter than 40, joins the last segment's ends to the rest of the pattern
// and the pattern's first and last points to the first mirror. Draws nothing.
void snapNearbyPoints();
// Moves every selected end node onto the first one; refused ("Snap not Allowed") when a segment
// has both ends selected. Then clears the selection, takes an undo snapshot and redraws.
void snapSelected();

}  // namespace farnolia
