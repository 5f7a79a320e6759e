/*
 * Covers two operations on many mirrors at once: laying out a grid of vertical mirrors beside the
 * pattern, and scaling or turning the selected mirrors about the middle of their own box. The grid
 * takes its counts from numbers and its spacings from label texts in the editor state;
 * makeMatrix(0) uses the spacings as they stand, while makeMatrix(1) first sets them from the
 * pattern's size.
 */
#include "patterneditor/tools/matrix_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "documents/stacker.h"
#include "pattern/pattern_edit_fixture.h"
#include "patterneditor/tools/selection_transforms.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class MatrixToolTest : public PatternEditFixture {
 protected:
  static std::vector<PlainLine> mirrorLines() {
    std::vector<PlainLine> lines;
    for (std::int32_t k = 0; k < mirrorCount; ++k) lines.push_back(plainLineOf(mirrorSegments(k)));
    return lines;
  }
};

TEST_F(MatrixToolTest, AGridOfVerticalMirrorsFromThePatternsCorner) {
  setPattern({lineSegment(0, 0, 200, 400)});
  addMirrorLine(-30, -30, 40, 40, ltDoubleMirror);  // drawn by hand: replaced too
  // Slot 3 lies beyond the one mirror in the list, and the fourth grid mirror reuses it, so a mark
  // left there would show up in the new grid.
  mirrorSegments(3).selectSeg();
  editorState.scrColumns = 3;
  editorState.scrRows = 2;
  editorState.lblColumnSpacing = "200";
  editorState.lblRowSpacing = "300";
  patternUndoStack.stackInit(100);

  makeMatrix(0);

  // The grid is filled row by row: mirror 4 is column 1 of row 1 and starts at (200, 300). Each
  // mirror is as long as the pattern is high, 400, whatever the row spacing, so rows 300 apart
  // overlap by 100.
  EXPECT_EQ(mirrorLines(), (std::vector<PlainLine>{{0, 0, 0, 400},
                                                   {200, 0, 200, 400},
                                                   {400, 0, 400, 400},
                                                   {0, 300, 0, 700},
                                                   {200, 300, 200, 700},
                                                   {400, 300, 400, 700}}));
  for (std::int32_t k = 0; k < mirrorCount; ++k) {
    EXPECT_EQ(mirrorSegments(k).linetype, ltSingleMirror);
    EXPECT_FALSE(mirrorSegments(k).SelV1 || mirrorSegments(k).SelV2) << "new mirrors start unselected";
  }
  EXPECT_EQ(mirrorHighMark, 5);
  EXPECT_EQ(patternUndoStack.stackPointer(), 1);
  EXPECT_EQ(editorState.lblColumnSpacing, "200") << "0 keeps the spacings";
}

TEST_F(MatrixToolTest, OpeningTheToolTakesThePatternsSizeAsSpacing) {
  struct Case {
    std::vector<Segment> pattern;
    const char* columnSpacing;
    const char* rowSpacing;
    PlainLine firstMirror;
  };
  const Case cases[] = {
      {{}, "100", "100", {0, 0, 0, 100}},  // empty, in a fresh store: from (0, 0)
      {{lineSegment(-50, 20, 200, 200)}, "250", "180", {-50, 20, -50, 200}},
      {{lineSegment(10, 5, 60, 5)}, "50", "100", {10, 5, 10, 105}},  // no height: 100
  };
  for (const Case& c : cases) {
    setPattern(c.pattern);
    makeMatrix(1);
    EXPECT_EQ(editorState.lblColumnSpacing, c.columnSpacing);
    EXPECT_EQ(editorState.lblRowSpacing, c.rowSpacing);
    ASSERT_EQ(mirrorCount, 1);
    EXPECT_EQ(plainLineOf(mirrorSegments(0)), c.firstMirror);
  }
}

TEST_F(MatrixToolTest, MirrorTransformsTurnAndScaleTheSelectedMirrorsAboutTheirBox) {
  struct Case {
    const char* name;
    std::int32_t code;
    const char* step;
    PlainLine expected;  // of the selected mirror (20000, 0)-(20100, 0)
  };
  // 90 x 0.0174533 is not exactly a right angle, so a tiny cosine remains; hair is what it leaves
  // of the half length of 50.
  const float cosine = static_cast<float>(std::cos(90 * 0.0174533));
  const double hair = static_cast<double>(cosine) * 50;
  // The step is a percentage of the size: 10 makes the length of 100 into 110 or 90, split evenly
  // about the middle at 20050. The neutral code changes nothing but still takes one undo step.
  const Case cases[] = {
      {"grow", tcGrow, "10", {19995, 0, 20105, 0}},
      {"shrink", tcShrink, "10", {20005, 0, 20095, 0}},
      {"rotate clockwise on screen", -tcRotate, "90", {20050 - hair, 50, 20050 + hair, -50}},
      {"neutral", 3, "10", {20000, 0, 20100, 0}},
  };
  for (const Case& c : cases) {
    mirrorCount = 0;
    addMirrorLine(20000, 0, 20100, 0, ltSingleMirror);
    addMirrorLine(0, 0, 50, 50, ltSingleMirror);
    mirrorSegments(0).selectSeg();
    editorState.lblScootValue[1] = c.step;
    patternUndoStack.stackInit(100);

    transformSelectedMirrors(c.code);

    // Floats near 20000 lie about 0.00195 apart, so the tolerance of 2e-3 allows one step of
    // rounding.
    EXPECT_TRUE(nearlyEqual(plainLineOf(mirrorSegments(0)), c.expected, 2e-3))
        << c.name << ": " << plainLineOf(mirrorSegments(0));
    EXPECT_EQ(plainLineOf(mirrorSegments(1)), (PlainLine{0, 0, 50, 50})) << c.name;
    EXPECT_EQ(patternUndoStack.stackPointer(), 1) << c.name;
  }
  EXPECT_FLOAT_EQ(effectBox.centreX, 20050) << "the box is measured from the selected mirror";

  // The last case was the neutral one, so the mirror still lies where it was added, and a grow
  // that wrongly ran would show.
  mirrorSegments(0).UnSelectSeg();
  transformSelectedMirrors(tcGrow);
  EXPECT_EQ(effectBox.firstSelected, -1);
  EXPECT_EQ(plainLineOf(mirrorSegments(0)), (PlainLine{20000, 0, 20100, 0}));
}

}  // namespace
}  // namespace farnolia
