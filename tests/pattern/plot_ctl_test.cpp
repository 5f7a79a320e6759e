/*
 * Checks how pattern segments and mirror lines are drawn by reading back the calls that a
 * recording Picture logs. Each case loads the shared workSegment and calls drawSegment, which puts
 * the shape on the picture it is given and the node markers on the picture editorState.PatPic
 * points to. Widths, colours and drawing flags are also shared globals, so a result depends on
 * what was set before the call, and a test that changes a flag has to put it back.
 */
#include "pattern/plot_ctl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pattern/arc_flattener.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {
namespace {

TEST(PlotTablesTest, BernsteinAndDegreeTables) {
  initPlotTables();
  // Row 50 is t = 0.5. Columns 0 to 3 are the cubic weights, for example 3 * 0.5 * 0.25 = 0.375,
  // and columns 4 to 6 the quadratic ones, 0.25, 0.5 and 0.25.
  const float middle[7] = {0.125f, 0.375f, 0.375f, 0.125f, 0.25f, 0.5f, 0.25f};
  // At t = 0 the whole weight is on the start point and at t = 1 on the end point, so a curve
  // meets its vertices without rounding error.
  const float first[7] = {1, 0, 0, 0, 1, 0, 0};
  const float last[7] = {0, 0, 0, 1, 0, 0, 1};
  for (int k = 0; k < 7; ++k) {
    // Exact comparison works because these weights are sums of powers of two, which a float holds
    // exactly.
    EXPECT_EQ(bernsteinTable[50][k], middle[k]) << k;
    EXPECT_EQ(bernsteinTable[0][k], first[k]) << k;
    EXPECT_EQ(bernsteinTable[100][k], last[k]) << k;
  }
  EXPECT_EQ(cosTable[0], 1.0f);
  EXPECT_EQ(sinTable[90], 1.0f);
  // The degree factor is a little more than pi/180: no exact zeros.
  for (float nearZero : {cosTable[90], cosTable[270], sinTable[180], sinTable[360]}) {
    EXPECT_NE(nearZero, 0.0f);
    EXPECT_LT(std::fabs(nearZero), 1e-5f);
  }
  // The excess in the degree factor grows with the angle, so the error at 180 degrees is about
  // twice the one at 90.
  EXPECT_NEAR(cosTable[90], -6.7e-7, 1e-7);
  EXPECT_NEAR(sinTable[180], -1.3e-6, 1e-7);
}

// Keeps the shape and its node markers on two separate pictures, so each can be counted without
// the other.
class DrawSegmentTest : public ::testing::Test {
 protected:
  DrawSegmentTest() : picture(400, 400), nodes(400, 400) {
    theArcFlattener.initFlattener();
    picture.Scale(0, 0, 400, 400);
    nodes.Scale(0, 0, 400, 400);
    picture.startRecording();
    nodes.startRecording();
    editorState.PatPic = &nodes;
    editorState.handleSize = 3;
    editorState.mnuShowVertices = true;
    // Differs from the DrawWidth values the tests preset, which shows that the width comes from
    // this setting and not from the picture.
    ltvoLINEWIDTH = 3;
    // The work segment outlives a test, and makeSeg leaves selection states as they are, so a
    // fresh Segment is needed to clear them.
    workSegment = Segment{};
  }
  // PatPic points at a member of this fixture and must not outlive it.
  ~DrawSegmentTest() override { editorState.PatPic = nullptr; }

  void setWork(std::int32_t type, float x1, float y1, float hx1, float hy1, float hx2, float hy2,
               float x2, float y2) {
    workSegment.makeSeg(type, x1, y1, hx1, hy1, hx2, hy2, x2, y2, kColour);
  }

