/*
 * Turns lines, cubic curves and arcs given by two end vertices and their handles into short lists
 * of points. The curve methods mix the vertices and handles by a weight table that initFlattener
 * fills, so it has to run before them. getArc chooses between a flattened curve, a plain chord,
 * points on a circle and the bare circle data. A run starts the point count afresh, fills the
 * caller's list and, when asked, puts the extents behind the counted points. The count and the
 * extents live in the object between helpers, so two runs on one object must not overlap.
 */
#include "pattern/arc_flattener.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "pattern/transform.h"

namespace farnolia {

arcFlattener theArcFlattener;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;

// Largest step counts that keep the output inside the 101 slots.
constexpr int kMaxCurveSteps = 100;
// The table step is the whole part of 100 / steps, so 51 to 100 steps all give step 1 and 101
// points, with no room for the extents. 50 steps give step 2 and 51 points.
constexpr int kMaxCurveStepsWithExtents = 50;
constexpr int kMaxArcSteps = 100;
// 98 steps make 99 points, and the two corners of the extents fill slots 100 and 101.
constexpr int kMaxArcStepsWithExtents = 98;

// The lower bound of 1 keeps the divisions by steps from dividing by zero.
int clampSteps(int steps, int mode, int maxSteps, int maxStepsWithExtents) {
  return std::clamp(steps, 1, mode == fmWithExtents ? maxStepsWithExtents : maxSteps);
}

double roundTo4(double value) { return roundToDecimals(value, 4); }

// Frame with the chord from the start vertex along the +x axis.
Transform chordFrame(const Segment& segment, float theta) {
  // Moves the start vertex to the origin first and then turns by -theta about it. The end vertex
  // lands on the x axis, and the y of a handle is its distance from the chord.
  Transform frame;
  frame.resetTransform();
  frame.SetTranslateMatrix(-static_cast<double>(segment.Vx1), -static_cast<double>(segment.Vy1));
  frame.SetRotateMatrix(-static_cast<double>(theta));
  return frame;
}

}  // namespace

// Has to open each run: the first point sets all four limits, so nothing from the run before stays
// in them.
void MinMaxClass::initMinMax(double x, double y) {
  leastX_ = greatestX_ = static_cast<float>(x);
  leastY_ = greatestY_ = static_cast<float>(y);
}

void MinMaxClass::setMinMax(double x, double y) {
  // Narrowed before comparing, because the limits are kept as floats and should equal a coordinate
  // as stored.
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  if (fx <= leastX_) leastX_ = fx;
  if (fy <= leastY_) leastY_ = fy;
  if (fx >= greatestX_) greatestX_ = fx;
  if (fy >= greatestY_) greatestY_ = fy;
}

void MinMaxClass::getMinMax(float& leastX, float& leastY, float& greatestX,
                            float& greatestY) const {
  leastX = leastX_;
  leastY = leastY_;
  greatestX = greatestX_;
  greatestY = greatestY_;
}

void arcFlattener::initFlattener() {
  for (int i = 0; i <= 100; ++i) {
    // Column i stands for t = i / 100. Rows 0 to 3 are the cubic weights and rows 4 to 6 the
    // quadratic ones; in each group they add up to 1. At i = 50 they are 0.125, 0.375, 0.375,
    // 0.125 and 0.25, 0.5, 0.25.
    const double t = i / 100.0;
    const double u = 1.0 - t;
    weightTable_[0][i] = static_cast<float>(std::pow(u, 3));
    weightTable_[1][i] = static_cast<float>(3 * t * std::pow(u, 2));
    weightTable_[2][i] = static_cast<float>(3 * std::pow(t, 2) * u);
    weightTable_[3][i] = static_cast<float>(std::pow(t, 3));
    weightTable_[4][i] = static_cast<float>(std::pow(u, 2));
    weightTable_[5][i] = static_cast<float>(2 * t * u);
    weightTable_[6][i] = static_cast<float>(std::pow(t, 2));
  }
}

void arcFlattener::resetPoints() { pointCount_ = 0; }

void arcFlattener::addPoint(PointList& points, double x, double y) {
  // A full list drops further points without a sign, and the count stays at the slots filled.
  if (pointCount_ >= kPointListSlots) return;
  points[pointCount_] = {x, y};
  ++pointCount_;
}

