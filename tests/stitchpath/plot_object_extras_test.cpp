/*
 * Tests the less central calls of the plot object, among them the float export, the delay, the
 * transform into a border and the border scale, and then the geometry of a single Stitch. The plot
 * object tests prepare the named arrays or the flat lines first and read the same storage back
 * after the call. Values such as -1 are put in beforehand, so that a cell the call must leave
 * alone can be told from one it wrote. The Stitch tests need no fixture, since SetV gives a stitch
 * all its state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "stitch_path_fixture.h"
#include "stitchpath/stitch.h"

namespace farnolia {
namespace {

class PlotObjectExtrasTest : public StitchPathTest {
 protected:
  // Puts the lines into "border1" as its entries 1 .. n.
  static void setBorder(const std::vector<Line>& lines) {
    // A border has no fixed size: it is resized before its entries are written, and count is set
    // apart from the size because resizing alone does not say how many entries are in use.
    plotArray& border = array("border1");
    border.resize(static_cast<std::int32_t>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      border.entry(static_cast<std::int32_t>(i) + 1).setSegment(l.x1, l.y1, l.x2, l.y2, l.colour);
    }
    border.count = static_cast<std::int32_t>(lines.size());
  }
};

TEST_F(PlotObjectExtrasTest, FloatExportWritesRoundedMotorCountsOnly) {
  setStitches({{1, 2, 1.5, 2, 7}, {5, 7, 1, 1, 7}});
  // Row 3 lies after the two stitches, and the colour and length cells lie beside the written
  // ones; all must still read -1 after both exports.
  for (std::int32_t row = 1; row <= 3; ++row) flatLines(row) = {-1, -1, -1, -1, -1, -1};
  std::int32_t count = 0;
  thePlotObject.exportForSewFloat(flatLines, count, 1142.857f, -1142.857f);
  EXPECT_EQ(count, 2);
  const FlatLine first{1143, -2286, 1714, -2286, -1, -1};
  EXPECT_EQ(flatLines(1).x1, first.x1);
  EXPECT_EQ(flatLines(1).y1, first.y1);
  EXPECT_EQ(flatLines(1).x2, first.x2);
  EXPECT_EQ(flatLines(1).y2, first.y2);
  EXPECT_EQ(flatLines(1).colour, -1) << "no colour";
  EXPECT_EQ(flatLines(1).length, -1) << "no length";
  thePlotObject.exportForSewFloat(flatLines, count, 0.5f, 0.5f);
  EXPECT_EQ(flatLines(2).x1, 2) << "2.5 goes to the even 2";
  EXPECT_EQ(flatLines(2).y1, 4) << "3.5 goes to the even 4";
  EXPECT_EQ(flatLines(3).x1, -1) << "rows after n untouched";

  // The call empties the optional it is given, so the 5 must be gone and not merely changed to 0.
  std::optional<std::int32_t> exported = 5;
  thePlotObject.exportForExport(exported);
  EXPECT_FALSE(exported.has_value());
}

// The names are matched by exact case, so "stitches" leaves the delay at 0. The order of the rows
// matters: nothing is cleared between them, and "other" is tried with the 2 of "Stitches" already
// in place.
TEST_F(PlotObjectExtrasTest, OnlyStitchesSetsTheDelay) {
  stitches().count = 9000;
  const struct {
    const char* name;
    std::int32_t delay;
  } rows[] = {{"stitches", 0}, {"A", 0}, {"B", 0}, {"Stitches", 2}, {"other", 2}};
  for (const auto& row : rows) {
    thePlotObject.setDelay(row.name);
    EXPECT_EQ(thePlotObject.delay(), row.delay) << row.name;
  }
  thePlotObject.clearDelay();
  EXPECT_EQ(thePlotObject.delay(), 0);
}

TEST_F(PlotObjectExtrasTest, TransformIntoFillsABorderArrayOrChangesNothing) {
  setBorder({{0, 0, 1, 0, 3}, {1, 0, 1, 2, 4}});
  plotArray& target = array("border2");
  thePlotObject.resetTransform();
  thePlotObject.SetTranslateMatrix(1, 2);
  ASSERT_TRUE(thePlotObject.transformInto(array("border1"), target, 2));
  EXPECT_EQ(target.count, 2);
  EXPECT_EQ(target.lastIndex(), 2);
  // Entry 2 runs from (1, 0) to (1, 2); moved by (1, 2) it runs from (2, 2) to (2, 4) and keeps
  // its colour, 4.
  EXPECT_EQ(target.entry(2).x1(), 2);
  EXPECT_EQ(target.entry(2).y2(), 4);
  EXPECT_EQ(target.entry(2).kolor(), 4);

  EXPECT_FALSE(thePlotObject.transformInto(array("border1"), array("b"), 2)) << "fixed target";
  EXPECT_FALSE(thePlotObject.transformInto(array("border1"), target, 3)) << "source too short";
  // This scale is added to the translation still in force, and it comes last because coordinates
  // near 1e9 make the transform unusable for the checks above.
  thePlotObject.SetScaleMatrix(1e9, 1e9);
  EXPECT_FALSE(thePlotObject.transformInto(array("border1"), target, 2)) << "cannot be stored";
  EXPECT_EQ(target.count, 2);
  EXPECT_EQ(target.entry(2).x1(), 2);
}

// A margin of 0.1 at 1000 counts gives L / (L + 2e) = 1000 / 1200, and a margin of -0.1 gives
// (1000 + 200) / 1000. Two stitches are too few, so the scale stays 1. A straight join or a line
// of length 0 before the corner is passed over, and L stays 1000 even where two lines lead up to
// the corner.
TEST_F(PlotObjectExtrasTest, BorderScaleAtTheFirstCorner) {
  const std::vector<Line> square = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}};
  const std::vector<Line> straightFirst = {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 2, 1}};
  const std::vector<Line> zeroFirst = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}};
  const std::vector<Line> twoStitches = {{0, 0, 1, 0}, {1, 0, 1, 1}};
  // A right-angle corner with a margin of 100 counts: e = 100, L = 1000 thousandths.
  const struct {
    const std::vector<Line>* border;
    double margin;
    double scale;
  } rows[] = {
      {&square, 0, 1},
      {&twoStitches, 0.1, 1},
      {&square, 0.1, 1000.0 / 1200},
      {&square, -0.1, 1200.0 / 1000},
      {&straightFirst, 0.1, 1000.0 / 1200},
      {&zeroFirst, 0.1, 1000.0 / 1200},
  };
  for (const auto& row : rows) {
    setBorder(*row.border);
    thePlotObject.ditchMargin = row.margin;
    EXPECT_NEAR(thePlotObject.getBorderScale(1000), row.scale, 1e-9)
        << row.border->size() << " stitches, margin " << row.margin;
  }
}

// The angle comes from the slope, so a slanted stitch gives the same angle in both directions,
// while an upright one keeps its sign. A stitch of length 0 has angle 0. The point asked for lies
// 3 and 4 off the end, hence the distance 5.
TEST(StitchTest, LengthAngleAndDistanceToTheEnd) {
  const struct {
    float x1, y1, x2, y2;
    float length, angle;
  } rows[] = {
      {0, 0, 3, 4, 5, std::atan(4.0f / 3)}, {3, 4, 0, 0, 5, std::atan(4.0f / 3)},
      {1, 1, 1, 3, 2, 1.5707964f},          {1, 3, 1, 1, 2, -1.5707964f},
      {2, 2, 2, 2, 0, 0},
  };
  for (const auto& row : rows) {
    Stitch stitch;
    stitch.SetV(row.x1, row.y1, row.x2, row.y2);
    EXPECT_FLOAT_EQ(stitch.LENGTH, row.length);
    EXPECT_FLOAT_EQ(stitch.Angle, row.angle);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    stitch.GetV(x1, y1, x2, y2);
    EXPECT_EQ(x2, row.x2);
    EXPECT_FLOAT_EQ(stitch.DistToEnd(row.x2 + 3, row.y2 + 4), 5);
  }
}

TEST(StitchTest, CircleIntersectionPrefersThePointOnTheStitch) {
  Stitch stitch;
  stitch.SetV(0, 0, 10, 0);
  // The line through the stitch meets the circle at two points, and one within 0 to 10 wins. With
  // the centre at (5, 3) and radius 5 half the chord is 4, so the points are x = 1 and x = 9, and
  // the further one is taken.
  const struct {
    float centreX, centreY, radius;
    bool meets;
    float x, y;
  } rows[] = {
      {0, 0, 4, true, 4, 0},      // -4 lies before the stitch
      {12, 0, 5, true, 7, 0},     // 17 lies beyond it
      {5, 0, 2, true, 7, 0},      // both on it: the one further along
      {20, 0, 5, true, 25, 0},    // neither on it: the one further along
      {5, 3, 5, true, 9, 0},
      {5, 10, 1, false, -1, -1},  // the line misses the circle
  };
  for (const auto& row : rows) {
    float x = -1, y = -1;
    EXPECT_EQ(stitch.FindCircleIntersection(row.centreX, row.centreY, row.radius, x, y),
              row.meets);
    EXPECT_FLOAT_EQ(x, row.x) << row.centreX << "," << row.centreY;
    EXPECT_FLOAT_EQ(y, row.y);
  }
  // The point lies inside the circle, but a stitch of length 0 gives no direction to search along:
  // the call reports no meeting and leaves x as it was.
  Stitch point;
  point.SetV(1, 1, 1, 1);
  float x = -1, y = -1;
  EXPECT_FALSE(point.FindCircleIntersection(0, 0, 5, x, y));
  EXPECT_EQ(x, -1);
}

}  // namespace
}  // namespace farnolia