  static constexpr std::int32_t kColour = 0x123456;
  Picture picture;
  Picture nodes;
};

TEST_F(DrawSegmentTest, SplineIsDrawnAsTwentyFiveJoinedChords) {
  setWork(ltSpline, 10, 10, 100, 200, 200, -50, 300, 100);
  picture.DrawWidth = 5;
  drawSegment(picture, 2);
  const auto& calls = picture.recordedCalls();
  // Twenty-five chords join 26 points, both vertices included.
  ASSERT_EQ(calls.size(), 25u);
  EXPECT_EQ(calls.front().args[0], 10.0);
  EXPECT_EQ(calls.front().args[1], 10.0);
  EXPECT_EQ(calls.back().args[2], 300.0);
  EXPECT_EQ(calls.back().args[3], 100.0);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].op, "Line");
    EXPECT_EQ(calls[i].color, kColour);
    EXPECT_EQ(calls[i].drawWidth, 3) << "the line width setting";
    if (i > 0) {
      EXPECT_EQ(calls[i].args[0], calls[i - 1].args[2]);
      EXPECT_EQ(calls[i].args[1], calls[i - 1].args[3]);
    }
  }
  // The width is left at 1, not put back to 5, so a caller that wants another width must set it
  // again after drawing.
  EXPECT_EQ(picture.DrawWidth, 1);
  EXPECT_EQ(nodes.countCalls("Circle"), 2) << "node markers go to the editor's picture";
}

TEST_F(DrawSegmentTest, TrueArcIsOneCircleArcCall) {
  // The point (200, 200) is 100 away from both vertices and from handle 1, which gives the
  // expected centre and radius.
  setWork(ltArc, 100, 200, 200, 300, 0, 0, 300, 200);
  drawSegment(picture, 2);
  ASSERT_EQ(picture.recordedCalls().size(), 1u);
  const DrawCall& arc = picture.recordedCalls().front();
  EXPECT_EQ(arc.op, "Arc");
  EXPECT_EQ(arc.color, kColour);
  EXPECT_EQ(arc.args[0], 200.0);
  EXPECT_EQ(arc.args[1], 200.0);
  EXPECT_EQ(arc.args[2], 100.0);
  // The start vertex lies left of the centre, at pi, and the end vertex right of it, at 0.
  EXPECT_EQ(arc.startAngle(), 3.1415927f);
  EXPECT_EQ(arc.endAngle(), 0.0);
  // Drawing writes to workSegment: handle 2 went in as (0, 0) and comes out equal to handle 1.
  EXPECT_EQ(workSegment.Hx2, 200.0f) << "handle 2 set to handle 1";
  EXPECT_EQ(workSegment.Hy2, 300.0f);
  EXPECT_EQ(picture.DrawWidth, 1);
}

TEST_F(DrawSegmentTest, FlatArcDegenerateArcAndParabolaAreDrawnAsLines) {
  struct Row {
    std::int32_t type;
    float x1, y1, hx, hy, x2, y2;
    std::size_t lines;
  };
  const Row rows[] = {
      {ltArc, 0, 100, 100, 110, 200, 100, 25},      // nearly straight: a parabola of 26 points
      {ltArc, 50, 50, 50, 80, 50, 50, 1},           // no circle: its chord
      {ltParabola, 0, 100, 100, 150, 200, 100, 25},
  };
  for (const Row& row : rows) {
    picture.clearRecording();
    // Handle 2 starts at (7, 7), away from handle 1 in each row, so the Hx2 check below shows that
    // it was really overwritten.
    setWork(row.type, row.x1, row.y1, row.hx, row.hy, 7, 7, row.x2, row.y2);
    drawSegment(picture, 2);
    EXPECT_EQ(picture.countCalls("Line"), static_cast<int>(row.lines)) << "type " << row.type;
    EXPECT_EQ(picture.countCalls("Arc"), 0);
    EXPECT_EQ(workSegment.Hx2, row.hx);
    const DrawCall* last = picture.lastCall("Line");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->args[2], row.x2);
    EXPECT_EQ(last->args[3], row.y2);
  }
}

TEST_F(DrawSegmentTest, LineTypesAndTheirNodes) {
  struct Row {
    std::int32_t type;
    int lines;
  };
  // Hidden and mirror types, and the unknown type 99, draw no line here, yet they still get their
  // two node markers and still reset the width.
  const Row rows[] = {{ltLine, 1}, {ltBoxSide, 1}, {ltHidden, 0}, {ltSingleMirror, 0},
                      {ltFlippedSingleMirror, 0}, {ltDoubleMirror, 0}, {99, 0}};
  for (const Row& row : rows) {
    picture.clearRecording();
    nodes.clearRecording();
    picture.DrawWidth = 4;
    setWork(row.type, 10, 10, 50, 50, 60, 60, 90, 10);
    drawSegment(picture, 2);
    EXPECT_EQ(picture.countCalls("Line"), row.lines) << "type " << row.type;
    EXPECT_EQ(picture.DrawWidth, 1) << "type " << row.type;
    EXPECT_EQ(nodes.countCalls("Circle"), 2) << "type " << row.type;
  }
}

