/*
 * Checks the operations on selected segments (grow, move, stretch, flip, rotate and copy), the box
 * measured around them, and the fitting of a whole pattern to the view. Tests set a pattern, mark
 * whole segments or single vertices as selected, run an operation and read the segments back. The
 * transforms work about the centre of the measured box, so effectBox and the selection flags
 * decide the result. transformState is shared as well, and the fixture resets it before each test.
 */
#include "patterneditor/tools/selection_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "documents/stacker.h"
#include "pattern/pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class SelectionTransformTest : public PatternEditFixture {
 protected:
  SelectionTransformTest() { resetTransformState(); }
  static void selectAll() {
    for (std::int32_t i = 0; i < segmentCount(); ++i) patternSegment(i).selectSeg();
  }
  // The stack pointer equals the number of snapshots only when counting starts from an emptied
  // stack, so the tests that use this call stackInit first.
  static std::int32_t snapshotsTaken() { return patternUndoStack.stackPointer(); }
};

TEST_F(SelectionTransformTest, PanelStepsActOnTheSelectionAboutTheBoxCentre) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> codes;
    PlainLine expected;  // of the selected line (0, 0)-(100, 0), step 10
  };
  // The box centre is at x = 50. Growing multiplies distances from it by 1.1, so the half length
  // 50 becomes 55 and then 60.5, which gives -10.5 and 110.5; shrinking by 0.9 leaves 45. A
  // negative code moves the other way, and positive y is down.
  const Case cases[] = {
      {"two grows compound", {tcGrow, tcGrow}, {-10.5, 0, 110.5, 0}},
      {"shrink", {tcShrink}, {5, 0, 95, 0}},
      {"move left and down", {-tcMoveX, tcMoveY}, {-10, 10, 90, 10}},
      {"stretch x", {tcStretchX}, {-5, 0, 105, 0}},
      {"stretch y leaves a flat line", {tcStretchY}, {0, 0, 100, 0}},
      {"flip horizontal", {tcFlipX}, {100, 0, 0, 0}},
      {"flip horizontal twice restores", {tcFlipX, tcFlipX}, {0, 0, 100, 0}},
      {"an unknown code applies the neutral step", {9}, {0, 0, 100, 0}},
  };
  for (const Case& c : cases) {
    setPattern({lineSegment(0, 0, 100, 0)});
    selectAll();
    patternUndoStack.stackInit(100);
    for (std::int32_t code : c.codes) transformSelection(code);
    EXPECT_TRUE(nearlyEqual(plainLineOf(patternSegment(0)), c.expected, 1e-4))
        << c.name << ": " << plainLineOf(patternSegment(0));
    // The unknown code is counted too: it changes nothing but still takes a snapshot.
    EXPECT_EQ(snapshotsTaken(), static_cast<std::int32_t>(c.codes.size())) << c.name;
    EXPECT_EQ(transformState.scaleX, 1.0f) << "the state is neutral again";
  }
}

TEST_F(SelectionTransformTest, RotationUsesTheOldDegreeFactorInSinglePrecision) {
  setPattern({lineSegment(0, 0, 100, 0)});
  selectAll();
  editorState.lblScootValue[0] = "90";
  transformSelection(tcRotate);

  // 90 * 0.0174533 is 1.570797, just past the quarter turn at 1.5707963, so the cosine is about
  // -6.7e-7 and the start lands near 50.00003. That is several float steps from 50, enough to tell
  // this factor from an exact one.
  const float cosine = static_cast<float>(std::cos(90 * 0.0174533));
  const Segment& s = patternSegment(0);
  EXPECT_FLOAT_EQ(s.Vx1, static_cast<float>(static_cast<double>(cosine) * -50 + 50));
  EXPECT_NE(s.Vx1, 50.0f) << "a hair more than a quarter turn";
  EXPECT_FLOAT_EQ(s.Vy1, -50.0f) << "clockwise on screen: the start goes up";
  EXPECT_FLOAT_EQ(s.Vy2, 50.0f);
}

