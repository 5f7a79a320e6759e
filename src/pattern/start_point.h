#pragma once

// The start of the stitching order, the colour of selected segments and the defaults of a new
// segment.

#include <cstdint>

namespace farnolia {

class Segment;

// Rotates the segment order so that the first segment with a selected start node comes first;
// clears the selection, redraws and takes an undo snapshot.
void moveStartPoint();
// Gives every fully selected segment the colour, then redraws. The selection stays.
void colorSelected(std::int32_t colour);
// The line type of the checked draw-type menu item with its default handles, and the pattern
// line colour, for segment `index` of buffer `buffer`.
void newSegmentDefaults(std::int32_t buffer, std::int32_t index);
void applyNewSegmentDefaults(Segment& segment);

}  // namespace farnolia
