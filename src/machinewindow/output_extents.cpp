/*
 * Scans the leading rows of a line table and leaves their bounding box and its centre in shared
 * globals, which each call overwrites; the output globals are defined here but not touched by the
 * scan.
 */
#include "machinewindow/output_extents.h"

#include <algorithm>

#include "pattern/flat_lines.h"

namespace farnolia {

double segmentMinX = 0;
double segmentMinY = 0;
double segmentMaxX = 0;
double segmentMaxY = 0;
double segmentCentreX = 0;
double segmentCentreY = 0;
double outputCentreX = 0;
double outputCentreY = 0;
double outputAreaWidth = 0;
double outputAreaHeight = 0;

void getSegmentArrayExtents(const FlatLineTable& table, std::int32_t count) {
  segmentMinX = segmentMinY = segmentMaxX = segmentMaxY = 0;
  for (std::int32_t row = 1; row <= count; ++row) {
    const FlatLine& line = table(row);
    // Starting from a real point keeps the origin out of the box: one line from (3, 4) to (5, 8)
    // gives minima 3 and 4.
    if (row == 1) {
      segmentMinX = segmentMaxX = line.x1;
      segmentMinY = segmentMaxY = line.y1;
    }
    segmentMinX = std::min({segmentMinX, line.x1, line.x2});
    segmentMinY = std::min({segmentMinY, line.y1, line.y2});
    segmentMaxX = std::max({segmentMaxX, line.x1, line.x2});
    segmentMaxY = std::max({segmentMaxY, line.y1, line.y2});
  }
  segmentCentreX = (segmentMinX + segmentMaxX) / 2;
  segmentCentreY = (segmentMinY + segmentMaxY) / 2;
}

}  // namespace farnolia