void arcFlattener::addMinMax(PointList& points) {
  if (pointCount_ + 1 >= kPointListSlots) return;
  float leastX = 0, leastY = 0, greatestX = 0, greatestY = 0;
  extents_.getMinMax(leastX, leastY, greatestX, greatestY);
  // The count is not raised for these two, so the caller finds the least corner at points[count]
  // and the greatest right after it.
  points[pointCount_] = {leastX, leastY};
  points[pointCount_ + 1] = {greatestX, greatestY};
}

std::int16_t arcFlattener::getSplinePoints(PointList& points, int mode, const Segment& segment,
                                           int steps) {
  steps = clampSteps(steps, mode, kMaxCurveSteps, kMaxCurveStepsWithExtents);
  // Whole division, so the number of pieces can differ from the steps asked for. 8 steps give step
  // 12, and the indexes 12 to 96 make 8 inner points, 10 points with the ends.
  const int step = 100 / steps;
  const bool withExtents = mode == fmWithExtents;
  resetPoints();
  if (withExtents) extents_.initMinMax(segment.Vx1, segment.Vy1);
  addPoint(points, segment.Vx1, segment.Vy1);
  for (int index = step; index < 100; index += step) {
    const double w0 = weightTable_[0][index], w1 = weightTable_[1][index],
                 w2 = weightTable_[2][index], w3 = weightTable_[3][index];
    const float x = static_cast<float>(w0 * segment.Vx1 + w1 * segment.Hx1 + w2 * segment.Hx2 +
                                       w3 * segment.Vx2);
    const float y = static_cast<float>(w0 * segment.Vy1 + w1 * segment.Hy1 + w2 * segment.Hy2 +
                                       w3 * segment.Vy2);
    addPoint(points, x, y);
    if (withExtents) extents_.setMinMax(x, y);
  }
  // The end vertex is taken as it is instead of computed, so the next segment joins without a gap.
  // The last piece may be shorter in t than the others.
  addPoint(points, segment.Vx2, segment.Vy2);
  if (withExtents) {
    extents_.setMinMax(segment.Vx2, segment.Vy2);
    addMinMax(points);
  }
  return static_cast<std::int16_t>(pointCount_);
}

std::int16_t arcFlattener::getQuadPoints(PointList& points, int mode, const Segment& segment,
                                         int steps) {
  steps = clampSteps(steps, mode, kMaxCurveSteps, kMaxCurveStepsWithExtents);
  const int step = 100 / steps;
  const bool withExtents = mode == fmWithExtents;

  // The curve is worked out with its chord on the x axis, so that its height can be scaled apart
  // from its length.
  const float theta = getVectorAngle(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2);
  Transform transform = chordFrame(segment, theta);
  double x0 = 0, y0 = 0, x2 = 0, y2 = 0, hx = 0, hy = 0;
  transform.transformToNewPoint(segment.Vx1, segment.Vy1, x0, y0);
  transform.transformToNewPoint(segment.Vx2, segment.Vy2, x2, y2);
  transform.transformToNewPoint(segment.Hx1, segment.Hy1, hx, hy);

  // The way back undoes the chord frame in the opposite order: turn first, then move.
  transform.resetTransform();
  transform.SetRotateMatrix(theta);
  transform.SetTranslateMatrix(segment.Vx1, segment.Vy1);

  resetPoints();
  addPoint(points, segment.Vx1, segment.Vy1);
  if (withExtents) extents_.initMinMax(segment.Vx1, segment.Vy1);
  for (int index = step; index < 100; index += step) {
    const double w4 = weightTable_[4][index], w5 = weightTable_[5][index],
                 w6 = weightTable_[6][index];
    double x = w4 * x0 + w5 * hx + w6 * x2;
    // The handle is a point the curve should reach, but a quadratic curve rises only half as high
    // as its control point. Doubling makes up for it: at t = 0.5, with both ends at y 0, y is 2 *
    // 0.5 * hy = hy.
    double y = 2 * (w4 * y0 + w5 * hy + w6 * y2);
    transform.transformPoint(x, y);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    addPoint(points, fx, fy);
    if (withExtents) extents_.setMinMax(fx, fy);
  }
  addPoint(points, segment.Vx2, segment.Vy2);
  if (withExtents) {
    extents_.setMinMax(segment.Vx2, segment.Vy2);
    addMinMax(points);
  }
  return static_cast<std::int16_t>(pointCount_);
}

std::int16_t arcFlattener::getLineTypesPoints(PointList& /*points*/, int /*mode*/,
                                              std::int32_t lineType, float vx1, float vy1,
                                              float hx1, float hy1, float hx2, float hy2,
                                              float vx2, float vy2, int /*steps*/) {
  Segment segment;
  segment.makeSeg(lineType, vx1, vy1, hx1, hy1, hx2, hy2, vx2, vy2, 0);
  return 0;
}