TEST_F(DrawSegmentTest, FlagsThatLimitDrawing) {
  setWork(ltLine, 10, 10, 0, 0, 0, 0, 90, 10);

  drawSelectedOnly = 1;
  picture.DrawWidth = 4;
  drawSegment(picture, 2);
  EXPECT_TRUE(picture.recordedCalls().empty());
  EXPECT_TRUE(nodes.recordedCalls().empty());
  // An unselected segment is skipped before the width is touched, unlike hidden types, which draw
  // no line but still leave the width at 1.
  EXPECT_EQ(picture.DrawWidth, 4) << "nothing changed";

  // One selected vertex is enough for the segment to count as selected here.
  workSegment.SelV2 = 1;
  drawColorIndex = 1;
  drawSegment(picture, 2);
  ASSERT_EQ(picture.countCalls("Line"), 1);
  // Colour index 1 is the inverse that makeSeg worked out from kColour.
  EXPECT_EQ(picture.lastCall("Line")->color, workSegment.getColor(1));
  // The fixture does not reset these flags, so they are put back here.
  drawSelectedOnly = 0;
  drawColorIndex = 0;

  nodes.clearRecording();
  hideNodes = 1;
  drawSegment(picture, 2);
  EXPECT_TRUE(nodes.recordedCalls().empty());
  hideNodes = 0;
  // The menu setting alone also suppresses the markers, with hideNodes back at 0. The fixture
  // turns the setting on again for the next test.
  editorState.mnuShowVertices = false;
  drawSegment(picture, 2);
  EXPECT_TRUE(nodes.recordedCalls().empty());
}

TEST_F(DrawSegmentTest, NodesUseTheNodeAndHandleColours) {
  setWork(ltArc, 100, 200, 200, 300, 0, 0, 300, 200);
  workSegment.selectSeg();
  drawSegment(picture, 2);
  ASSERT_EQ(nodes.countCalls("Circle"), 2);
  EXPECT_EQ(nodes.lastCall("Circle")->color, ltvoNODECOLOR);
  EXPECT_EQ(nodes.lastCall("Circle")->args[2], 3.0);
  // Handles appear because both vertices are selected. An arc shows one handle, and it is an
  // outline because the handle itself is not selected.
  ASSERT_EQ(nodes.countCalls("Box"), 1);
  EXPECT_EQ(nodes.lastCall("Box")->color, LTVOHANDLECOLOR);
}

TEST_F(DrawSegmentTest, MirrorLines) {
  mirrorSegments(0).makeSeg(ltDoubleMirror, 0, 0, 0, 0, 0, 0, 100, 100, 0);
  mirrorSegments(1).makeSeg(ltSingleMirror, 5, 6, 0, 0, 0, 0, 7, 8, 0);
  picture.DrawWidth = 3;

  drawMirrorLine(picture, 0);
  const DrawCall* first = picture.lastCall("Line");
  ASSERT_NE(first, nullptr);
  // Mirror 0 gets its own width and shade, while mirror 1 below is drawn in the width the picture
  // already has.
  EXPECT_EQ(first->drawWidth, 2);
  EXPECT_EQ(first->color, mirrorShade);
  EXPECT_EQ(first->args, (std::vector<double>{0, 0, 100, 100}));
  // Unlike drawSegment, this puts the earlier width back, and the next call relies on that to draw
  // at width 3.
  EXPECT_EQ(picture.DrawWidth, 3);

  drawMirrorLine(picture, 1);
  const DrawCall* other = picture.lastCall("Line");
  EXPECT_EQ(other->drawWidth, 3);
  EXPECT_EQ(other->color, ltvoMIRRORCOLOR);
  EXPECT_EQ(other->args, (std::vector<double>{5, 6, 7, 8}));
  EXPECT_TRUE(nodes.recordedCalls().empty());
}

}  // namespace
}  // namespace farnolia
