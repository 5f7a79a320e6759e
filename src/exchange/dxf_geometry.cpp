/*
 * Derives a drawing plane from an extrusion direction, maps points through it, and thins rows of
 * points that lie too close to sew.
 */
#include "exchange/dxf_geometry.h"

namespace farnolia {

namespace {

struct Vec {
  double x, y, z;
};

Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(Vec v) { return std::hypot(std::hypot(v.x, v.y), v.z); }

Vec unit(Vec v) {
  const double n = length(v);
  return {v.x / n, v.y / n, v.z / n};
}

// Below this, both x and y of a unit extrusion count as near the world's z axis.
constexpr double kArbitraryAxisLimit = 1.0 / 64;

}  // namespace

ObjectCoordinates::ObjectCoordinates(double nx, double ny, double nz, double elevation) {
  const Vec given{nx, ny, nz};
  const double size = length(given);
  // Returning here leaves world_ true, so toDrawing passes points unchanged. The negated test also
  // catches a size that is not a number.
  if (!(size > 0) || !std::isfinite(size)) return;
  const Vec n = unit(given);
  if (n.x == 0 && n.y == 0 && n.z == 1) return;
  // Crossing with the world y axis near the poles avoids a vector of almost no length. For (0, 0,
  // -1), axisX is (-1, 0, 0) and axisY (0, 1, 0), so (2, 3) maps to (-2, 3).
  const Vec axisX = std::fabs(n.x) < kArbitraryAxisLimit && std::fabs(n.y) < kArbitraryAxisLimit
                        ? unit(cross({0, 1, 0}, n))
                        : unit(cross({0, 0, 1}, n));
  const Vec axisY = unit(cross(n, axisX));
  world_ = false;
  axisX_ = {axisX.x, axisX.y, axisX.z};
  axisY_ = {axisY.x, axisY.y, axisY.z};
  normal_ = {n.x, n.y, n.z};
  elevation_ = elevation;
}

bool closerThanAStitch(PlanePoint a, PlanePoint b) {
  return std::fabs(a.x - b.x) < kShortestStitch && std::fabs(a.y - b.y) < kShortestStitch;
}

void keepPointsAStitchApart(std::vector<PlanePoint>& points) {
  if (points.size() < 3) return;
  const PlanePoint last = points.back();
  std::size_t kept = 1;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    if (closerThanAStitch(points[i], points[kept - 1]) || closerThanAStitch(points[i], last)) {
      continue;
    }
    // Compacts in place: kept never passes i, so no unread point is overwritten. With y equal, x
    // values 0, 0.0004, 0.5, 0.9995, 1 become 0, 0.5, 1.
    points[kept++] = points[i];
  }
  points[kept++] = last;
  points.resize(kept);
}

PlanePoint ObjectCoordinates::toDrawing(PlanePoint p) const {
  if (world_) return p;
  return {p.x * axisX_.x + p.y * axisY_.x + elevation_ * normal_.x,
          p.x * axisX_.y + p.y * axisY_.y + elevation_ * normal_.y};
}

}  // namespace farnolia