std::int16_t arcFlattener::getLinePoints(PointList& points, int mode, const Segment& segment,
                                         int /*steps*/) {
  // A line needs its two ends and nothing between, so the steps are ignored and the count is 2.
  addChord(points, mode, segment);
  return static_cast<std::int16_t>(pointCount_);
}

void arcFlattener::addChord(PointList& points, int mode, const Segment& segment) {
  const bool withExtents = mode == fmWithExtents;
  resetPoints();
  addPoint(points, segment.Vx1, segment.Vy1);
  addPoint(points, segment.Vx2, segment.Vy2);
  if (withExtents) {
    extents_.initMinMax(segment.Vx1, segment.Vy1);
    extents_.setMinMax(segment.Vx2, segment.Vy2);
    addMinMax(points);
  }
}

std::int16_t arcFlattener::isNearlyStraight(const Segment& segment) const {
  const float theta = getVectorAngle(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2);
  const Transform frame = chordFrame(segment, theta);
  double ex = 0, ey = 0, hx = 0, hy = 0;
  frame.transformToNewPoint(segment.Vx2, segment.Vy2, ex, ey);
  frame.transformToNewPoint(segment.Hx1, segment.Hy1, hx, hy);
  const float chord = static_cast<float>(std::fabs(ex));
  const float height = static_cast<float>(std::fabs(8 * hy));
  // Flat means a handle no further from the chord than an eighth of its length: a chord of 4 with
  // a height of 0.5 passes, with 0.6 it does not. A handle on the chord has height 0 and passes,
  // so getArc does not look for a circle there.
  return chord >= height ? 1 : 0;
}

std::int16_t arcFlattener::getArc(PointList& points, int mode, const Segment& segment,
                                  int steps) {
  if (isNearlyStraight(segment)) {
    // There are no circle data for a flat arc, so a caller asking for them gets points, which the
    // positive count tells it.
    return getQuadPoints(points, mode == fmCircle ? fmPoints : mode, segment, steps);
  }
  float cx = 0, cy = 0;
  if (!getCircleCenter(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2, segment.Hx1,
                       segment.Hy1, cx, cy)) {
    // No circle passes through the three points: the arc stands for its chord.
    addChord(points, mode == fmCircle ? fmPoints : mode, segment);
    return static_cast<std::int16_t>(pointCount_);
  }
  if (mode == fmCircle) {
    getArcCircle(points, segment);
    // The negative count, -3, marks the list as circle data rather than points.
    return static_cast<std::int16_t>(-pointCount_);
  }
  getArcPoints(points, mode, segment, steps);
  return static_cast<std::int16_t>(pointCount_);
}

float arcFlattener::getVectorAngle(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  // Handled apart because the slope below divides by dx. Straight up is a quarter turn, straight
  // down three quarters, and two equal points give 0.
  if (dx == 0) {
    if (dy > 0) return 1.5707964f;
    if (dy < 0) return 4.712389f;
    return 0.0f;
  }
  // The absolute slope gives an angle in the first quadrant, and the signs then place it within 0
  // to a full turn. For dx = -1, dy = 1 it is 0.7853982, and pi minus that is about 2.356.
  const double a = roundToDecimals(
      std::atan(std::fabs(static_cast<double>(dy) / static_cast<double>(dx))), 7);
  double angle = a;
  if (dy > 0 && dx < 0) {
    angle = kPi - a;
  } else if (dy < 0 && dx > 0) {
    angle = kTwoPi - a;
  } else if (dy < 0 && dx < 0) {
    angle = kPi + a;
  } else if (dy == 0 && dx < 0) {
    angle = 3.1415927;
  }
  return static_cast<float>(angle);
}

