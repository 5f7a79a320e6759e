#pragma once

// Where an output of flat lines lies, for the machine placement: the centre of a line table's
// extents, and the output's reference point and area as the quilt output or a single pattern
// leaves them.

#include <cstdint>

namespace farnolia {

class FlatLineTable;

// Centre of the extents found by getSegmentArrayExtents.
extern double segmentCentreX;
extern double segmentCentreY;

// The output's reference point, measured from the left and top edges of its area, and the
// area's size, in inches.
extern double outputCentreX;
extern double outputCentreY;
extern double outputAreaWidth;
extern double outputAreaHeight;

// Over rows 1..count: the least x1 and y1 and the greatest x2 and y2, starting from row 1's
// start point (so a count of 0 still reads row 1); their centre goes to segmentCentreX/Y.
// Only start points lower the minima and only end points raise the maxima.
void getSegmentArrayExtents(const FlatLineTable& table, std::int32_t count);

}  // namespace farnolia
