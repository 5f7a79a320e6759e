#include "machinewindow/output_extents.h"

#include <algorithm>

#include "pattern/flat_lines.h"

namespace farnolia {

double segmentCentreX = 0;
double segmentCentreY = 0;
double outputCentreX = 0;
double outputCentreY = 0;
double outputAreaWidth = 0;
double outputAreaHeight = 0;

void getSegmentArrayExtents(const FlatLineTable& table, std::int32_t count) {
  const FlatLine& first = table(1);
  double minX = first.x1;
  double minY = first.y1;
  double maxX = first.x1;
  double maxY = first.y1;
  for (std::int32_t row = 1; row <= count; ++row) {
    const FlatLine& line = table(row);
    minX = std::min(minX, line.x1);
    minY = std::min(minY, line.y1);
    maxX = std::max(maxX, line.x2);
    maxY = std::max(maxY, line.y2);
  }
  segmentCentreX = (minX + maxX) / 2;
  segmentCentreY = (minY + maxY) / 2;
}

}  // namespace farnolia
