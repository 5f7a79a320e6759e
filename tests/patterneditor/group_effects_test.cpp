/*
 * These tests work a group effect the way the mouse does. Choosing an effect by its name measures
 * a box around the selected segments, press, drag and release reshape or move that box, and
 * applying maps the selected segments from the measured box to the changed one. The order matters:
 * segments have to be selected before the effect is chosen, or the box does not take them into
 * account. Expected positions are worked out from the box by hand or by small formulas, and the
 * pressed part of the box is checked through its hit code.
 */
#include "patterneditor/tools/group_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor_mouse.h"
#include "pattern/pattern_edit_fixture.h"
#include "patterneditor/tools/selection_transforms.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class GroupEffectTest : public PatternEditFixture {
 protected:
  // Starts each test from a reset transform state, since the box and the drag state are shared by
  // the calls that follow.
  GroupEffectTest() {
    resetTransformState();
    editorState.mnuShowVertices = false;
  }
  void selectAll() {
    for (std::int32_t i = 0; i < segmentCount(); ++i) patternSegment(i).selectSeg();
  }
  // The handlers take no arguments, so the mouse state and position must be set before each call;
  // drag and release work the same way.
  void press(std::int32_t x, std::int32_t y) {
    mouseAt(msDown, x, y);
    groupEffectMouseDown();
  }
  void drag(std::int32_t x, std::int32_t y) {
    mouseAt(msMove, x, y);
    groupEffectMouseMove();
  }
  void release(std::int32_t x, std::int32_t y) {
    mouseAt(msUp, x, y);
    groupEffectMouseUp();
  }
};

// A line, a spline and an arc; their box is (0, 0)-(200, 100).
std::vector<Segment> mixedSelection() {
  // The line sets the box on its own: it spans (10, 10) to (190, 90), and the box stands 10
  // outside that on every side. All points of the spline and the arc lie within the line's span.
  Segment spline;
  spline.makeSeg(ltSpline, 40, 60, 60, 20, 120, 90, 150, 40, kPatternColour);
  Segment arc;
  arc.makeSeg(ltArc, 100, 80, 130, 85, 130, 85, 160, 80, kPatternColour);
  return {lineSegment(10, 10, 190, 90), spline, arc};
}

TEST_F(GroupEffectTest, AnUntouchedBoxMapsEveryPointOntoItself) {
  const struct {
    const char* kind;
    std::int32_t code;
  } kinds[] = {{"Scale", geScale}, {"Distortion Lines", geDistortionLines},
               {"Distortion Splines", geDistortionSplines}};
  for (const auto& [kind, code] : kinds) {
    setPattern(mixedSelection());
    selectAll();
    const std::vector<Segment> before(mixedSelection());
    chooseGroupEffect(kind);
    applyGroupEffect();
    for (std::int32_t i = 0; i < 3; ++i) {
      const Segment& s = patternSegment(i);
      const Segment& b = before[static_cast<std::size_t>(i)];
      // The inner control points are compared as well as the ends, because a curve could keep its
      // ends and still change shape.
      const float got[] = {s.Vx1, s.Vy1, s.Hx1, s.Hy1, s.Hx2, s.Hy2, s.Vx2, s.Vy2};
      const float want[] = {b.Vx1, b.Vy1, b.Hx1, b.Hy1, b.Hx2, b.Hy2, b.Vx2, b.Vy2};
      for (int c = 0; c < 8; ++c) EXPECT_NEAR(got[c], want[c], 2e-4) << kind << " " << i << "/" << c;
      EXPECT_EQ(s.linetype, b.linetype);
    }
    // Applying does not end the effect; its kind stays set until something else ends it.
    EXPECT_EQ(GroupEffectKind, code);
  }
}

TEST_F(GroupEffectTest, HitCodesNameTheCornersHandlesAndInside) {
  setPattern({lineSegment(10, 10, 290, 140)});  // box (0, 0)-(300, 150)
  selectAll();
  chooseGroupEffect("Distortion Splines");
  struct Case {
    std::int32_t x, y, code;
  };
  // Handles sit at the thirds of each side and are numbered clockwise, so the bottom counts from
  // the right (200, then 100) and the left from below (100, then 50). A unit off a handle, as at
  // (200, 1), still hits it. A point on the edge between handles counts as inside, while one unit
  // beyond, at (150, 151), is outside.
  const Case cases[] = {
      {0, 0, bhTopLeft},        {300, 0, bhTopRight},     {300, 150, bhBottomRight},
      {0, 150, bhBottomLeft},   {100, 0, bhTopHandle1},   {200, 1, bhTopHandle2},
      {300, 50, bhRightHandle1}, {299, 100, bhRightHandle2}, {200, 150, bhBottomHandle1},
      {100, 150, bhBottomHandle2}, {0, 100, bhLeftHandle1}, {0, 50, bhLeftHandle2},
      {150, 75, bhInside},      {150, 0, bhInside},       {-20, 75, bhOutside},
      {150, 151, bhOutside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hitTestEffectBox(c.x, c.y), c.code) << c.x << ", " << c.y;
  }
}