TEST_F(SelectionTransformTest, TheMeasureCountsHalfSelectedSegmentsAndCurveBulges) {
  Segment spline;
  spline.makeSeg(ltSpline, 0, 0, 30, 60, 70, 60, 100, 0, kPatternColour);
  setPattern({lineSegment(-500, -500, -400, -500), spline, lineSegment(150, 20, 300, 20)});
  patternSegment(1).selectSeg();
  patternSegment(2).SelV2 = nsSelected;

  measureSelection();

  EXPECT_EQ(effectBox.firstSelected, 1);
  EXPECT_EQ(effectBox.lastSelected, 2);
  EXPECT_FLOAT_EQ(effectBox.minX, -10);
  EXPECT_FLOAT_EQ(effectBox.maxX, 310);
  EXPECT_FLOAT_EQ(effectBox.minY, -10);
  // At the middle of the curve y is 3/8 * 60 + 3/8 * 60 = 45, and the margin of 10 makes 55.
  EXPECT_FLOAT_EQ(effectBox.maxY, 55) << "the curve's bulge (45), not its handles (60)";
  EXPECT_FLOAT_EQ(effectBox.centreX, 150);
  EXPECT_EQ(plainLineOf(effectBox.sides[1]), (PlainLine{310, -10, 310, 55}));
  EXPECT_EQ(plainLineOf(effectBox.sides[3]), (PlainLine{-10, 55, -10, -10}));

  transformSelection(tcGrow);
  EXPECT_EQ(plainLineOf(patternSegment(2)), (PlainLine{150, 20, 300, 20}))
      << "one selected vertex widens the box but does not move";
  EXPECT_FLOAT_EQ(patternSegment(1).Vx1, 150 - 1.1f * 150);

  for (std::int32_t i = 0; i < 3; ++i) patternSegment(i).UnSelectSeg();
  measureSelection();
  // From -1 up to -2 a loop over the selected range runs zero times. The width of 20 below is just
  // the margin of 10 on either side of one point.
  EXPECT_EQ(effectBox.firstSelected, -1);
  EXPECT_EQ(effectBox.lastSelected, -2);
  EXPECT_FLOAT_EQ(effectBox.width, 20) << "nothing selected: a box around segment 0's start";
  EXPECT_FLOAT_EQ(effectBox.centreX, -500);
}

TEST_F(SelectionTransformTest, PopupFlipsTurnOnlyTheSelectionAndTakeASnapshot) {
  // The selected lines at 0 and 100 put the flip axis at y = 50, right on the middle line. A
  // vertical flip would leave that line in place even if it were included, so it takes the
  // horizontal flip to show that it is left out.
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(0, 50, 10, 50), lineSegment(0, 100, 10, 100)});
  patternSegment(0).selectSeg();
  patternSegment(2).selectSeg();
  patternUndoStack.stackInit(100);

  flipSelectionVertical();

  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 100, 10, 100}, {0, 50, 10, 50}, {0, 0, 10, 0}}));
  flipSelectionHorizontal();
  EXPECT_EQ(plainLineOf(patternSegment(0)), (PlainLine{10, 100, 0, 100}));
  EXPECT_EQ(plainLineOf(patternSegment(1)), (PlainLine{0, 50, 10, 50}));
  EXPECT_EQ(snapshotsTaken(), 2);
}

TEST_F(SelectionTransformTest, CopyRefusesOnlyWhenTheCopiesWouldPassTheLimit) {
  struct Case {
    std::int32_t count;
    bool refused;
  };
  // Five segments are copied in each case. On 49994 they make 49999 and go through; on 49995 they
  // would make exactly 50000, which is already refused.
  const Case cases[] = {{5, false}, {30000, false}, {49994, false}, {49995, true}};
  editorState.PatPic = nullptr;
  for (const Case& c : cases) {
    std::vector<Segment> many(static_cast<std::size_t>(c.count), lineSegment(0, 0, 5, 5));
    setPattern(many);
    for (std::int32_t i = 0; i < 5; ++i) patternSegment(i * (c.count / 5)).selectSeg();
    if (c.refused) {
      dialogs().expectMessage("Pattern Size Limit", msgbox::kOk,
                              "This operation cannot be performed, it will make the pattern size "
                              "over the limit of 50000 segments.");
    }
    copySelection(segmentCount());
    EXPECT_EQ(segmentCount(), c.refused ? c.count : c.count + 5) << c.count;
    // Segment 0 is selected in each case: a copy passes the selection on to the new segments,
    // while a refusal leaves it where it was.
    EXPECT_EQ(patternSegment(0).SegSelected(), c.refused) << c.count;
  }
}

