#pragma once

// What the Ridid a ZO generators share: their lines, the walk round a regular polygon and the
// placing of a mirror in a slot.

#include <cstdint>

#include "pattern/segment.h"

namespace farnolia {

// A line of a generated figure: line type 0 in the pattern line colour, unselected.
Segment generatedLine(float x1, float y1, float x2, float y2);

// The sides of a regular polygon about the origin, from its vertex at (radius, 0) on, turning
// from +x towards +y (clockwise on screen). The angle steps in single precision, so each side
// starts exactly where the one before ended.
class RegularPolygon {
 public:
  RegularPolygon(double radius, std::int32_t sides);
  void nextSide(float& x1, float& y1, float& x2, float& y2);

 private:
  double radius_;
  float step_;
  float angle_ = 0;
};

// Mirror slot `index` becomes a mirror of that type between the points, unselected; its handles
// keep what the slot held. Does not count it.
void placeMirror(std::int32_t index, float x1, float y1, float x2, float y2, std::int32_t type);

}  // namespace farnolia
