/*
 * Checks how a flattener turns lines, splines, parabolas and arcs into points in a fixed list
 * owned by the caller. Each fixture test builds a segment, lets the flattener fill the shared list
 * and then reads the slots against the returned value, which is a point count, or -3 when the
 * slots describe a circle instead. The weight table holds zeros until initFlattener runs, so the
 * fixture calls it before any test body. Slots beyond the returned count are checked too, since
 * they may carry extents or must stay untouched.
 */
#include "pattern/arc_flattener.h"

#include <gtest/gtest.h>

#include <cmath>

namespace farnolia {
namespace {

// The handles sit between the two vertices in the argument order. Arc and parabola callers pass
// their single handle twice, while splines give two different ones.
Segment segmentOf(std::int32_t type, float x1, float y1, float hx1, float hy1, float hx2,
                  float hy2, float x2, float y2) {
  Segment s;
  s.makeSeg(type, x1, y1, hx1, hy1, hx2, hy2, x2, y2, 0);
  return s;
}

// A point list with a guard right behind it, so that a write past slot 100 shows.
struct GuardedPoints {
  PointList points{};
  // Members are laid out in declaration order, so the guard must stay below points to catch the
  // first slot written past the end.
  PointSlot guard{-7, -7};
  bool guardIntact() const { return guard.x == -7 && guard.y == -7; }
};

class ArcFlattenerTest : public ::testing::Test {
 protected:
  ArcFlattenerTest() { flattener.initFlattener(); }
  arcFlattener flattener;
  GuardedPoints list;
  // A reference into list, so it must be declared after list. Tests fill the guarded array through
  // it, and guardIntact() then sees any overrun.
  PointList& points = list.points;
};

TEST(ArcFlattenerTableTest, WeightsAreZeroUntilInitialised) {
  arcFlattener fresh;
  EXPECT_EQ(fresh.weightTable()[0][0], 0.0f);
  EXPECT_EQ(fresh.weightTable()[3][100], 0.0f);
  fresh.initFlattener();
  // Column 50 is t = 0.5. Rows 0 to 3 are the cubic weights, such as 3 * 0.5 * 0.5 * 0.5 = 0.375,
  // and rows 4 to 6 the quadratic ones. These fractions are exact in binary, so exact comparison
  // holds.
  const float middle[7] = {0.125f, 0.375f, 0.375f, 0.125f, 0.25f, 0.5f, 0.25f};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(fresh.weightTable()[row][50], middle[row]) << row;
    // At t = 0 only the first weight of each set is 1, and at t = 1 only the last, which makes a
    // curve begin and end on its vertices.
    EXPECT_EQ(fresh.weightTable()[row][0], (row == 0 || row == 4) ? 1.0f : 0.0f) << row;
    EXPECT_EQ(fresh.weightTable()[row][100], (row == 3 || row == 6) ? 1.0f : 0.0f) << row;
  }
  // The product, 0.441, is formed in double and rounded once to float; computing it in float could
  // differ in the last bit and fail the exact comparison.
  EXPECT_EQ(fresh.weightTable()[1][30], static_cast<float>(3 * 0.3 * 0.7 * 0.7));
}

TEST_F(ArcFlattenerTest, SplinePointCountsFollowWholeHundredthsOfT) {
  struct Row {
    int steps, count;
  };
  // The stride through the hundredths is 100 / steps in whole numbers, and the end vertex is added
  // after it. For 30 steps the stride is 3, so 0, 3, ..., 99 give 34 points and the vertex makes
  // 35. From 51 steps on the stride is 1, giving 101.
  const Row rows[] = {{20, 21}, {25, 26}, {30, 35}, {50, 51}, {51, 101}, {100, 101}};
  const Segment spline = segmentOf(ltSpline, 0, 0, 10, 40, 30, -20, 40, 0);
  for (const Row& row : rows) {
    // Refilled for each row, because points left by a longer run would hide whether the slot after
    // the last point was written.
    points.fill({-1, -1});
    const int n = flattener.getSplinePoints(points, fmPoints, spline, row.steps);
    EXPECT_EQ(n, row.count) << row.steps;
    EXPECT_EQ(flattener.pointCount(), row.count);
    EXPECT_EQ(points[0].x, 0.0);
    EXPECT_EQ(points[n - 1].x, 40.0);
    EXPECT_EQ(points[n - 1].y, 0.0);
    // With 101 points the list is full and points[n] would lie outside it.
    if (n < kPointListSlots) {
      EXPECT_EQ(points[n].x, -1.0) << "slot after the points is untouched";
    }
  }
}

TEST_F(ArcFlattenerTest, SplinePointsAreTheCubicAtWholeHundredths) {
  const Segment spline = segmentOf(ltSpline, 1, 2, 10, 40, 30, -20, 40, 3);
  auto cubic = [&](double t, float p0, float p1, float p2, float p3) {
    const double u = 1 - t;
    return static_cast<float>(u * u * u * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 +
                              t * t * t * p3);
  };
  const int n = flattener.getSplinePoints(points, fmPoints, spline, 30);
  ASSERT_EQ(n, 35);
  // Step 3: t = 0.03, 0.06, ..., 0.99.
  for (int i = 1; i < n - 1; ++i) {
    // The loop stops before the end vertex, whose gap from t = 0.99 is only 0.01, so this formula
    // does not fit the last point.
    const double t = 3 * i / 100.0;
    EXPECT_NEAR(points[i].x, cubic(t, 1, 10, 30, 40), 1e-4) << i;
    EXPECT_NEAR(points[i].y, cubic(t, 2, 40, -20, 3), 1e-4) << i;
    // Slots store doubles, yet the curve values must survive a round trip through float unchanged.
    EXPECT_EQ(points[i].x, static_cast<float>(points[i].x)) << "single precision";
  }
  EXPECT_EQ(points[0].x, 1.0);
  EXPECT_EQ(points[0].y, 2.0);
}

TEST_F(ArcFlattenerTest, ArcAtOneEighthIsAParabolaAndBeyondIsACircleArc) {
  // Chord 80 long; handle 10 from it is exactly an eighth of the chord.
  const Segment flat = segmentOf(ltArc, 0, 0, 40, 10, 40, 10, 80, 0);
  // Just over 80 / 8 = 10, so this arc takes the circle path: the count no longer follows whole
  // hundredths, and circle mode returns a description instead of points.
  const Segment bulging = segmentOf(ltArc, 0, 0, 40, 10.01f, 40, 10.01f, 80, 0);

  EXPECT_EQ(flattener.getArc(points, fmPoints, flat, 30), 35);  // parabola: step 3
  EXPECT_NEAR(points[17].y, 4 * 0.51 * 0.49 * 10, 1e-4);        // height 4 t (1 - t) hy
  EXPECT_EQ(flattener.getArc(points, fmCircle, flat, 30), 35);

  EXPECT_EQ(flattener.getArc(points, fmPoints, bulging, 30), 31);  // steps + 1 points
  EXPECT_EQ(flattener.getArc(points, fmCircle, bulging, 30), -3);
}

TEST_F(ArcFlattenerTest, HalfCircleThroughTheHandle) {
  // The circle through (0,0), (1,1) and (2,0) has centre (1,0) and radius 1. Point 25 of 50 steps
  // is halfway round the sweep, which is the handle itself.
  const Segment arc = segmentOf(ltArc, 0, 0, 1, 1, 1, 1, 2, 0);
  ASSERT_EQ(arc.ArcDir(), 1);
  const int n = flattener.getArc(points, fmPoints, arc, 50);
  ASSERT_EQ(n, 51);
  EXPECT_EQ(points[0].x, 0.0);
  EXPECT_EQ(points[0].y, 0.0);
  EXPECT_EQ(points[50].x, 2.0);
  EXPECT_EQ(points[50].y, 0.0);
  EXPECT_NEAR(points[25].x, 1.0, 1e-6);
  EXPECT_NEAR(points[25].y, 1.0, 1e-6);
  for (int i = 1; i < 50; ++i) {
    EXPECT_NEAR(std::hypot(points[i].x - 1, points[i].y), 1.0, 1e-6) << i;
    EXPECT_GT(points[i].y, 0) << "on the handle's side " << i;
  }
}

TEST_F(ArcFlattenerTest, CircleDescriptionForDrawing) {
  struct Row {
    float hy;
    double start, end;
  };
  // Slot 0 is the centre, slot 1 x the radius and slot 2 the start and end angles. The angle falls
  // from start to end in both rows: from pi to 0 it passes pi/2, above the chord, and from 0 round
  // to pi it passes 3 pi/2, below it. The start is therefore the second vertex when the handle is
  // below.
  const Row rows[] = {{1, 3.1415927f, 0}, {-1, 0, 3.1415927f}};
  for (const Row& row : rows) {
    const Segment arc = segmentOf(ltArc, 0, 0, 1, row.hy, 1, row.hy, 2, 0);
    points[1].y = 42;
    EXPECT_EQ(flattener.getArc(points, fmCircle, arc, 25), -3);
    EXPECT_EQ(points[0].x, 1.0);
    EXPECT_EQ(points[0].y, 0.0);
    EXPECT_EQ(points[1].x, 1.0);
    EXPECT_EQ(points[1].y, 42.0) << "slot 1 y is left alone";
    EXPECT_EQ(points[2].x, row.start);
    EXPECT_EQ(points[2].y, row.end);
  }
}

TEST_F(ArcFlattenerTest, ArcWithHandleBelowSweepsTheOtherWay) {
  const Segment arc = segmentOf(ltArc, 0, 0, 1, -1, 1, -1, 2, 0);
  ASSERT_EQ(arc.ArcDir(), -1);
  ASSERT_EQ(flattener.getArc(points, fmPoints, arc, 50), 51);
  EXPECT_NEAR(points[25].x, 1.0, 1e-6);
  EXPECT_NEAR(points[25].y, -1.0, 1e-6);
  // A bulge past a half circle: the long way round.
  const Segment big = segmentOf(ltArc, 0, 0, 1, 3, 1, 3, 2, 0);
  ASSERT_EQ(flattener.getArc(points, fmPoints, big, 50), 51);
  EXPECT_NEAR(points[25].x, 1.0, 1e-5);
  EXPECT_NEAR(points[25].y, 3.0, 1e-5);
}

TEST_F(ArcFlattenerTest, NearlyStraightArcInCircleModeGivesPoints) {
  // Height 2 is below 100 / 8 = 12.5, so the parabola is used even in circle mode. Callers must
  // look at the sign of the result, not the mode, to know what the slots hold. The stride is 4,
  // which puts point 12 at t = 0.48.
  const Segment arc = segmentOf(ltArc, 0, 0, 50, 2, 50, 2, 100, 0);
  const int n = flattener.getArc(points, fmCircle, arc, 25);
  ASSERT_EQ(n, 26);
  EXPECT_EQ(points[0].x, 0.0);
  EXPECT_EQ(points[25].x, 100.0);
  EXPECT_NEAR(points[12].y, 4 * 0.48 * 0.52 * 2, 1e-4);
}

TEST_F(ArcFlattenerTest, ArcWithoutACircleIsItsChord) {
  struct Row {
    Segment arc;
  };
  const Row rows[] = {
      {segmentOf(ltArc, 5, 5, 5, 9, 5, 9, 5, 5)},             // coincident vertices
      {segmentOf(ltArc, 5, 5, 5, 9, 5, 9, 5.00001f, 5)},      // a chord too short for a centre
  };
  for (const Row& row : rows) {
    // Both modes must fall back to the two vertices, so circle mode returns 2 here and not -3.
    for (int mode : {fmPoints, fmCircle}) {
      points.fill({-1, -1});
      EXPECT_EQ(flattener.getArc(points, mode, row.arc, 25), 2) << "mode " << mode;
      EXPECT_EQ(points[0].x, row.arc.Vx1);
      EXPECT_EQ(points[0].y, row.arc.Vy1);
      EXPECT_EQ(points[1].x, row.arc.Vx2);
      EXPECT_EQ(points[1].y, row.arc.Vy2);
      EXPECT_EQ(points[2].x, -1.0);
    }
  }
}

TEST_F(ArcFlattenerTest, ExtentsFollowTheLastPointAndAreNotCounted) {
  const Segment spline = segmentOf(ltSpline, 0, 0, 10, 40, 30, -40, 40, 10);
  const int n = flattener.getSplinePoints(points, fmWithExtents, spline, 50);
  ASSERT_EQ(n, 51);
  double leastY = 1e9, greatestY = -1e9;
  for (int i = 0; i < n; ++i) {
    leastY = std::min(leastY, points[i].y);
    greatestY = std::max(greatestY, points[i].y);
  }
  // Slot n holds the least x and y and slot n + 1 the greatest. Each coordinate is taken on its
  // own, so an extent need not be a point of the curve.
  EXPECT_EQ(points[n].x, 0.0);
  EXPECT_EQ(points[n].y, leastY);
  EXPECT_EQ(points[n + 1].x, 40.0);  // the end vertex
  EXPECT_EQ(points[n + 1].y, greatestY);

  const Segment arc = segmentOf(ltArc, 0, 0, 1, 1, 1, 1, 2, 0);
  ASSERT_EQ(flattener.getArc(points, fmWithExtents, arc, 20), 21);
  EXPECT_EQ(points[21].x, 0.0);
  EXPECT_NEAR(points[21].y, 0.0, 1e-6);
  EXPECT_EQ(points[22].x, 2.0);
  EXPECT_NEAR(points[22].y, 1.0, 1e-6);
}

TEST_F(ArcFlattenerTest, StepsOutsideTheLimitsStayInsideTheList) {
  const Segment spline = segmentOf(ltSpline, 0, 0, 10, 40, 30, -40, 40, 10);
  const Segment arc = segmentOf(ltArc, 0, 0, 1, 1, 1, 1, 2, 0);
  const Segment parabola = segmentOf(ltParabola, 0, 0, 20, 30, 20, 30, 40, 0);
  for (int mode : {fmPoints, fmWithExtents}) {
    // Zero, negative and oversized step counts must all be tolerated, and the spline must still
    // yield at least its two ends.
    for (int steps : {-5, 0, 99, 100, 101, 1000}) {
      const int curve = flattener.getSplinePoints(points, mode, spline, steps);
      const int quad = flattener.getQuadPoints(points, mode, parabola, steps);
      const int circle = flattener.getArc(points, mode, arc, steps);
      // Extents take two slots after the points, leaving room for 99 of the 101.
      const int room = mode == fmWithExtents ? kPointListSlots - 2 : kPointListSlots;
      EXPECT_LE(curve, room);
      EXPECT_LE(quad, room);
      EXPECT_LE(circle, room);
      EXPECT_GE(curve, 2);
      EXPECT_TRUE(list.guardIntact()) << "mode " << mode << " steps " << steps;
    }
  }
  // The arc is cut to 98 steps, giving 99 points. The spline can only change its whole stride: 1
  // would need 101 slots, so it goes to 2 and yields 51.
  EXPECT_EQ(flattener.getArc(points, fmWithExtents, arc, 100), 99);
  EXPECT_EQ(flattener.getSplinePoints(points, fmWithExtents, spline, 100), 51);
}

TEST_F(ArcFlattenerTest, LinePointsAreTheVertices) {
  const Segment line = segmentOf(ltLine, 3, 4, 0, 0, 0, 0, 7, 8);
  EXPECT_EQ(flattener.getLinePoints(points, fmPoints, line, 50), 2);
  EXPECT_EQ(points[1].x, 7.0);
  EXPECT_EQ(points[1].y, 8.0);
}

TEST_F(ArcFlattenerTest, LinePointsGiveTheirExtentsInModeOneAndLineTypesPointsWritesNothing) {
  const Segment line = segmentOf(ltLine, 7, 2, 0, 0, 0, 0, 3, 8);
  EXPECT_EQ(flattener.getLinePoints(points, fmWithExtents, line, 50), 2);
  // The last two pairs are the extents: least x comes from the second vertex and least y from the
  // first, giving (3, 2), and the greatest values give (7, 8).
  const double expected[4][2] = {{7, 2}, {3, 8}, {3, 2}, {7, 8}};
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(points[slot].x, expected[slot][0]) << slot;
    EXPECT_EQ(points[slot].y, expected[slot][1]) << slot;
  }

