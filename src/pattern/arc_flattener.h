#pragma once

#include <array>
#include <cstdint>

#include "pattern/segment.h"

namespace farnolia {

// One slot of a point list. Vertex copies and spline/parabola points hold single-precision values;
// interior arc points and the circle radius keep double precision.
struct PointSlot {
  double x = 0;
  double y = 0;
};

inline constexpr int kPointListSlots = 101;

// Caller-owned list of 101 point slots (0..100) that the flattener fills from slot 0 upwards.
using PointList = std::array<PointSlot, kPointListSlots>;

// Flattening modes.
enum FlattenMode : int {
  fmPoints = 0,      // the points only
  fmWithExtents = 1, // the points, then (least x, least y) and (greatest x, greatest y)
  fmCircle = 2,      // getArc only: a true arc comes back as centre, radius and angles
};

// Running extents of the points it is given, kept in single precision.
class MinMaxClass {
 public:
  void initMinMax(double x, double y);
  void setMinMax(double x, double y);
  void getMinMax(float& leastX, float& leastY, float& greatestX, float& greatestY) const;

 private:
  float leastX_ = 0, leastY_ = 0, greatestX_ = 0, greatestY_ = 0;
};

// Turns one segment into points from its start vertex to its end vertex. Curve parameters take
// whole hundredths of t only, so every weight comes from the precomputed table.
class arcFlattener {
 public:
  // Rows 0..3 cubic, 4..6 quadratic Bernstein weights; column i stands for t = i / 100.
  using WeightTable = std::array<std::array<float, 101>, 7>;

  void initFlattener();

  // Builds a segment from the values (the handles come between the two vertices, as makeSeg
  // takes them) and answers 0: it writes no point, whatever the line type and mode.
  std::int16_t getLineTypesPoints(PointList& points, int mode, std::int32_t lineType, float vx1,
                                  float vy1, float hx1, float hy1, float hx2, float hy2,
                                  float vx2, float vy2, int steps);

  // Arc: points of the circle arc through start vertex, handle 1 and end vertex, or a parabola
  // when nearly straight, or the chord when no circle passes through the three points. In mode 2
  // a true arc returns -3 with slot 0 = centre, slot 1 x = radius, slot 2 = (start, end) angles
  // in radians counted counter-clockwise with y up.
  std::int16_t getArc(PointList& points, int mode, const Segment& segment, int steps);
  std::int16_t getSplinePoints(PointList& points, int mode, const Segment& segment, int steps);
  std::int16_t getQuadPoints(PointList& points, int mode, const Segment& segment, int steps);
  // The start and end vertex (and in mode 1 their extents after them); answers 2.
  std::int16_t getLinePoints(PointList& points, int mode, const Segment& segment, int steps);

  // Direction from the first point to the second in radians, 0 <= angle < 2 pi.
  static float getVectorAngle(float x1, float y1, float x2, float y2);

  const WeightTable& weightTable() const { return weightTable_; }
  int pointCount() const { return pointCount_; }

 private:
  WeightTable weightTable_{};
  int pointCount_ = 0;
  MinMaxClass extents_;

  void resetPoints();
  void getArcPoints(PointList& points, int mode, const Segment& segment, int steps);
  void getArcCircle(PointList& points, const Segment& segment);
  std::int16_t isNearlyStraight(const Segment& segment) const;
  static bool getCircleCenter(float x1, float y1, float x2, float y2, float x3, float y3,
                              float& centreX, float& centreY);
  void addPoint(PointList& points, double x, double y);
  void addMinMax(PointList& points);
  void addChord(PointList& points, int mode, const Segment& segment);
};

extern arcFlattener theArcFlattener;

}  // namespace farnolia