TEST_F(GroupEffectTest, DistortionLinesCornerDragShiftsXByTheLocalShare) {
  setPattern({lineSegment(10, 10, 190, 90), lineSegment(10, 90, 100, 50)});  // box (0,0)-(200,100)
  selectAll();
  const std::vector<PlainLine> before = patternLines();
  chooseGroupEffect("Distortion Lines");
  press(0, 0);
  EXPECT_EQ(editorState.boxHitCode, bhTopLeft);
  // The corner follows the mouse, so the final shift is 40 and not 25 + 40.
  drag(25, 0);
  drag(40, 0);
  release(40, 0);
  applyGroupEffect();

  auto expectedX = [](double x, double y) {
    const double u = x / 200;
    const double r = std::nearbyint(y);  // y * 100 / 100: the row is y itself here
    // The shift fades to nothing towards the right side and the bottom. For the point (10, 10) it
    // is 40 x 0.95 x 0.9 = 34.2, which gives x = 44.2.
    return x + 40 * (1 - u) * (1 - r / 100);
  };
  const std::vector<PlainLine> after = patternLines();
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(after[i].x1, expectedX(before[i].x1, before[i].y1), 1e-3) << i;
    EXPECT_NEAR(after[i].x2, expectedX(before[i].x2, before[i].y2), 1e-3) << i;
    EXPECT_FLOAT_EQ(after[i].y1, before[i].y1) << "no y moves";
    EXPECT_FLOAT_EQ(after[i].y2, before[i].y2);
  }
  EXPECT_EQ(GroupEffectKind, geDistortionLines);
}

TEST_F(GroupEffectTest, TableIndexesRoundHalvesToEvenAndClampOutsideTheBox) {
  // Box (-10, -10)-(1990, 10): x = 0 sits at column 0.5, x = 20 at column 1.5.
  setPattern({lineSegment(0, 0, 1980, 0), lineSegment(20, 0, 1000, 0)});
  selectAll();
  chooseGroupEffect("Distortion Lines");
  press(1990, -10);
  EXPECT_EQ(editorState.boxHitCode, bhTopRight);
  drag(1990, 90);  // the top-right corner 100 down: the top edge's y at column c is -10 + c
  release(1990, 90);
  Segment outside = lineSegment(-500, 40, 3000, -40);
  outside.selectSeg();
  appendSegment(outside);  // selected after measuring: its table places fall outside the box
  applyGroupEffect();

  // For y = 0 the mapping is 10 x (10 - top) / 20 + top with top = -10 + c, which comes to c / 2.
  // The two lines together pin the rounding: halves rounded up would put the first in column 1 at
  // y = 0.5, and truncation would do the same to the second.
  EXPECT_FLOAT_EQ(patternSegment(0).Vy1, 0) << "column 0.5 -> 0: y' = c / 2";
  EXPECT_FLOAT_EQ(patternSegment(1).Vy1, 1) << "column 1.5 -> 2";
  const Segment& mapped = patternSegment(2);
  EXPECT_FLOAT_EQ(mapped.Vx1, -500) << "no x change where the left side did not move";
  EXPECT_FLOAT_EQ(mapped.Vy1, 50 * 0.0f + 40 * 1.0f) << "column clamped to 0";
  // At column 100 the top edge has been pulled below the bottom one, so the height is negative:
  // -30 x -80 / 20 + 90 = 210.
  EXPECT_FLOAT_EQ(mapped.Vy2, (-40 + 10) * (10 - 90) / 20.0f + 90) << "column clamped to 100";
}

