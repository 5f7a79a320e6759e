#pragma once

// Where an output of flat lines lies, for the machine placement: the centre of a line table's
// extents, and the output's reference point and area as the quilt output or a single pattern
// leaves them.

#include <cstdint>

namespace farnolia {

class FlatLineTable;

// The extents found by getSegmentArrayExtents and their centre.
extern double segmentMinX;
extern double segmentMinY;
extern double segmentMaxX;
extern double segmentMaxY;
extern double segmentCentreX;
extern double segmentCentreY;

// The output's reference point, measured from the left and top edges of its area, and the
// area's size, in inches.
extern double outputCentreX;
extern double outputCentreY;
extern double outputAreaWidth;
extern double outputAreaHeight;

// The least and greatest x and y over both ends of rows 1..count, and their centre. A count of
// 0 leaves them all at 0.
void getSegmentArrayExtents(const FlatLineTable& table, std::int32_t count);

}  // namespace farnolia
