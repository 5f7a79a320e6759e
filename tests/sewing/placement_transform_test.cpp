/*
 * Checks where a small pattern lands when it is placed on a block, a line or a single point. A
 * test loads the pattern, sets the method, fill and margins, gives the marks or the tilted block
 * to thePlotObject, and calls transformPattern(), which takes no arguments and so works from that
 * global state. The result is read back from the array "b" and compared with points worked out by
 * hand. Settings, marks and "b" outlive a single case, so each case sets up its own inputs before
 * the transform. The last test follows run settings from SewParameters into thePlotObject instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machinewindow/sew_parameters.h"
#include "placement_fixture.h"
#include "sewing/placement.h"

namespace farnolia {
namespace {

struct P {
  double x, y;
};

// The number n matters as much as the position: a mark at (10, 10) numbered 3 puts the pattern to
// its lower left under Block Corner, and the same mark numbered 1 to its upper right.
struct Mark {
  int n;
  double x, y;
};

struct TransformCase {
  const char* what;
  const char* method;
  const char* fill;
  std::vector<Mark> marks;
  // Taken off both sides of the block: a margin of 1 leaves 8 of 10 in, so Fit scales the 4 in
  // pattern by 2, from x = 1 to 9. A negative margin of -1 gives 12 in and a scale of 3. A margin
  // of 6 leaves nothing, and the pattern is then expected at its own size, centred.
  double marginWidth, marginHeight;
  std::vector<P> expected;  // the chain of points of "b"; empty: "b" left as it was
};

class PlacementTransformTest : public PlacementTest {
 protected:
  // These are globals, so a value left here would carry over into the next test. The base class
  // tears down last.
  void TearDown() override {
    SewParameters = SewSettings{};
    machineOutputExtents = {};
    placementPoint = 0;
    cornerOffset = {};
    PlacementTest::TearDown();
  }

  static void place(const TransformCase& c) {
    SewParameters.placementMethod = c.method;
    SewParameters.fillMethod = c.fill;
    SewParameters.patternMarginWidth = static_cast<float>(c.marginWidth);
    SewParameters.patternMarginHeight = static_cast<float>(c.marginHeight);
    thePlotObject.pointsInit(c.method, c.fill);
    for (const Mark& m : c.marks) {
      // Follows the mark being added, so after the loop it holds the last mark's number, 3 for a
      // block given by marks 1 and 3.
      placementPoint = static_cast<std::int16_t>(m.n);
      thePlotObject.addPoint(c.method, m.n, m.x, m.y);
    }
    transformPattern();
  }

  // "b" as the chain of its points.
  static std::vector<P> chainOfB() {
    const plotArray& b = *thePlotObject.findArray("b");
    std::vector<P> chain;
    for (int i = 1; i <= b.count; ++i) {
      // Entries count from 1 and each is a segment, so the first also gives its start point: n
      // segments make n + 1 points, and an empty array makes none. The starts of later segments
      // are not looked at.
      if (i == 1) chain.push_back({b.entry(i).x1(), b.entry(i).y1()});
      chain.push_back({b.entry(i).x2(), b.entry(i).y2()});
    }
    return chain;
  }
};

// Fit keeps the pattern's proportions on a Block: 10 x 10 allows 2.5 across and 5 up, the smaller
// wins, and the 10 x 5 result is centred from y = 2.5 to 7.5. Stretch scales each direction by
// itself and fills 0 to 10 both ways. On Two Points 8 in apart, Stretch doubles only the length
// (peak at y = 12), Scale the height too (peak at y = 14).
TEST_F(PlacementTransformTest, RulesByMethodAndFill) {
  // Pattern "a": (0, 0) -> (2, 2) -> (4, 0); extents 4 x 2 about (2, 1); a lone pattern's
  // output area is the 4 in square with offsets (2, 2).
  const std::vector<TransformCase> cases = {
      {"one point center", "One Point", "Center", {{2, 10, 10}}, 0, 0, {{8, 9}, {10, 11}, {12, 9}}},
      {"one point start", "One Point", "Start Point", {{2, 10, 10}}, 0, 0,
       {{10, 10}, {12, 12}, {14, 10}}},
      {"one point end", "One Point", "End Point", {{2, 10, 10}}, 0, 0, {{6, 10}, {8, 12}, {10, 10}}},
      {"block corner 3", "One Point", "Block Corner", {{3, 10, 10}}, 0, 0,
       {{6, 7}, {8, 9}, {10, 7}}},
      {"block corner 1", "One Point", "Block Corner", {{1, 10, 10}}, 0, 0,
       {{10, 11}, {12, 13}, {14, 11}}},
      {"two points start", "Two Points", "Start Point", {{1, 10, 10}, {2, 10, 20}}, 0, 0,
       {{10, 10}, {8, 12}, {10, 14}}},
      {"two points end", "Two Points", "End Point", {{1, 10, 10}, {2, 10, 20}}, 0, 0,
       {{10, 16}, {8, 18}, {10, 20}}},
      {"two points center", "Two Points", "Center", {{1, 10, 10}, {2, 10, 20}}, 0, 0,
       {{10, 13}, {8, 15}, {10, 17}}},
      {"two points stretch", "Two Points", "Stretch", {{1, 10, 10}, {2, 18, 10}}, 0, 0,
       {{10, 10}, {14, 12}, {18, 10}}},
      {"two points scale", "Two Points", "Scale", {{1, 10, 10}, {2, 18, 10}}, 0, 0,
       {{10, 10}, {14, 14}, {18, 10}}},
      {"block center", "Block", "Center", {{1, 0, 0}, {3, 10, 10}}, 0, 0, {{3, 4}, {5, 6}, {7, 4}}},
      {"block fit", "Block", "Fit", {{1, 0, 0}, {3, 10, 10}}, 0, 0,
       {{0, 2.5}, {5, 7.5}, {10, 2.5}}},
      {"block fit margins", "Block", "Fit", {{1, 0, 0}, {3, 10, 10}}, 1, 1, {{1, 3}, {5, 7}, {9, 3}}},
      {"block fit large margin", "Block", "Fit", {{1, 0, 0}, {3, 10, 10}}, 6, 6,
       {{3, 4}, {5, 6}, {7, 4}}},
      {"block fit negative margin", "Block", "Fit", {{1, 0, 0}, {3, 10, 10}}, -1, -1,
       {{-1, 2}, {5, 8}, {11, 2}}},
      {"block stretch", "Block", "Stretch", {{1, 0, 0}, {3, 10, 10}}, 0, 0,
       {{0, 0}, {5, 10}, {10, 0}}},
      {"block stretch margins", "Block", "Stretch", {{1, 0, 0}, {3, 10, 10}}, 1, 1,
       {{1, 1}, {5, 9}, {9, 1}}},
      {"block corner on a block", "Block", "Block Corner", {{1, 0, 0}, {3, 10, 10}}, 0, 0,
       {{3, 4}, {5, 6}, {7, 4}}},
      {"tilted fit", "Tilted Block", "Fit", {{4, 10, 10}, {3, 10, 18}, {1, 14, 10}}, 0, 0,
       {{14, 10}, {10, 14}, {14, 18}}},
      {"four points center", "Four Points", "Center", {{1, 10, 10}, {2, 20, 12}, {3, 20, 20}, {4, 10, 20}},
       0, 0, {{13, 15}, {15, 17}, {17, 15}}},
      {"four points fit", "Four Points", "Fit", {{1, 0, 0}, {2, 10, 0}, {3, 10, 10}, {4, 0, 10}}, 0, 0,
       {{0, 0}, {5, 10}, {10, 0}}},
      {"four points stretch", "Four Points", "Stretch",
       {{1, 10, 10}, {2, 18, 10}, {3, 18, 14}, {4, 10, 14}}, 0, 0, {{10, 10}, {14, 14}, {18, 10}}},
      {"two points fit", "Two Points", "Fit", {{1, 10, 10}, {2, 18, 10}}, 0, 0, {}},
      {"wrong case", "one point", "Center", {{2, 10, 10}}, 0, 0, {}},
      {"multi border only", "Multi-Point", "Border Only", {{2, 1, 1}, {2, 5, 1}}, 0, 0, {}},
  };
  loadPattern({{0, 0, 2, 2}, {2, 2, 4, 0}});
  // Offsets 2, 2 and size 4, 4: with corner 3 at (10, 10) the square's centre falls at (8, 8), and
  // the pattern about it spans 6 to 10 by 7 to 9.
  machineOutputExtents = {2, 2, 4, 4};
  for (const TransformCase& c : cases) {
    thePlotObject.findArray("b")->count = 1;
    // A recognisable segment put back before each case, since "b" would otherwise still hold the
    // previous case's result and an untouched "b" could not be told from a placed one.
    thePlotObject.findArray("b")->entry(1).setSegment(-7, -7, -8, -8, 0);
    place(c);
    const std::vector<P> chain = chainOfB();
    // Combinations that place nothing, among them a method name in the wrong case: one segment,
    // hence two points, must remain.
    if (c.expected.empty()) {
      ASSERT_EQ(chain.size(), 2u) << c.what;
      EXPECT_EQ(chain[0].x, -7) << c.what << ": b left alone";
      continue;
    }
    // Has to stop the test on a mismatch, as the loop below indexes the expected points by the
    // chain's length.
    ASSERT_EQ(chain.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      EXPECT_NEAR(chain[k].x, c.expected[k].x, 0.002) << c.what << " point " << k;
      EXPECT_NEAR(chain[k].y, c.expected[k].y, 0.002) << c.what << " point " << k;
    }
    EXPECT_GT(thePlotObject.findArray("stitches")->count, 0) << c.what;
  }
}

// Start Point moves the pattern without turning it, so it runs away from mark 2. Stretch turns it
// by 180 degrees to run from mark 1 to mark 2, which puts its peak below the line, at y = 8 rather
// than 12.
TEST_F(PlacementTransformTest, TwoPointsWithAReversedPattern) {
  // Pattern (4, 0) -> (2, 2) -> (0, 0): runs towards smaller x.
  const std::vector<TransformCase> cases = {
      {"start keeps it upright", "Two Points", "Start Point", {{1, 0, 0}, {2, 10, 0}}, 0, 0,
       {{0, 0}, {-2, 2}, {-4, 0}}},
      {"stretch spans the marks", "Two Points", "Stretch", {{1, 10, 10}, {2, 18, 10}}, 0, 0,
       {{10, 10}, {14, 8}, {18, 10}}},
  };
  loadPattern({{4, 0, 2, 2}, {2, 2, 0, 0}});
  for (const TransformCase& c : cases) {
    place(c);
    const std::vector<P> chain = chainOfB();
    ASSERT_EQ(chain.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      EXPECT_NEAR(chain[k].x, c.expected[k].x, 0.002) << c.what << " point " << k;
      EXPECT_NEAR(chain[k].y, c.expected[k].y, 0.002) << c.what << " point " << k;
    }
  }
}

// Fit and Stretch into a Tilted Block (turned by 30 degrees about (10, 10)) that narrows to
// nothing: the pattern shrinks with the block down to a point or a line across it, a block of
// no width or height included, margins or none. Measured in the block's own frame, the
// pattern's half extents across and along.
TEST_F(PlacementTransformTest, APatternShrinksWithItsBlockDownToABlockOfNoSize) {
  struct Narrowing {
    const char* what;
    const char* fill;
    double width, height, marginWidth;
    // For Fit at 0.05 in wide the scale is 0.05 / 4 = 0.0125, so the 2 in height becomes 0.025 and
    // its half 0.0125. Stretch keeps the full 6 in height, half of it 3, however narrow the block.
    double halfAcross, halfAlong;
  };
  const Narrowing cases[] = {
      {"fit, no width", "Fit", 0, 6, 0, 0, 0},
      {"fit, 1e-9 wide", "Fit", 1e-9, 6, 0, 5e-10, 2.5e-10},
      {"fit, 4e-8 wide", "Fit", 4e-8, 6, 0, 2e-8, 1e-8},
      {"fit, 0.05 in wide", "Fit", 0.05, 6, 0, 0.025, 0.0125},
      {"fit, no width, a margin", "Fit", 0, 6, 0.125, 0, 0},
      {"fit, 0.05 in wide, a larger margin", "Fit", 0.05, 6, 0.125, 0.025, 0.0125},
      {"fit, no height", "Fit", 6, 0, 0, 0, 0},
      {"stretch, no width", "Stretch", 0, 6, 0, 0, 3},
      {"stretch, 4e-8 wide", "Stretch", 4e-8, 6, 0, 2e-8, 3},
      {"stretch, 0.05 in wide", "Stretch", 0.05, 6, 0, 0.025, 3},
  };
  loadPattern({{0, 0, 2, 2}, {2, 2, 4, 0}});  // 4 x 2 in
  for (const Narrowing& c : cases) {
    SCOPED_TRACE(c.what);
    SewParameters.placementMethod = "Tilted Block";
    SewParameters.fillMethod = c.fill;
    SewParameters.patternMarginWidth = static_cast<float>(c.marginWidth);
    SewParameters.patternMarginHeight = 0;
    thePlotObject.pointsInit("Tilted Block", c.fill);
    // Set directly after pointsInit, with no marks added, so that the transform gets the width and
    // height just as the table has them, zero included.
    thePlotObject.tiltCenter = {10, 10};
    thePlotObject.tiltAngle = 30;
    thePlotObject.tiltWidth = c.width;
    thePlotObject.tiltHeight = c.height;
    transformPattern();
    const double turn = 30 * 3.14159265358979 / 180;
    double across = 0, along = 0;
    // Each point's offset from the block's centre is projected on the block's two axes, turned by
    // 30 degrees. As the pattern is centred there, the largest absolute value on an axis is its
    // half extent.
    for (const P& at : chainOfB()) {
      const double dx = at.x - 10, dy = at.y - 10;
      across = std::max(across, std::fabs(dx * std::cos(turn) + dy * std::sin(turn)));
      along = std::max(along, std::fabs(-dx * std::sin(turn) + dy * std::cos(turn)));
    }
    // "b" holds thousandths of an inch.
    EXPECT_NEAR(across, c.halfAcross, 0.001);
    // At this tolerance the 1e-9 and 4e-8 widths count as zero, while the 0.0125 and 0.025 of the
    // wider rows are still told apart.
    EXPECT_NEAR(along, c.halfAlong, 0.001);
  }
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(PlacementTransformTest, RunSettingsReachTheStitchPath) {
  // 0.5 and -1.25 are exact in a float, so the plot object's values can be compared for equality
  // below.
  SewParameters.ditchMargin = 0.5f;
  SewParameters.setPatternMargin(-1.25f);
  SewParameters.PreserveAngle = 120;
  SewParameters.setStitchesPerInch(12);
  copySewParametersToPlot();
  EXPECT_EQ(thePlotObject.ditchMargin, 0.5);
  EXPECT_EQ(thePlotObject.patternMargin, -1.25);
  EXPECT_EQ(thePlotObject.PreserveAngle, 120);
  EXPECT_EQ(thePlotObject.stitchesPerInch(), 12);
  // Below the lowest density: 3 stitches per inch arrives as 8, where 12 above passed unchanged.
  // The copy is made again because the change is in SewParameters.
  SewParameters.setStitchesPerInch(3);
  copySewParametersToPlot();
  EXPECT_EQ(thePlotObject.stitchesPerInch(), 8);
}

}  // namespace
}  // namespace farnolia
