/*
 * Checks the edits made to a pattern through its selected nodes: inserting, deleting, dragging,
 * hit testing, box and group selection, changing the line type and clearing in stages. A test lays
 * out segments, sets node states or mouse points directly in the shared stores and editorState,
 * calls one edit function and reads the stores back. No window or mouse events take part, so the
 * state an event handler would leave behind has to be set by hand before the call.
 */
#include "pattern/node_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/stacker.h"
#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Any non-zero state of the two vertices or two handles counts, on every segment in use, so the
// edits below are held to clearing handles as well as vertices.
bool anythingSelected() {
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    const Segment& s = patternSegment(i);
    if (s.SelV1 != 0 || s.SelV2 != 0 || s.SelH1 != 0 || s.SelH2 != 0) return true;
  }
  return false;
}

// One join between segments 0 and 1: the two flags choose which side of it is selected, and
// expected lists the whole pattern after the insert.
struct InsertCase {
  std::string name;
  std::vector<PlainLine> pattern;
  bool selectEndOfFirst;
  bool selectStartOfSecond;
  std::vector<PlainLine> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the bytes of the struct.
void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.name; }

// In the first case both lines are 100 long and keep 80 % measured from their far ends: the first
// now stops at (80, 0), the second starts at (100, 20), and the new segment spans those two
// points. With a gap already there, nothing is shortened and the new segment runs from 100 to 110.
const InsertCase kInsertCases[] = {
    {"joined node: both sides shortened to 80 % and bridged",
     {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}}, true, true,
     {{0, 0, 80, 0}, {80, 0, 100, 20}, {100, 20, 100, 100}, {100, 100, 0, 100}}},
    {"existing gap: bridged as it is",
     {{0, 0, 100, 0}, {110, 0, 200, 0}}, true, true,
     {{0, 0, 100, 0}, {100, 0, 110, 0}, {110, 0, 200, 0}}},
    {"only one side of the join selected: nothing inserted",
     {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}}, true, false,
     {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}}},
};

class InsertSegmentTest : public PatternEditFixture,
                          public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertSegmentTest, BridgesSelectedJoins) {
  const InsertCase& c = GetParam();
  std::vector<Segment> segments;
  for (const PlainLine& l : c.pattern) segments.push_back(lineSegment(l.x1, l.y1, l.x2, l.y2));
  setPattern(segments);
  patternSegment(0).SelV2 = c.selectEndOfFirst ? nsSelected : nsNone;
  patternSegment(1).SelV1 = c.selectStartOfSecond ? nsSelected : nsNone;
  // These two menu flags set the draw type to spline, while the neighbours are lines, so the type
  // of the new segment shows that it is not copied from them.
  editorState.mnuSegments = false;
  editorState.mnuSplines = true;

  insertSegment();

  const std::vector<PlainLine> result = patternLines();
  // The size is asserted first because the loop indexes both vectors by the length of one.
  ASSERT_EQ(result.size(), c.expected.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    EXPECT_TRUE(nearlyEqual(result[i], c.expected[i], 1e-4)) << i << ": " << result[i];
  }
  EXPECT_FALSE(anythingSelected());
  if (c.expected.size() > c.pattern.size()) {
    // The new segment lies between the two it joins, so it takes index 1 and the old second
    // segment moves up to 2.
    const Segment& bridge = patternSegment(1);
    EXPECT_EQ(bridge.linetype, ltSpline) << "the new segment takes the draw type";
    EXPECT_EQ(bridge.getColor(0), ltvoLINECOLOR);
  }
}

// Cases are named by index since GoogleTest allows only letters, digits and underscores in test
// names, and the case names hold spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Joins, InsertSegmentTest, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PatternEditFixture, InsertBridgesSeveralSeparateJoinsInOneCall) {
  setPattern(pathThrough({{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}));
  patternSegment(0).SelV2 = nsSelected;
  patternSegment(1).SelV1 = nsSelected;
  patternSegment(2).SelV2 = nsSelected;
  patternSegment(3).SelV1 = nsSelected;
  insertSegment();
  EXPECT_EQ(segmentCount(), 6);
  // The first insert shifts the later segments up by one, so the second bridge lands at index 4.
  // Its join at x = 300 is cut back by 20 % of 100 on both sides, giving 280 to 320.
  EXPECT_TRUE(nearlyEqual(plainLineOf(patternSegment(4)), {280, 0, 320, 0}, 1e-4));
}

TEST_F(PatternEditFixture, DeleteRemovesOnlyFullySelectedSegments) {
  setPattern(pathThrough({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}));
  patternSegment(0).SelV2 = nsSelected;  // A: one node
  patternSegment(1).selectSeg();         // B: both nodes
  patternSegment(2).SelV1 = nsSelected;  // C: one node
  patternSegment(3).SelV1 = nsSelectedGrabbed;
  patternSegment(3).SelV2 = nsSelected;  // D: grabbed counts as not selected

  deleteSelectedNodes();

  // Only B goes. A, C and D keep their coordinates, so the path is left with a gap from 10 to 20,
  // and the survivors lose their selection.
  EXPECT_EQ(patternLines(),
            (std::vector<PlainLine>{{0, 0, 10, 0}, {20, 0, 30, 0}, {30, 0, 40, 0}}));
  EXPECT_FALSE(anythingSelected());
}

