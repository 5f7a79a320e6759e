/*
 * Checks how marked placement points become stored points, placement parameters, drawn shapes and
 * a distorted pattern. The tests work through the one global plot object: a pattern is loaded,
 * pointsInit sets the defaults for a method, addPoint or closeMultiPoints changes them, and the
 * result is read back. Because that object outlives each case, pointsInit has to run before the
 * marks of the next one. Tables hold the cases, and each failure message carries the case's name
 * or method. The last test calls two static helpers that need no such state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "placement_fixture.h"
#include "platform/picture.h"

namespace farnolia {
namespace {

using Pt = plotObject::PlacePoint;

// One step of a case, replayed in list order. With n at 0 the x and y are not used.
struct Mark {
  int n;  // 0 closes a Multi-Point outline
  double x, y;
};

// A case lists the marks made after pointsInit and the points they must leave. The count is
// checked apart from the list, which may be longer: One Point has a count of 1, yet its place is
// found in point 2 while point 1 stays at (0, 0).
struct PointsCase {
  const char* what;
  const char* method;
  const char* fill;
  std::vector<Mark> marks;
  std::vector<Pt> expected;  // points 1..n
  int count;
};

// Stored points are numbered from 1 and the expected list from 0, hence the k + 1. An empty list
// checks no point, which leaves such a case to its count alone.
void expectPoints(const std::vector<Pt>& expected, const char* what) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR(thePlotObject.markedPoints[k + 1].x, expected[k].x, 1e-9) << what << " point " << k + 1;
    EXPECT_NEAR(thePlotObject.markedPoints[k + 1].y, expected[k].y, 1e-9) << what << " point " << k + 1;
  }
}

TEST_F(PlacementTest, DefaultsAndCornerRulesOfEachMethod) {
  // Coinciding points are pushed 0.05 apart. In "block corners kept apart" the box runs from (0,
  // 0) to (4, 3); marking point 1 at (2, 3) gives point 2 its y and point 4 its x, so 1 meets 4
  // and 2 meets 3, and points 1 and 3 move out to (1.95, 2.95) and (4.05, 3.05). Multi-Point takes
  // only marks numbered 2, and moves a repeat by x alone. Closing needs three points to append
  // point 1 again.
  const std::vector<PointsCase> cases = {
      {"one point block corner", "One Point", "Block Corner", {}, {{0, 0}, {0, 0}}, 1},
      {"one point center", "One Point", "Center", {}, {{0, 0}, {2, 1.5}}, 1},
      {"one point at the origin", "One Point", "Center", {{1, 0, 0}}, {{0, 0}, {0.05, -0.05}}, 1},
      {"one point any number", "One Point", "Start Point", {{4, 6, 7}}, {{0, 0}, {6, 7}}, 1},
      {"two points start", "Two Points", "Start Point", {}, {{0, 0}, {4, 0}}, 2},
      {"two points end", "Two Points", "End Point", {}, {{0, 3}, {-4, 3}}, 2},
      {"two points center", "Two Points", "Center", {}, {{0, 1.5}, {4, 1.5}}, 2},
      {"two points fit", "Two Points", "Fit", {}, {{0, 0}, {0, 0}}, 2},
      {"block neighbours", "Block", "Center", {{1, 1, 1}, {3, 10, 9}},
       {{1, 1}, {10, 1}, {10, 9}, {1, 9}}, 4},
      {"block corners kept apart", "Block", "Fit", {{1, 2, 3}},
       {{1.95, 2.95}, {4, 3}, {4.05, 3.05}, {2, 3}}, 4},
      {"four points on point 1", "Four Points", "Center", {{2, 0, 0}},
       {{0, 0}, {0.05, -0.05}, {4, 3}, {0, 3}}, 4},
      {"unknown method", "Block ", "Center", {{1, 5, 5}}, {{0, 0}, {0, 0}}, 0},
      {"multi other numbers", "Multi-Point", "Center", {{1, 1, 1}, {3, 2, 2}, {4, 3, 3}}, {}, 0},
      {"multi duplicate", "Multi-Point", "Center", {{2, 1, 1}, {2, 1, 1}},
       {{1, 1}, {1.05, 1}}, 2},
      {"multi close of two", "Multi-Point", "Center", {{2, 1, 1}, {2, 5, 1}, {0, 0, 0}},
       {{1, 1}, {5, 1}}, 2},
      {"multi close of three", "Multi-Point", "Center", {{2, 0, 0}, {2, 6, 0}, {2, 6, 3}, {0, 0, 0}},
       {{0, 0}, {6, 0}, {6, 3}, {0, 0}}, 4},
      {"multi close on point 1", "Multi-Point", "Center",
       {{2, 1, 1}, {2, 6, 0}, {2, 6, 3}, {2, 1, 1}, {0, 0, 0}},
       {{1, 1}, {6, 0}, {6, 3}, {1, 1}, {1.05, 1}}, 5},
  };
  loadBox();
  for (const PointsCase& c : cases) {
    // Cleared so that a count or closed outline left by the case before cannot pass for this one's
    // result, which matters most where the method is unknown and 0 is expected.
    thePlotObject.markedPointCount = 0;
    thePlotObject.multiFlag = 0;
    thePlotObject.pointsInit(c.method, c.fill);
    for (const Mark& m : c.marks) {
      if (m.n == 0) thePlotObject.closeMultiPoints();
      else thePlotObject.addPoint(c.method, m.n, m.x, m.y);
    }
    EXPECT_EQ(thePlotObject.markedPointCount, c.count) << c.what;
    expectPoints(c.expected, c.what);
  }
}

// Angles are in degrees, turning from +x towards +y. For Two Points the width is the extent in x,
// not the length of the line: a line along y has width 0.
struct ParmsCase {
  const char* what;
  const char* method;
  std::vector<Mark> marks;
  double centreX, centreY, angle, height, width;
};

TEST_F(PlacementTest, PlacementParametersOfEachMethod) {
  // Two marks on (5, 5) become (5, 5) and (5.05, 4.95), hence centre (5.025, 4.975), angle 315 and
  // width 0.05. The closed outline's centre (4, 1) is that of its three corners; counting the
  // repeated closing point as well would give (3, 0.75).
  const std::vector<ParmsCase> cases = {
      {"two points along +y", "Two Points", {{1, 1, 1}, {2, 1, 3}}, 1, 2, 90, 1, 0},
      {"two points along -y", "Two Points", {{1, 1, 1}, {2, 1, -1}}, 1, 0, 270, 1, 0},
      {"two points on one spot", "Two Points", {{1, 5, 5}, {2, 5, 5}}, 5.025, 4.975, 315, 1, 0.05},
      {"block default", "Block", {}, 2, 1.5, 0, 3, 4},
      {"four points default", "Four Points", {}, 2, 1.5, 0, 3, 4},
      {"tilted upright", "Tilted Block", {{4, 10, 10}, {3, 14, 10}, {1, 10, 8}}, 12, 9, 0, 2, 4},
      {"tilted turned", "Tilted Block", {{4, 10, 10}, {3, 10, 14}, {2, 12, 10}}, 11, 12, 90, 2, 4},
      {"tilted point on base", "Tilted Block", {{4, 10, 10}, {3, 14, 10}, {1, 12, 10}}, 12, 10, 0,
       0, 4},
      {"multi none", "Multi-Point", {}, 0, 0, 0, 1, 1},
      {"multi closed", "Multi-Point", {{2, 0, 0}, {2, 6, 0}, {2, 6, 3}, {0, 0, 0}}, 4, 1, 0, 1, 1},
  };
  loadBox();
  for (const ParmsCase& c : cases) {
    thePlotObject.multiFlag = 0;
    thePlotObject.pointsInit(c.method, "Center");
    for (const Mark& m : c.marks) {
      if (m.n == 0) thePlotObject.closeMultiPoints();
      else thePlotObject.addPoint(c.method, m.n, m.x, m.y);
    }
    // No case expects -9, so a checked output that is never written fails.
    double fx = -9, fy = -9, lx = -9, ly = -9, cx = -9, cy = -9, angle = -9, h = -9, w = -9;
    thePlotObject.getPointsParms(c.method, fx, fy, lx, ly, cx, cy, angle, h, w);
    EXPECT_NEAR(cx, c.centreX, 1e-4) << c.what;
    EXPECT_NEAR(cy, c.centreY, 1e-4) << c.what;
    EXPECT_NEAR(angle, c.angle, 1e-3) << c.what;
    EXPECT_NEAR(h, c.height, 1e-4) << c.what;
    EXPECT_NEAR(w, c.width, 1e-4) << c.what;
  }
  // Method names are matched by case. Only the first output is watched here; the others share one
  // dummy.
  double untouched = -9, dummy = 0;
  thePlotObject.getPointsParms("two points", untouched, dummy, dummy, dummy, dummy, dummy, dummy,
                               dummy, dummy);
  EXPECT_EQ(untouched, -9) << "wrong-case method writes nothing";
}

TEST_F(PlacementTest, TiltedBlockCornersAndMultiPointGrowth) {
  loadBox();
  thePlotObject.pointsInit("Tilted Block", "Center");
  thePlotObject.addPoint("Tilted Block", 4, 10, 10);
  thePlotObject.addPoint("Tilted Block", 3, 14, 10);
  thePlotObject.addPoint("Tilted Block", 2, 11, 8);  // point 2 also moves point 1
  EXPECT_EQ(thePlotObject.markedPoints[1].x, 11);
  // The base runs from point 4 at (10, 10) to point 3 at (14, 10). Of the mark at (11, 8) only its
  // distance of 2 from that base shapes the block, so the corner lies at x 10, not 11. These
  // corners are numbered from 0.
  const std::vector<Pt> corners = {{10, 8}, {14, 8}, {14, 10}, {10, 10}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(thePlotObject.tiltedCorners[k].x, corners[k].x, 1e-5) << k;
    EXPECT_NEAR(thePlotObject.tiltedCorners[k].y, corners[k].y, 1e-5) << k;
  }

  thePlotObject.pointsInit("Multi-Point", "Center");
  // Each point differs from the one before, so none is pushed aside and the values can be compared
  // exactly. Early points must survive the growth of the array.
  for (int k = 1; k <= 1001; ++k) thePlotObject.addPoint("Multi-Point", 2, k, 2.0 * k);
  EXPECT_EQ(thePlotObject.markedPointCapacity, 1100);
  EXPECT_EQ(thePlotObject.markedPointCount, 1001);
  EXPECT_EQ(thePlotObject.markedPoints[1].y, 2);
  EXPECT_EQ(thePlotObject.markedPoints[1000].x, 1000);
  EXPECT_EQ(thePlotObject.markedPoints[1001].y, 2002);
}

TEST_F(PlacementTest, DrawingThePointsOfEachMethod) {
  Picture picture(400, 300);
  picture.Scale(0, 0, 40, 30);
  thePlotObject.setDestObj(picture);
  loadBox();
  const struct {
    const char* method;
    const char* op;
    int count;
  } cases[] = {{"One Point", "Circle", 1},  {"Two Points", "Line", 1}, {"Block", "Box", 1},
               {"Tilted Block", "Line", 4}, {"Four Points", "Line", 4}, {"Multi-Point", "Line", 0}};
  for (const auto& c : cases) {
    thePlotObject.pointsInit(c.method, "Center");
    // Recording starts after pointsInit and is emptied, so that the count covers drawPoints alone.
    picture.startRecording();
    picture.clearRecording();
    thePlotObject.drawPoints(c.method);
    EXPECT_EQ(picture.countCalls(c.op), c.count) << c.method;
    // Multi-Point starts with no points and draws no line, which leaves no last call to look at.
    if (c.count > 0) {
      EXPECT_EQ(picture.lastCall(c.op)->color, 65280) << c.method;
    }
  }
}

// ---- Distortion ---------------------------------------------------------------------------

void expectLine(int i, const TestLine& expected, const char* what) {
  // The distorted pattern lands in array "b", whose entries are numbered from 1.
  const singleSegment& s = thePlotObject.findArray("b")->entry(i);
  EXPECT_NEAR(s.x1(), expected.x1, 0.0011) << what << " line " << i;
  EXPECT_NEAR(s.y1(), expected.y1, 0.0011) << what << " line " << i;
  EXPECT_NEAR(s.x2(), expected.x2, 0.0011) << what << " line " << i;
  EXPECT_NEAR(s.y2(), expected.y2, 0.0011) << what << " line " << i;
}

struct DistortionCase {
  const char* what;
  std::vector<TestLine> pattern;
  std::vector<Pt> quad;  // empty: the default box
  double margin;
  std::vector<TestLine> expected;  // empty: refused, "b" left empty
};

TEST_F(PlacementTest, DistortionIntoTheMarkedQuadrilateral) {
  const std::vector<TestLine> box = {{0, 0, 4, 0}, {4, 0, 4, 3}, {2, 1, 1, 2}};
  // The margin shrinks the mapped box on every side. With 0.5, the 4 x 3 box maps by x' = 0.5 +
  // 3x/4 and y' = 0.5 + 2y/3, taking (1, 2) to (1.25, 1.8333).
  const std::vector<DistortionCase> cases = {
      {"default box", box, {}, 0, box},
      {"default box with margin", box, {}, 0.5,
       {{0.5, 0.5, 3.5, 0.5}, {3.5, 0.5, 3.5, 2.5}, {2, 1.1667, 1.25, 1.8333}}},
      // A parallelogram: the map is affine, x' = 10 + 2x + y, y' = 5 + y.
      {"parallelogram", box, {{10, 5}, {18, 5}, {21, 8}, {13, 8}}, 0,
       {{10, 5, 18, 5}, {18, 5, 21, 8}, {15, 6, 14, 7}}},
      // Edge 1-2 vertical: T is point 1 for every point.
      {"vertical top edge", {{0, 0, 4, 3}}, {{0, 0}, {0, 4}, {4, 4}, {0, 3}}, 0,
       {{0, 0, 0, 0}}},
      {"zero width pattern", {{1, 0, 1, 3}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0,
       {{10, 10, 10, 20}}},
      {"negative margin enlarges", box, {}, -1,
       {{-1, -1, 5, -1}, {5, -1, 5, 4}, {2, 0.6667, 0.5, 2.3333}}},
      // A margin of half the mapped size or more would fold the pattern over: refused.
      {"margin over half the width", box, {}, 2.5, {}},
      {"margin of half the height", box, {}, 1.5, {}},
      {"zero width pattern ignores the margin across", {{1, 0, 1, 3}},
       {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 4, {{10, 14, 10, 16}}},
  };
  for (const DistortionCase& c : cases) {
    loadPattern(c.pattern);
    thePlotObject.pointsInit("Four Points", "Stretch");
    // Written straight into the points, past addPoint, so that its corner rules cannot alter the
    // quadrilateral. An empty quad keeps the corners set by pointsInit.
    for (std::size_t k = 0; k < c.quad.size(); ++k) thePlotObject.markedPoints[k + 1] = c.quad[k];
    thePlotObject.patternMargin = c.margin;
    EXPECT_EQ(thePlotObject.doDistortion(), !c.expected.empty()) << c.what;
    // Stops the test on a wrong count, since the loop below reads that many entries.
    ASSERT_EQ(thePlotObject.findArray("b")->count, static_cast<int>(c.expected.size())) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      expectLine(static_cast<int>(i) + 1, c.expected[i], c.what);
      EXPECT_EQ(thePlotObject.findArray("b")->entry(static_cast<int>(i) + 1).kolor(), 7);
    }
  }
}

TEST_F(PlacementTest, IntersectionAndInterpolationGuards) {
  double x = 7, y = 8;
  // Parallel lines have no crossing, and x and y must keep their earlier values.
  plotObject::intersectLines(0, 0, 1, 0, 0, 1, 1, 1, x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  plotObject::intersectLines(0, 0, 2, 2, 0, 2, 2, 0, x, y);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  // The input range 3 to 3 has no width to divide by, so the first output value, 9, comes back.
  EXPECT_EQ(plotObject::interpolateLinear(5, 3, 3, 9, 1), 9);
  EXPECT_DOUBLE_EQ(plotObject::interpolateLinear(2, 0, 4, 10, 20), 15);
}

}  // namespace
}  // namespace farnolia