bool arcFlattener::getCircleCenter(float x1, float y1, float x2, float y2, float x3, float y3,
                                   float& centreX, float& centreY) {
  // Equal distance from the first point and each of the others gives two linear equations, a * cx
  // + b * cy = c, and d is their determinant. For (0,0), (2,0) and (1,1) they are 4cx = 4 and 2cx
  // + 2cy = 2, d is 8 and the centre (1,0).
  const double a1 = roundTo4(2.0 * static_cast<float>(x2 - x1));
  const double b1 = roundTo4(2.0 * static_cast<float>(y2 - y1));
  const double a2 = roundTo4(2.0 * static_cast<float>(x3 - x1));
  const double b2 = roundTo4(2.0 * static_cast<float>(y3 - y1));
  const float c1 = (y2 * y2 - y1 * y1) + (x2 * x2 - x1 * x1);
  const float c2 = (y3 * y3 - y1 * y1) + (x3 * x3 - x1 * x1);
  const double d = roundTo4(b2 * a1 - a2 * b1);
  // Points in one line, or two that coincide, give 0; after the rounding, so do points very near
  // to that. The centre is then left unset.
  if (d == 0) return false;
  const double cx = roundTo4((b2 * c1 - b1 * c2) / d);
  // With b1 at 0 the first equation says nothing about cy, so the second serves. b2 cannot be 0
  // there, as d would have been 0 too.
  const double cy = b1 != 0 ? (c1 - a1 * cx) / b1 : (c2 - a2 * cx) / b2;
  centreX = static_cast<float>(cx);
  centreY = static_cast<float>(cy);
  return true;
}

void arcFlattener::getArcPoints(PointList& points, int mode, const Segment& segment, int steps) {
  steps = clampSteps(steps, mode, kMaxArcSteps, kMaxArcStepsWithExtents);
  const bool withExtents = mode == fmWithExtents;
  float cx = 0, cy = 0;
  // The answer is not needed: getArc comes here only after the same call found a centre.
  getCircleCenter(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2, segment.Hx1, segment.Hy1,
                  cx, cy);
  const double startDx = cx - segment.Vx1;
  const double startDy = cy - segment.Vy1;
  const float r = static_cast<float>(std::sqrt(startDx * startDx + startDy * startDy));
  const float a1 = getVectorAngle(cx, cy, segment.Vx1, segment.Vy1);
  const float a2 = getVectorAngle(cx, cy, segment.Vx2, segment.Vy2);
  double sweep = static_cast<double>(a1) - a2;
  const int side = segment.ArcDir();
  // Makes sweep the positive angle to travel in the direction of side. With side -1, a start at
  // 5.5 and an end at 0.5, the difference 5.0 becomes about 1.283, and the angle rises from 5.5
  // past a full turn to the end.
  if (sweep < 0 && side < 0) {
    sweep = std::fabs(sweep);
  } else if (sweep * side < 0) {
    sweep = kTwoPi - std::fabs(sweep);
  }
  const float delta = static_cast<float>(-side * sweep / steps);

  resetPoints();
  addPoint(points, segment.Vx1, segment.Vy1);
  if (withExtents) extents_.initMinMax(segment.Vx1, segment.Vy1);
  // Without a direction the step would be 0 and repeat the start point, so only the two ends are
  // given.
  if (side != 0) {
    float angle = a1;
    for (int i = 1; i <= steps - 1; ++i) {
      angle = angle + delta;
      const double x = r * std::cos(static_cast<double>(angle)) + cx;
      const double y = r * std::sin(static_cast<double>(angle)) + cy;
      addPoint(points, x, y);
      if (withExtents) extents_.setMinMax(x, y);
    }
  }
  // The exact vertex closes the arc, so the rounding that adds up in angle does not reach the end.
  addPoint(points, segment.Vx2, segment.Vy2);
  if (withExtents) {
    extents_.setMinMax(segment.Vx2, segment.Vy2);
    addMinMax(points);
  }
}

void arcFlattener::getArcCircle(PointList& points, const Segment& segment) {
  float cx = 0, cy = 0;
  getCircleCenter(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2, segment.Hx1, segment.Hy1,
                  cx, cy);
  points[0] = {cx, cy};
  const double dx = segment.Vx1 - static_cast<double>(cx);
  const double dy = segment.Vy1 - static_cast<double>(cy);
  // The radius; the y of this slot is not written.
  points[1].x = std::sqrt(dx * dx + dy * dy);
  // Both y values are negated, which measures the angles with the y axis turned over.
  const float startAngle = getVectorAngle(cx, -cy, segment.Vx1, -segment.Vy1);
  const float endAngle = getVectorAngle(cx, -cy, segment.Vx2, -segment.Vy2);
  // The ends are swapped for direction -1, so that in these turned angles the arc runs from the
  // first to the second with the angle rising in both cases.
  if (segment.ArcDir() == -1) {
    points[2] = {endAngle, startAngle};
  } else {
    points[2] = {startAngle, endAngle};
  }
  // Set by hand, because the slots were written directly and not through addPoint.
  pointCount_ = 3;
}

}  // namespace farnolia