TEST_F(PatternEditFixture, DeleteOnAnEmptyPatternDoesNotEvenRedraw) {
  deleteSelectedNodes();
  EXPECT_TRUE(picture.recordedCalls().empty());
  EXPECT_EQ(currentBuffer, 0);
}

TEST_F(PatternEditFixture, TheLaterSegmentWinsAHitAndTheMouseMovesOntoIt) {
  setPattern({lineSegment(0, 0, 100.5f, 0), lineSegment(100.5f, 0, 200, 0)});
  editorState.handleSize = 3;

  // The point is 1.4 and 1.2 away from the shared vertex at (100.5, 0), within the handle size of
  // 3. Both segments have a vertex there, and the one with the higher index is grabbed.
  EXPECT_EQ(hitTestNodes(101.9, 1.2), hitStartVertex);
  EXPECT_EQ(patternSegment(1).SelV1, nsGrabbed);
  EXPECT_EQ(patternSegment(0).SelV2, nsNone);
  EXPECT_EQ(editorState.mouseDownPoint.x, 100) << "100.5 rounds half to even";
  EXPECT_EQ(editorState.mouseDownPoint.y, 0);

  EXPECT_EQ(hitTestNodes(50, 50), hitNothing);
}

TEST_F(PatternEditFixture, DraggingAGrabbedVertexMovesEverySelectedVertex) {
  setPattern(pathThrough({{0, 0}, {50, 0}, {100, 0}}));
  patternSegment(0).SelV2 = nsSelected;
  patternSegment(1).SelV1 = nsSelectedGrabbed;
  editorState.grabCode = hitStartVertex;
  editorState.lastMousePoint = {50, 0};
  // The move from the last mouse point is (5, -3). It is applied to both vertices at (50, 0), so
  // the join stays closed, while the unselected outer ends stay put.
  editorState.mouseMovePoint = {55, -3};

  moveSelectedNodes();

  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 55, -3}, {55, -3, 100, 0}}));
}

class BoxSelectTest : public PatternEditFixture {
 protected:
  // A closed pentagon-like path of five segments.
  void SetUp() override {
    setPattern(pathThrough({{0, 0}, {100, 0}, {150, 80}, {50, 150}, {-50, 80}, {0, 0}}));
  }
};

TEST_F(BoxSelectTest, GroupSelectTakesTheWholeConnectedRun) {
  editorState.chkGroupSelect = true;
  // The box holds only the vertex (150, 80), where segments 1 and 2 meet; the selection must
  // spread from there through joined ends to all five segments.
  editorState.mouseDownPoint = {140, 70};
  editorState.mouseUpPoint = {160, 90};

  finishBoxSelect();

  for (std::int32_t i = 0; i < 5; ++i) EXPECT_TRUE(patternSegment(i).SegSelected()) << i;
}

TEST_F(BoxSelectTest, ABoxDrawnEitherWaySelectsTheSameNodesAndEndsOrdered) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "bottom right to top left" : "top left to bottom right");
    // The pattern is laid out afresh in each pass so that the selection from the first direction
    // can't satisfy the checks of the second.
    setPattern(pathThrough({{0, 0}, {100, 0}, {150, 80}, {50, 150}, {-50, 80}, {0, 0}}));
    // The box spans x 90 to 160 and y -10 to 90, which takes in (100, 0) and (150, 80): the end of
    // segment 0, both ends of segment 1 and the start of segment 2.
    editorState.mouseDownPoint = reversed ? EditorPoint{160, 90} : EditorPoint{90, -10};
    editorState.mouseUpPoint = reversed ? EditorPoint{90, -10} : EditorPoint{160, 90};

    finishBoxSelect();

    EXPECT_EQ(patternSegment(0).SelV2, nsSelected);
    EXPECT_TRUE(patternSegment(1).SegSelected());
    EXPECT_EQ(patternSegment(2).SelV1, nsSelected);
    EXPECT_EQ(patternSegment(2).SelV2, nsNone);
    EXPECT_EQ(patternSegment(0).SelV1, nsNone);
    EXPECT_EQ(editorState.mouseDownPoint.x, 90);
    EXPECT_EQ(editorState.mouseDownPoint.y, -10);
    EXPECT_EQ(editorState.mouseUpPoint.x, 160);
    EXPECT_EQ(editorState.mouseUpPoint.y, 90);
  }
}

TEST_F(PatternEditFixture, GroupSelectStopsAtGapsAndCanUnselectARun) {
  // Segments 0 and 1 meet at (10, 0), but 20 to 30 is a gap, so the run ends there and segment 2
  // keeps its selection.
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(10, 0, 20, 0), lineSegment(30, 0, 40, 0)});
  selectAllNodes();
  selectConnectedRun(1, 1);  // the box unselected a start vertex of segment 1
  EXPECT_FALSE(patternSegment(0).SegSelected());
  EXPECT_FALSE(patternSegment(1).SegSelected());
  EXPECT_TRUE(patternSegment(2).SegSelected());
}

