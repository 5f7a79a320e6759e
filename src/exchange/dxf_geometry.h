#pragma once

// Geometry of DXF entities drawn in an object coordinate system (ARC, 2D POLYLINE): the
// arbitrary-axis rule that gives the system's axes from its extrusion direction, and the arc
// that a polyline vertex's bulge stands for.

#include <cmath>

#include "exchange/stitch_readers.h"

namespace farnolia {

struct PlanePoint {
  double x = 0, y = 0;
};

// Maps points of an object coordinate system onto the drawing plane (world x and y; the world
// z is dropped, so a tilted system is seen from above).
class ObjectCoordinates {
 public:
  // The world's own system, extrusion (0, 0, 1): points pass unchanged.
  ObjectCoordinates() = default;
  // The system of the extrusion direction (nx, ny, nz), its points at height `elevation`. A
  // direction of no length or not a number stands for the world's.
  ObjectCoordinates(double nx, double ny, double nz, double elevation);

  PlanePoint toDrawing(PlanePoint p) const;
  bool isWorld() const { return world_; }

 private:
  struct Vector {
    double x = 0, y = 0, z = 0;
  };

  bool world_ = true;
  Vector axisX_, axisY_, normal_;
  double elevation_ = 0;
};

// Calls `point` with each point after `from` of the arc from `from` to `to` that `bulge` (the
// tangent of a quarter of its included angle, positive counter-clockwise) stands for, chorded
// as ARC entities are; the last point is `to` itself. A bulge of 0, or two equal ends, give
// `to` alone.
template <class PointFn>
void forEachBulgePoint(PlanePoint from, PlanePoint to, double bulge, PointFn point) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (bulge == 0 || !std::isfinite(bulge) || chord == 0 || !std::isfinite(chord)) {
    point(to);
    return;
  }
  // The centre lies off the chord's middle, on its left for a counter-clockwise arc.
  const double offset = (1 - bulge * bulge) / (4 * bulge);
  const PlanePoint centre{from.x + dx / 2 - dy * offset, from.y + dy / 2 + dx * offset};
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  double angle = std::atan2(from.y - centre.y, from.x - centre.x);
  const ArcSteps plan = planArcSteps(4 * std::atan(bulge));
  std::int32_t chords = plan.n + (plan.remainder != 0 ? 1 : 0);
  forEachArcChord(plan, [&](double step) {
    if (--chords == 0) return true;  // the last chord ends at `to` exactly
    angle += step;
    point(PlanePoint{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    return true;
  });
  point(to);
}

}  // namespace farnolia