TEST_F(SelectionTransformTest, CopiesFollowTheLastSegmentOffsetAndSelected) {
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(10, 0, 20, 0), lineSegment(20, 0, 30, 0)});
  patternSegment(0).selectSeg();
  patternSegment(2).selectSeg();
  patternSegment(2).setColor(0x0000FF);

  copySelection(segmentCount());

  ASSERT_EQ(segmentCount(), 5);
  // The copies are shifted by 50 to the right and 50 up, and keep the order of their originals.
  EXPECT_EQ(plainLineOf(patternSegment(3)), (PlainLine{50, -50, 60, -50}));
  EXPECT_EQ(plainLineOf(patternSegment(4)), (PlainLine{70, -50, 80, -50}));
  EXPECT_EQ(patternSegment(4).getColor(0), 0x0000FF);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(patternSegment(i).SegSelected(), i >= 3) << i;
}

TEST_F(SelectionTransformTest, FitPatternToViewCentresAndScalesTheLargerSide) {
  struct Case {
    const char* name;
    std::vector<PlainLine> pattern;
    std::vector<PlainLine> expected;
  };
  // The larger side is scaled to 1440 and the centre moves to the origin. For 2000 x 500 the
  // factor is 1440 / 2000 = 0.72, giving 1440 x 360, or 720 and 180 to each side. A height of 2880
  // gives 0.5, so the width of 100 becomes 50. The zero width of the vertical line does no harm,
  // as the height sets the factor.
  const Case cases[] = {
      {"2000 x 500 scales by 0.72", {{0, 0, 2000, 500}}, {{-720, -180, 720, 180}}},
      {"a vertical line scales by 1440 / height", {{0, 0, 0, 500}}, {{0, -720, 0, 720}}},
      {"taller than wide", {{100, 0, 200, 0}, {200, 0, 100, 2880}}, {{-25, -720, 25, -720}, {25, -720, -25, 720}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Segment> segments;
    for (const PlainLine& l : c.pattern) segments.push_back(lineSegment(l.x1, l.y1, l.x2, l.y2));
    setPattern(segments);
    fitPatternToView();
    const std::vector<PlainLine> result = patternLines();
    ASSERT_EQ(result.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < result.size(); ++i) {
      EXPECT_TRUE(nearlyEqual(result[i], c.expected[i], 1e-3)) << c.name << ": " << result[i];
    }
  }
}

TEST_F(SelectionTransformTest, MeasureExtentsOfARangeWithoutMargin) {
  setPattern({lineSegment(0, 0, 10, 10), lineSegment(40, -20, 60, 30), lineSegment(100, 100, 90, 90)});
  patternSegment(1).selectSeg();
  measureExtents(0, 2, 0);
  EXPECT_FLOAT_EQ(effectBox.minX, 0) << "the range starts at segment 0's start";
  EXPECT_FLOAT_EQ(effectBox.maxX, 60);
  EXPECT_FLOAT_EQ(effectBox.minY, -20);
  EXPECT_FLOAT_EQ(effectBox.extentsCentreY, 5);
  // This is the pair measureSelection leaves when nothing is selected; the box then collapses to
  // zero.
  measureExtents(-1, -2, 0);
  EXPECT_FLOAT_EQ(effectBox.width, 0);
  EXPECT_FLOAT_EQ(effectBox.maxY, 0);
}

}  // namespace
}  // namespace farnolia
