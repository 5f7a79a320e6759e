#pragma once

// Geometry of DXF entities drawn in an object coordinate system (ARC, 2D POLYLINE): the
// arbitrary-axis rule that gives the system's axes from its extrusion direction, and the arc
// that a polyline vertex's bulge stands for.

#include <cmath>
#include <vector>

#include "exchange/stitch_readers.h"

namespace farnolia {

struct PlanePoint {
  double x = 0, y = 0;
};

// The machine's stitches hold their points in whole thousandths of an inch: two points less than
// this apart in x and in y may become one point there, and their row a stitch of length 0 (the
// needle dropping into the hole it has just made). The rows of a drawing's arcs are no shorter.
inline constexpr double kShortestStitch = 1e-3;

// Whether two points lie so close (less than kShortestStitch apart in x and in y) that the
// machine may sew them as one.
bool closerThanAStitch(PlanePoint a, PlanePoint b);

// Thins the points of an arc's chords, first to last, to those a stitch apart: a point between
// the two ends closer than a stitch to the last point kept, or to the last point of all, is
// left out, and its neighbours' chord takes its place. The ends stay, however close: two ends
// alone closer than a stitch are an arc too small to stitch. Of an arc whose chords are longer,
// only a remainder chord left by the rounding of its angles or bulge goes, whatever that
// rounding: the last whole chord takes it along, and parts from the arc by at most some 2e-5 in
// more than the chord rule lets a chord.
void keepPointsAStitchApart(std::vector<PlanePoint>& points);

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

// Calls `point` with each point strictly between `from` and `to` of the arc that `bulge` (the
// tangent of a quarter of its included angle, positive counter-clockwise) stands for, chorded
// as ARC entities are; the side ends at `to`, which the caller adds. A bulge within
// kStraightBulge of 0 (the rounding noise of CAD programs among them), not finite, or two equal
// ends give no point between: the straight side.
template <class PointFn>
void forEachBulgePoint(PlanePoint from, PlanePoint to, double bulge, PointFn point) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (!(std::fabs(bulge) > kStraightBulge) || !std::isfinite(bulge) || chord == 0 ||
      !std::isfinite(chord)) {
    return;
  }
  // Each point is found from the chord itself, never from the centre: a point that has turned
  // by `turned` lies off `from` along the chord scaled by sin(turned / 2) / sin(sweep / 2) and
  // turned clockwise by (sweep - turned) / 2. Near-straight arcs, whose centre lies far off,
  // stay on their chord so. The sine of the half sweep is taken from the bulge, 2b / (1 + b^2):
  // for a bulge past some 1e16 the sweep rounds to a whole turn, whose half has the sine of pi
  // as a double, 1.2e-16 whatever the bulge, which would give the arc a far smaller radius
  // than its own.
  const double sweep = 4 * std::atan(bulge);
  const double halfSweep = sweep / 2;
  const double sinHalfSweep = 2 / (bulge + 1 / bulge);
  const ArcSteps plan = planDrawingArcSteps(sweep);
  std::int32_t chords = plan.n + (plan.remainder != 0 ? 1 : 0);
  double turned = 0;
  forEachArcChord(plan, [&](double step) {
    if (--chords == 0) return false;  // the last chord ends at `to`
    turned += step;
    const double scale = std::sin(turned / 2) / sinHalfSweep;
    const double c = scale * std::cos(halfSweep - turned / 2);
    const double s = scale * std::sin(halfSweep - turned / 2);
    point(PlanePoint{from.x + c * dx + s * dy, from.y - s * dx + c * dy});
    return true;
  });
}

}  // namespace farnolia