  // A copy taken after the line call, so the list holds nonzero values that a stray write or a
  // clearing would change.
  const PointList before = points;
  for (int lineType : {ltLine, ltSpline, ltArc, ltParabola}) {
    for (int mode : {fmPoints, fmWithExtents, fmCircle}) {
      EXPECT_EQ(flattener.getLineTypesPoints(points, mode, lineType, 0, 0, 5, 5, 5, 5, 10, 0, 50),
                0);
    }
  }
  for (int slot = 0; slot < kPointListSlots; ++slot) {
    EXPECT_EQ(points[slot].x, before[slot].x) << slot;
    EXPECT_EQ(points[slot].y, before[slot].y) << slot;
  }
}

TEST(ArcFlattenerAngleTest, VectorAngle) {
  struct Row {
    float x2, y2;
    float angle;
  };
  // Angles run from 0 up to, but not including, 2 pi, growing from the positive x axis towards
  // positive y. Coincident points have no direction and give 0. The function is static, so no
  // initialised flattener is needed.
  const Row rows[] = {
      {0, 1, 1.5707964f},  {0, -1, 4.712389f},   {0, 0, 0.0f},
      {-1, 0, 3.1415927f}, {1, 0, 0.0f},
      {1, -1, static_cast<float>(6.28318530717958 - 0.7853982)},
      {1, 1, 0.7853982f},  {-1, 1, static_cast<float>(3.14159265358979 - 0.7853982)},
      {-1, -1, static_cast<float>(3.14159265358979 + 0.7853982)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(arcFlattener::getVectorAngle(0, 0, row.x2, row.y2), row.angle)
        << row.x2 << "," << row.y2;
  }
}

}  // namespace
}  // namespace farnolia