TEST_F(GroupEffectTest, ScaleCornerDragKeepsTheProportionsAboutTheCentre) {
  setPattern({lineSegment(10, 10, 190, 90)});  // box (0, 0)-(200, 100), centre (100, 50)
  selectAll();
  chooseGroupEffect("Scale");
  picture.clearRecording();
  press(200, 100);
  EXPECT_EQ(editorState.boxHitCode, bhBottomRight);
  drag(300, 150);
  drag(301, 151);  // sizes the box from the previous point (300, 150)
  release(301, 151);

  const Segment& top = effectBox.sides[0];
  const Segment& right = effectBox.sides[1];
  const double width = top.Vx2 - top.Vx1;
  const double height = right.Vy2 - right.Vy1;
  EXPECT_NEAR(width / height, 2.0, 0.05) << "up to the whole-degree diagonal";
  // The point (300, 150) is sqrt(50000), about 223.6, from the centre at an angle of 26.57
  // degrees, which is rounded to 27. The width is therefore about 398.5 instead of 400, and the
  // ratio above needs its tolerance of 0.05.
  EXPECT_NEAR(width, 2 * std::sqrt(200.0 * 200 + 100 * 100) * std::cos(27 * 0.0174533), 1e-3);
  EXPECT_FLOAT_EQ((top.Vx1 + top.Vx2) / 2, 100);
  EXPECT_FLOAT_EQ((right.Vy1 + right.Vy2) / 2, 50);
  EXPECT_GT(picture.countCalls("Line"), 0);

  applyGroupEffect();
  const Segment& s = patternSegment(0);
  EXPECT_NEAR(s.Vx1, 100 + (10 - 100) * width / 200, 1e-3);
  EXPECT_NEAR(s.Vy2, 50 + (90 - 50) * height / 100, 1e-3);
}

TEST_F(GroupEffectTest, ScaleInsideDragMovesTheBoxAndPressingOutsideEnds) {
  setPattern({lineSegment(10, 10, 190, 90)});
  selectAll();
  chooseGroupEffect("Scale");
  press(100, 50);
  EXPECT_EQ(editorState.boxHitCode, bhInside);
  drag(130, 40);
  release(130, 40);
  EXPECT_FLOAT_EQ(effectBox.hitMinX, 30);
  EXPECT_FLOAT_EQ(effectBox.hitMaxY, 90);
  picture.clearRecording();

  press(130, 40);
  drag(150, 40);  // moves from the previous point
  release(150, 40);
  applyGroupEffect();
  // The two drags add up: 30 + 20 to the right and 10 up, so (10, 10) lands on (60, 0). The size
  // stays the same.
  EXPECT_EQ(plainLineOf(patternSegment(0)), (PlainLine{60, 0, 240, 80}));

  press(-200, -200);
  release(-200, -200);
  EXPECT_EQ(GroupEffectKind, geNone) << "a press outside the box ends the effect";
  EXPECT_FALSE(groupEffectDragging());
}

TEST_F(GroupEffectTest, SplineHandleBendsTheTopAndLeavesTheBottomEdge) {
  setPattern({lineSegment(10, 10, 190, 10), lineSegment(10, 90, 190, 90)});  // box (0,0)-(200,100)
  selectAll();
  chooseGroupEffect("Distortion Splines");
  const float handleX = effectBox.sides[0].Hx1;
  // The mouse works in whole units, so the handle's x is truncated; the hit test has to accept
  // that near miss.
  press(static_cast<std::int32_t>(handleX), 0);
  EXPECT_EQ(editorState.boxHitCode, bhTopHandle1);
  drag(static_cast<std::int32_t>(handleX) + 50, -60);  // sideways is ignored
  release(static_cast<std::int32_t>(handleX) + 50, -60);
  EXPECT_FLOAT_EQ(effectBox.sides[0].Hx1, handleX);

  picture.clearRecording();
  previewGroupEffect();
  EXPECT_EQ(picture.countCalls("Line"), 2) << "the two selected lines in the preview colour";
  EXPECT_EQ(drawnLines(previewColor).size(), 2u);

  applyGroupEffect();
  // The top edge at column c is the cubic with its first control 60 up; the bottom edge stays.
  auto topAt = [](double c) { return -60 * 3 * (c / 100) * (1 - c / 100) * (1 - c / 100); };
  // Columns are hundredths of the width of 200, hence x / 2. The bottom edge stays at 100, so a
  // point keeps its share of the height between the moved top and 100.
  auto mappedY = [&](double x, double y) {
    const double top = topAt(std::nearbyint(x / 2));
    return y * (100 - top) / 100 + top;
  };
  EXPECT_NEAR(patternSegment(0).Vy1, mappedY(10, 10), 1e-3);
  EXPECT_NEAR(patternSegment(0).Vy2, mappedY(190, 10), 1e-3);
  EXPECT_NEAR(patternSegment(1).Vy1, mappedY(10, 90), 1e-3);
  // At column 5 the top edge is at -60 x 3 x 0.05 x 0.9025 = -8.12. That takes y = 10 to about
  // 2.69 and y = 90 to about 89.19.
  EXPECT_LT(patternSegment(0).Vy1, 3) << "the top line rises most";
  EXPECT_GT(patternSegment(1).Vy1, 89) << "the bottom line follows little";
}

}  // namespace
}  // namespace farnolia