TEST_F(PatternEditFixture, LineTypeChangePlacesDefaultHandlesAndKeepsVerticesSelected) {
  setPattern({lineSegment(0, 0, 90, 30), lineSegment(90, 30, 120, 30)});
  patternSegment(0).selectSeg();
  patternSegment(0).SelH1 = nsSelected;

  changeSelectedLineType("Spline");

  const Segment& s = patternSegment(0);
  EXPECT_EQ(s.linetype, ltSpline);
  // The handles land at one third and two thirds of the way from (0, 0) to (90, 30).
  EXPECT_FLOAT_EQ(s.Hx1, 30);
  EXPECT_FLOAT_EQ(s.Hy1, 10);
  EXPECT_FLOAT_EQ(s.Hx2, 60);
  EXPECT_FLOAT_EQ(s.Hy2, 20);
  EXPECT_TRUE(s.SegSelected());
  EXPECT_EQ(s.SelH1, nsNone);
  EXPECT_EQ(patternSegment(1).linetype, ltLine) << "not selected";

  // Segment 0 is still selected here, so it is the unknown type name, not a lack of selection,
  // that leaves it a spline.
  changeSelectedLineType("Ellipse");
  EXPECT_EQ(patternSegment(0).linetype, ltSpline);
}

TEST_F(PatternEditFixture, EachClearEmptiesOneStage) {
  setPattern(pathThrough({{0, 0}, {10, 0}, {20, 0}}));
  patternSegment(0).selectSeg();
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  mirrorSegments(0).SelV1 = nsSelected;
  mirrorHighMark = 0;
  bottomLayer(0) = lineSegment(5, 5, 6, 6);
  bottomLayerCount = 1;
  editorState.lblPatFileName = "star.tpf";

  // The first clear takes the segments and the file name and only unselects the mirror; the second
  // takes the mirrors, the third the bottom layer.
  resetPattern();
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_EQ(mirrorCount, 1);
  EXPECT_EQ(mirrorSegments(0).SelV1, nsNone);
  EXPECT_EQ(bottomLayerCount, 1);
  EXPECT_EQ(editorState.lblPatFileName, "");

  resetPattern();
  EXPECT_EQ(mirrorCount, 0);
  EXPECT_EQ(bottomLayerCount, 1);

  resetPattern();
  EXPECT_EQ(bottomLayerCount, 0);
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(PatternEditFixture, ClearKeepsTheBottomLayerWhileARemovedMirrorCanComeBack) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  mirrorCount = 0;
  mirrorHighMark = 0;
  bottomLayerCount = 1;
  resetPattern();
  EXPECT_EQ(bottomLayerCount, 0) << "count and high mark both 0";

  // With no mirror in use but a high mark of 1, the clear is spent on lowering the mark to 0 and
  // the bottom layer survives it.
  mirrorHighMark = 1;
  bottomLayerCount = 1;
  resetPattern();
  EXPECT_EQ(bottomLayerCount, 1);
  EXPECT_EQ(mirrorHighMark, 0);
}

TEST_F(PatternEditFixture, ClearingACopyrightedPatternAsksFirst) {
  const char* const prompt =
      "Since this pattern contains copyright information, all 'undos' will be lost, .\n"
      "and both layers will be cleared. Do you wish to continue?";
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    setPattern(pathThrough({{0, 0}, {10, 0}}));
    addMirrorLine(0, 0, 100, 0, ltSingleMirror);
    mirrorHighMark = 0;
    bottomLayerCount = 1;
    copyrightText = "(c) someone";
    patternUndoStack.stackInit(100);
    patternUndoStack.Push();
    patternUndoStack.Push();
    dialogs().expectMessage("", yes ? msgbox::kYes : msgbox::kNo, prompt);

    resetPattern();

    // The segments go with either answer: No falls back to the ordinary first stage, which spares
    // mirrors, bottom layer, notes and undo stack, while Yes empties them all. Two pushes put the
    // stack pointer at 2, so Pop gives 1 after No and stays at 0 after Yes.
    EXPECT_EQ(segmentCount(), 0);
    EXPECT_EQ(mirrorCount, yes ? 0 : 1);
    EXPECT_EQ(bottomLayerCount, yes ? 0 : 1);
    EXPECT_EQ(copyrightText, yes ? "" : "(c) someone");
    EXPECT_EQ(patternUndoStack.stackPointer(), yes ? 0 : 2);
    EXPECT_EQ(patternUndoStack.Pop(), yes ? 0 : 1);
    dialogs().verifyAndReset();
    // addMirrorLine appends at mirrorCount, so a pass has to start from 0 for its mirror to be the
    // only one.
    mirrorCount = 0;
  }
}

}  // namespace
}  // namespace farnolia
