/*
 * Checks one Segment by itself: two vertices, two handles, a selection state for each of the four
 * points, a line type and a colour with its inverse. Most tests build a segment with the two
 * helpers, call one method and compare fields. The line type decides how handles are placed,
 * moved, reversed and drawn, and the selection states decide which points a move or a drawing
 * affects. The last tests draw on a recording Picture and read its calls back.
 */
#include "pattern/segment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/picture.h"

namespace farnolia {
namespace {

// Sets only the vertices, so type, colour, handles and selection keep their zero defaults.
Segment lineFrom(float x1, float y1, float x2, float y2) {
  Segment s;
  s.Vx1 = x1;
  s.Vy1 = y1;
  s.Vx2 = x2;
  s.Vy2 = y2;
  return s;
}

// Takes the segment by value, so the caller's own segment is not changed.
Segment withHandles(Segment s, float hx1, float hy1, float hx2, float hy2) {
  s.Hx1 = hx1;
  s.Hy1 = hy1;
  s.Hx2 = hx2;
  s.Hy2 = hy2;
  return s;
}

TEST(SegmentTest, NewSegmentIsAllZero) {
  const Segment s;
  EXPECT_EQ(s.Vx1, 0.0f);
  EXPECT_EQ(s.Hy2, 0.0f);
  EXPECT_EQ(s.SelV1 + s.SelV2 + s.SelH1 + s.SelH2 + s.linetype, 0);
  EXPECT_EQ(s.getColor(0), 0);
  EXPECT_EQ(s.getColor(1), 0);  // the inverse is only computed by setColor and makeSeg
  EXPECT_EQ(s.ReDraw(), 0);
}

TEST(SegmentTest, AngleInWholeDegreesClockwiseOnScreen) {
  struct Row {
    float x2, y2;
    std::int32_t degrees;
  };
  // Y grows downwards, so (0, 5) is 90. Results run from 0 to 360 inclusive, and a segment of zero
  // length gives 0. For (10, 1) the angle is about 5.7 degrees, which rounds to 6.
  const Row rows[] = {
      {0, 0, 0},       {0, 5, 90},      {0, -5, 270},   {-5, 0, 180},    {5, 0, 0},
      {5, 5, 45},      {-5, 5, 135},    {-5, -5, 225},  {5, -5, 315},    {10, 1, 6},
      {1000, -1, 360},  // a rounds to 0 below the +x axis: 360, not 0
      {-1000, 1, 180}, {1000, 1, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lineFrom(0, 0, row.x2, row.y2).Angle(), row.degrees) << row.x2 << "," << row.y2;
  }
}

TEST(SegmentTest, ArcDirIsTheSideOfHandle1) {
  struct Row {
    Segment segment;
    std::int32_t side;
  };
  const Row rows[] = {
      {withHandles(lineFrom(0, 0, 10, 0), 5, 0, 0, 0), 0},
      {withHandles(lineFrom(0, 0, 10, 0), 5, 3, 0, 0), 1},
      {withHandles(lineFrom(0, 0, 10, 0), 5, -3, 0, 0), -1},
      {withHandles(lineFrom(4, 4, 20, 9), 4, 4, 0, 0), 0},  // handle on the start vertex
      // 90 degrees times the degree factor is a little more than a right angle.
      {withHandles(lineFrom(0, 0, 0, 10), 0, 5, 0, 0), -1},
      {withHandles(lineFrom(0, 0, 0, 10), -2, 5, 0, 0), 1},
  };
  for (const Row& row : rows) {
    Segment s = row.segment;
    EXPECT_EQ(s.ArcDir(), row.side) << s.Hx1 << "," << s.Hy1;
    // Stores a value that differs from the real side, for example 4 for side 1. ArcDir still
    // returns the side because it works it out again from the points.
    s.setArcDir(-row.side + 5);
    EXPECT_EQ(s.ArcDir(), row.side);
  }
}

TEST(SegmentTest, PointSelectedTriesStartEndHandle1Handle2AndMarksOnlyTheHit) {
  // Both vertices within the tolerance: the start vertex wins.
  Segment s = withHandles(lineFrom(10, 10, 11, 10), 40, 40, 60, 60);
  // The end vertex at (11, 10) is only 1 away and would match too, but the test order decides and
  // only the start is marked.
  EXPECT_EQ(s.PointSelected(10, 10, 3), hitStartVertex);
  EXPECT_EQ(s.SelV1, nsGrabbed);
  EXPECT_EQ(s.SelV2, nsNone);

  // A line's handles are tested although they are not drawn.
  EXPECT_EQ(s.PointSelected(41, 39, 3), hitHandle1);
  EXPECT_EQ(s.PointSelected(60, 60, 3), hitHandle2);
  EXPECT_EQ(s.PointSelected(25, 25, 3), hitNothing);

  // A selected point becomes selected-and-grabbed.
  Segment t = lineFrom(0, 0, 100, 0);
  t.SelV2 = nsSelected;
  EXPECT_EQ(t.PointSelected(100, 0, 2), hitEndVertex);
  EXPECT_EQ(t.SelV2, nsSelectedGrabbed);
  t.ClearPointSelect();
  // Clearing removes just the grab: selected-and-grabbed falls back to selected, and grabbed alone
  // falls back to none.
  EXPECT_EQ(t.SelV2, nsSelected);
  s.ClearPointSelect();
  EXPECT_EQ(s.SelV1 + s.SelH1 + s.SelH2, 0);
}

TEST(SegmentTest, PointSelectedToleranceIncludesTheSquareEdge) {
  struct Row {
    std::int32_t x, y;
    bool hit;
  };
  // The tolerance applies to each axis, so the corner (55, 55) hits although it is about 7 away,
  // while 56 or 44 on a single axis misses.
  const Row rows[] = {{55, 55, true}, {45, 45, true}, {55, 45, true},
                      {56, 50, false}, {50, 44, false}};
  for (const Row& row : rows) {
    // The other three points are far away, so a hit can come only from the start vertex.
    Segment s = withHandles(lineFrom(50, 50, 200, 200), 300, 300, 300, 300);
    EXPECT_EQ(s.PointSelected(row.x, row.y, 5) == hitStartVertex, row.hit) << row.x << "," << row.y;
  }
}

TEST(SegmentTest, BoxSelOrdersTheCallersCornersAndSelectsAsTheOrderedBox) {
  Segment s = withHandles(lineFrom(2, 2, 8, 8), 5, 5, 20, 20);
  std::int32_t x1 = 10, y1 = 10, x2 = 0, y2 = 0;
  // The result is 2 + 8: start and end were both newly selected. The corners are passed by
  // reference and come back in ascending order.
  EXPECT_EQ(s.BoxSel(x1, y1, x2, y2), 10);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(y2, 10);
  EXPECT_TRUE(s.SegSelected());
  // The vertices are handled before the handles, so the segment already counts as selected when
  // handle 1 is reached.
  EXPECT_EQ(s.SelH1, nsSelected);  // inside the box: toggled on
  EXPECT_EQ(s.SelH2, nsNone);      // outside the box
}

TEST(SegmentTest, BoxSelCodes) {
  struct Row {
    std::int32_t selV1, selV2;
    std::int32_t x1, y1, x2, y2;
    std::int16_t code;
    std::int32_t afterV1, afterV2, afterH1, afterH2;
  };
  // Segment (0,0)-(100,0), handles at (50,0) and (60,0), both handle states 1 before.
  const Row rows[] = {
      {0, 0, -1, -1, 1, 1, 2, 1, 0, 1, 1},       // start vertex newly selected, handles untouched
      {1, 0, -1, -1, 1, 1, 1, 0, 0, 0, 0},       // deselecting it clears both handles
      {0, 0, 99, -1, 101, 1, 8, 0, 1, 1, 1},     // end vertex newly selected
      {0, 1, 99, -1, 101, 1, 4, 0, 0, 0, 0},     // end deselected
      {1, 0, -1, -1, 101, 1, 9, 0, 1, 0, 0},     // start off, end on
      {0, 0, -1, -1, 55, 1, 2, 1, 0, 1, 1},      // handle in box, segment not selected: no toggle
      {0, 1, -1, -1, 55, 1, 2, 1, 1, 0, 1},      // now selected: handle 1 toggles off
      {0, 0, 200, 200, 300, 300, 0, 0, 0, 1, 1}, // nothing inside
  };
  for (const Row& row : rows) {
    Segment s = withHandles(lineFrom(0, 0, 100, 0), 50, 0, 60, 0);
    s.SelV1 = row.selV1;
    s.SelV2 = row.selV2;
    s.SelH1 = nsSelected;
    s.SelH2 = nsSelected;
    // BoxSel reorders the corners it is given, so it needs local copies of the constant row.
    std::int32_t x1 = row.x1, y1 = row.y1, x2 = row.x2, y2 = row.y2;
    EXPECT_EQ(s.BoxSel(x1, y1, x2, y2), row.code) << "box " << row.x1 << "," << row.x2;
    EXPECT_EQ(s.SelV1, row.afterV1);
    EXPECT_EQ(s.SelV2, row.afterV2);
    EXPECT_EQ(s.SelH1, row.afterH1);
    EXPECT_EQ(s.SelH2, row.afterH2);
  }
}

TEST(SegmentTest, SetLineTypePlacesDefaultHandles) {
  struct Row {
    std::int16_t type;
    float hx1, hy1, hx2, hy2;
  };
  // Chord (0,0)-(12,24); the handles start at (-1,-1) and (-2,-2).
  const Row rows[] = {
      {ltLine, -1, -1, -2, -2},  {ltSpline, 4, 8, 8, 16},      {ltArc, 6, 12, 6, 12},
      {ltHidden, 6, 12, 8, 16},  {ltParabola, 6, 12, 6, 12},   {ltSingleMirror, 6, 12, 3, 6},
      {ltFlippedSingleMirror, -1, -1, -2, -2}, {ltDoubleMirror, -1, -1, -2, -2},
      {ltBoxSide, 6, 12, -2, -2}, {42, -1, -1, -2, -2},
  };
  for (const Row& row : rows) {
    Segment s = withHandles(lineFrom(0, 0, 12, 24), -1, -1, -2, -2);
    s.SetLineType(row.type);
    EXPECT_EQ(s.linetype, row.type);
    EXPECT_EQ(s.Hx1, row.hx1) << "type " << row.type;
    EXPECT_EQ(s.Hy1, row.hy1) << "type " << row.type;
    EXPECT_EQ(s.Hx2, row.hx2) << "type " << row.type;
    EXPECT_EQ(s.Hy2, row.hy2) << "type " << row.type;
  }
}

TEST(SegmentTest, CopyAndReverseCopy) {
  Segment arc = withHandles(lineFrom(1, 2, 30, 4), 10, 11, 20, 21);
  arc.linetype = ltArc;
  arc.SelV1 = 1;
  arc.SelV2 = 3;
  arc.SelH1 = 2;
  arc.SelH2 = 0;
  arc.setColor(rgb(10, 20, 30));

  Segment copy;
  copy.Copy(arc);
  // Copy keeps the arc's separate handle 2, whereas ReverseCopy below first merges the two handles
  // in its source.
  EXPECT_EQ(copy.Hx2, 20.0f);
  EXPECT_EQ(copy.SelV2, 3);
  EXPECT_EQ(copy.getColor(1), arc.getColor(1));

  Segment reversed;
  reversed.ReverseCopy(arc);
  EXPECT_EQ(arc.Hx2, 10.0f);  // the arc source's handle 2 was moved onto handle 1
  EXPECT_EQ(arc.Hy2, 11.0f);
  EXPECT_EQ(reversed.Vx1, 30.0f);
  EXPECT_EQ(reversed.Vy2, 2.0f);
  EXPECT_EQ(reversed.Hx1, 10.0f);
  EXPECT_EQ(reversed.Hx2, 10.0f);
  // Each state travels with its point, so the vertex states swap. The handle states swap as well,
  // although both handles of the arc now share one position.
  EXPECT_EQ(reversed.SelV1, 3);
  EXPECT_EQ(reversed.SelV2, 1);
  EXPECT_EQ(reversed.SelH1, 0);
  EXPECT_EQ(reversed.SelH2, 2);
  EXPECT_EQ(reversed.linetype, ltArc);
  EXPECT_EQ(reversed.getColor(0), rgb(10, 20, 30));

  // Other types swap the handles and leave the source alone.
  Segment spline = withHandles(lineFrom(0, 0, 9, 9), 1, 2, 7, 8);
  spline.linetype = ltSpline;
  Segment back;
  back.ReverseCopy(spline);
  EXPECT_EQ(back.Hx1, 7.0f);
  EXPECT_EQ(back.Hy2, 2.0f);
  EXPECT_EQ(spline.Hx2, 7.0f);

  // Reversing a segment onto itself.
  spline.ReverseCopy(spline);
  EXPECT_EQ(spline.Vx1, 9.0f);
  // The old start must be saved before the old end is written over it; otherwise both vertices
  // would end up at 9.
  EXPECT_EQ(spline.Vx2, 0.0f);
  EXPECT_EQ(spline.Hx1, 7.0f);
  EXPECT_EQ(spline.Hx2, 1.0f);
}

TEST(SegmentTest, ColourAndInverse) {
  struct Row {
    std::int32_t colour, inverse;
  };
  // The inverse is 255 minus each channel, so (1, 128, 254) becomes (254, 127, 1) and black
  // becomes 16777215, which is white.
  const Row rows[] = {
      {0, 16777215}, {rgb(255, 0, 0), rgb(0, 255, 255)}, {rgb(1, 128, 254), rgb(254, 127, 1)}};
  for (const Row& row : rows) {
    Segment s;
    s.setColor(row.colour);
    EXPECT_EQ(s.getColor(0), row.colour);
    EXPECT_EQ(s.getColor(1), row.inverse);
  }
}

TEST(SegmentTest, MakeSegTakesHandlesBetweenTheVertices) {
  Segment s;
  s.SelV1 = 1;
  // The order is type, start vertex, handle 1, handle 2, end vertex, colour. Handles passed here
  // are kept as given, without the default placement SetLineType does.
  s.makeSeg(4, 1.5, 2.5, 3, 4, 5, 6, 7, 8, rgb(255, 0, 0));
  EXPECT_EQ(s.linetype, ltParabola);
  EXPECT_EQ(s.Vx1, 1.5f);
  EXPECT_EQ(s.Vy1, 2.5f);
  EXPECT_EQ(s.Hx1, 3.0f);
  EXPECT_EQ(s.Hy2, 6.0f);  // handle 2 unchanged by any default placement
  EXPECT_EQ(s.Vx2, 7.0f);
  EXPECT_EQ(s.Vy2, 8.0f);
  EXPECT_EQ(s.getColor(1), rgb(0, 255, 255));
  // Selection survives makeSeg, so a reused segment keeps its old marks until they are cleared.
  EXPECT_EQ(s.SelV1, 1);
  s.makeSeg(0, 0.1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.Vx1, 0.1f);  // stored in single precision
}

TEST(SegmentTest, MoveScaleStretchAndLength) {
  Segment s = withHandles(lineFrom(0, 0, 10, 0), 2, 2, 6, -2);
  // StretchV2 scales about the start vertex and takes the handles along: handle 1 goes from (2, 2)
  // to (4, 4) and handle 2 from (6, -2) to (12, -4).
  s.StretchV2(2);
  EXPECT_EQ(s.Vx2, 20.0f);
  EXPECT_EQ(s.Hx1, 4.0f);
  EXPECT_EQ(s.Hy2, -4.0f);
  s.StretchV1(0.5f);  // about the end vertex (20, 0)
  // The start is 20 from the fixed end, so half of that puts it at 10. Handle 1 was 16 away and is
  // now 8 away, at 12.
  EXPECT_EQ(s.Vx1, 10.0f);
  EXPECT_EQ(s.Hx1, 12.0f);
  s.Move(-10, 3);
  EXPECT_EQ(s.Vx1, 0.0f);
  EXPECT_EQ(s.Vy2, 3.0f);
  EXPECT_EQ(s.Hy1, 5.0f);
  // Scales about the origin and not about a vertex, so the position changes along with the size: y
  // = 3 becomes -3.
  s.scaleXY(2, -1);
  EXPECT_EQ(s.Vx2, 20.0f);
  EXPECT_EQ(s.Vy1, -3.0f);
  EXPECT_EQ(lineFrom(1, 1, 4, 5).segLength(), 5.0f);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  lineFrom(1, 2, 3, 4).getEndPoints(x1, y1, x2, y2);
  // Gives each coordinate its own decimal digit, so two swapped values would change the sum.
  EXPECT_EQ(x1 + y1 * 10 + x2 * 100 + y2 * 1000, 4321.0f);
}

TEST(SegmentTest, RotateMoveFlipsRotatesScalesThenMoves) {
  // A quarter turn (cos 0, sin 1) about (10, 0), x doubled, then moved to (100, 100).
  Segment s = withHandles(lineFrom(10, 0, 20, 0), 10, 5, 0, 0);
  s.RotateMove(10, 0, 100, 100, 0, 1, 1, 1, 2, 1);
  EXPECT_EQ(s.Vx1, 100.0f);
  EXPECT_EQ(s.Vy1, 100.0f);
  EXPECT_EQ(s.Vx2, 100.0f);
  // The offset (10, 0) turns to (0, 10), and doubling x then changes nothing. Scaling before the
  // turn would have put this end at y = 120.
  EXPECT_EQ(s.Vy2, 110.0f);
  EXPECT_EQ(s.Hx1, 90.0f);  // (0, 5) turns to (-5, 0), doubled in x
  EXPECT_EQ(s.Hy1, 100.0f);
  // Flipping x with no rotation mirrors about x0.
  Segment f = lineFrom(12, 3, 15, 3);
  f.RotateMove(10, 0, 10, 0, 1, 0, -1, 1, 1, 1);
  // The start is 2 to the right of x0 = 10 and lands 2 to the left of it, at 8.
  EXPECT_EQ(f.Vx1, 8.0f);
  EXPECT_EQ(f.Vx2, 5.0f);
  EXPECT_EQ(f.Vy2, 3.0f);
}

TEST(SegmentTest, ArcHandleDragsStayOnTheChordPerpendicular) {
  Segment s = lineFrom(0, 0, 10, 0);
  // Of the dragged point (3, 4) only the 4 across the chord counts. The 3 along it is replaced by
  // half the chord length, and both handles get the same position.
  s.MoveArcHandle(3, 4);
  EXPECT_EQ(s.Hx1, 5.0f);  // half the chord along it
  EXPECT_EQ(s.Hy1, 4.0f);  // the dragged point's distance across it
  EXPECT_EQ(s.Hx2, 5.0f);
  EXPECT_EQ(s.Hy2, 4.0f);
  s.MoveEllipseHandles(7, 9);
  // Handle 2 does the opposite: it keeps the 7 along the chord and drops the 9 across it, while
  // handle 1 stays at half the chord.
  EXPECT_EQ(s.Hx2, 7.0f);
  EXPECT_EQ(s.Hy2, 0.0f);
  EXPECT_EQ(s.Hx1, 5.0f);
}

TEST(SegmentTest, MoveSelectedHandles) {
  Segment unselected = withHandles(lineFrom(0, 0, 10, 0), 3, 3, 6, 6);
  unselected.SelH1 = 1;
  // Handles move only on a segment with selected vertices. Here the leftover handle selection is
  // cleared and the handle stays where it was.
  unselected.MoveSelectedHandles(5, 5);
  EXPECT_EQ(unselected.SelH1, 0);
  EXPECT_EQ(unselected.Hx1, 3.0f);

  Segment parabola = withHandles(lineFrom(0, 0, 10, 0), 5, 2, 0, 0);
  parabola.linetype = ltParabola;
  parabola.selectSeg();
  parabola.SelH1 = 1;
  parabola.MoveSelectedHandles(1, 3);
  EXPECT_EQ(parabola.Hx1, 6.0f);
  EXPECT_EQ(parabola.Hy1, 5.0f);
  // Handle 2 began at (0, 0), so it was set to handle 1's new position rather than moved by the
  // same offset.
  EXPECT_EQ(parabola.Hx2, 6.0f);
  EXPECT_EQ(parabola.Hy2, 5.0f);

  // For an arc the two numbers are the point the handle is dragged to.
  Segment arc = withHandles(lineFrom(0, 0, 10, 0), 5, 2, 5, 2);
  arc.linetype = ltArc;
  arc.selectSeg();
  arc.SelH1 = 1;
  arc.MoveSelectedHandles(8, -3);
  // The 8 along the chord is dropped, as in MoveArcHandle, and the -3 puts the handle on the other
  // side of the chord.
  EXPECT_EQ(arc.Hx1, 5.0f);
  EXPECT_EQ(arc.Hy1, -3.0f);
}

TEST(SegmentTest, MoveSelectedMovesSelectedVerticesAndKeepsAnArcsShape) {
  Segment whole = withHandles(lineFrom(0, 0, 10, 0), 3, 3, 6, 6);
  whole.selectSeg();
  whole.MoveSelected(1, 2);
  EXPECT_EQ(whole.Vx2, 11.0f);
  // With both vertices selected the whole segment moves, so both handles follow although neither
  // is selected.
  EXPECT_EQ(whole.Hy1, 5.0f);
  EXPECT_EQ(whole.Hy2, 8.0f);

  Segment spline = withHandles(lineFrom(0, 0, 10, 0), 3, 3, 6, 6);
  spline.linetype = ltSpline;
  spline.SelV2 = 1;
  spline.SelH2 = 1;
  spline.MoveSelected(1, 2);
  EXPECT_EQ(spline.Vx1, 0.0f);
  EXPECT_EQ(spline.Vx2, 11.0f);
  EXPECT_EQ(spline.Hx1, 3.0f);
  // With just one vertex selected, a spline handle moves only if it is selected itself: handle 2
  // goes from 6 to 7 and handle 1 stays at 3.
  EXPECT_EQ(spline.Hx2, 7.0f);

  // Swinging the end vertex a quarter turn about the start carries the handle along.
  Segment arc = withHandles(lineFrom(0, 0, 10, 0), 5, 3, 5, 3);
  arc.linetype = ltArc;
  arc.SelV2 = 1;
  arc.MoveSelected(-10, 10);
  // The end goes from (10, 0) to (0, 10), so the chord keeps its length and turns by 90 degrees,
  // which takes (5, 3) to (-3, 5). The turn is computed in floating point, hence the tolerance.
  EXPECT_NEAR(arc.Hx1, -3.0f, 1e-4);
  EXPECT_NEAR(arc.Hy1, 5.0f, 1e-4);
  EXPECT_EQ(arc.Hx2, arc.Hx1);
  EXPECT_EQ(arc.Hy2, arc.Hy1);

  // A chord of length 0 before the move counts as length 1.
  Segment dot = withHandles(lineFrom(0, 0, 0, 0), 1, 2, 1, 2);
  dot.linetype = ltArc;
  dot.SelV2 = 1;
  dot.MoveSelected(10, 0);
  // The chord grows from an assumed 1 to 10 with no turn, so (1, 2) becomes (10, 20). Without that
  // rule the ratio would divide by zero.
  EXPECT_EQ(dot.Hx1, 10.0f);
  EXPECT_EQ(dot.Hy1, 20.0f);

  Segment untouched = withHandles(lineFrom(0, 0, 10, 0), 5, 3, 5, 3);
  untouched.linetype = ltArc;
  untouched.SelH1 = 1;
  untouched.MoveSelected(4, 4);
  // MoveSelected does not move an arc's handle by itself; that is left to MoveSelectedHandles.
  EXPECT_EQ(untouched.Hx1, 5.0f);
  EXPECT_EQ(untouched.Vx2, 10.0f);
}

// Records calls on a small picture, and separate vertex and handle colours are passed to the
// drawing methods.
class SegmentDrawingTest : public ::testing::Test {
 protected:
  SegmentDrawingTest() : picture(200, 200) {
    picture.Scale(0, 0, 200, 200);
    picture.startRecording();
  }
  Picture picture;
  static constexpr std::int32_t kVertexColour = 0x0000DE;
  static constexpr std::int32_t kHandleColour = 0xDE0000;
};

TEST_F(SegmentDrawingTest, HandlesDrawnPerLineType) {
  struct Row {
    std::int32_t type;
    int boxes;
  };
  // A spline and a hidden line show both handles, an arc, a parabola and a box side show one, and
  // a line and a double mirror show none.
  const Row rows[] = {{ltLine, 0},   {ltSpline, 2}, {ltArc, 1},           {ltHidden, 2},
                      {ltParabola, 1}, {ltBoxSide, 1}, {ltDoubleMirror, 0}};
  for (const Row& row : rows) {
    picture.clearRecording();
    Segment s = withHandles(lineFrom(20, 20, 120, 20), 50, 60, 90, 60);
    s.linetype = row.type;
    s.SelH2 = 1;
    // Draws although neither vertex is selected. The rule that an unselected segment shows no
    // handles belongs to DrawVertices.
    s.DrawHandles(picture, kHandleColour, 4);
    EXPECT_EQ(picture.countCalls("Box") + picture.countCalls("FilledBox"), row.boxes)
        << "type " << row.type;
    if (row.boxes == 2) {
      // Handle 1 (state 0) is an outline, handle 2 (selected) a filled square.
      ASSERT_NE(picture.lastCall("Box"), nullptr);
      // The size is half the side of the square: 50 - 4 to 50 + 4 across and 60 - 4 to 60 + 4
      // down.
      EXPECT_EQ(picture.lastCall("Box")->args, (std::vector<double>{46, 56, 54, 64}));
      ASSERT_NE(picture.lastCall("FilledBox"), nullptr);
      EXPECT_EQ(picture.lastCall("FilledBox")->args, (std::vector<double>{86, 56, 94, 64}));
    }
  }
}

TEST_F(SegmentDrawingTest, DrawVerticesFillsSelectedVerticesAndDropsHandlesOfUnselected) {
  Segment s = withHandles(lineFrom(40, 40, 140, 40), 90, 80, 90, 80);
  s.linetype = ltSpline;
  s.SelV1 = 1;
  s.SelH1 = 1;
  s.SelH2 = 1;
  // With only one vertex selected the segment is not fully selected, so this call also clears both
  // handle states in the segment.
  s.DrawVertices(picture, kVertexColour, kHandleColour, 6);
  EXPECT_EQ(picture.countCalls("Circle"), 2);
  // The centre pixel tells a disc from a ring, since both are recorded as a Circle.
  EXPECT_EQ(picture.Point(40, 40), kVertexColour);   // selected: a filled disc
  EXPECT_EQ(picture.Point(140, 40), rgb(255, 255, 255));  // unselected: a ring
  // The filled disc must not leave its fill style behind, or later shapes on this picture would be
  // filled too.
  EXPECT_EQ(picture.FillStyle, 1);
  EXPECT_EQ(picture.countCalls("Box") + picture.countCalls("FilledBox"), 0);
  EXPECT_EQ(s.SelH1, 0);
  EXPECT_EQ(s.SelH2, 0);

  // Now both vertices are selected, so the handles are drawn and handle 1 keeps its state. Handle
  // 2 was cleared by the previous call and appears as an outline.
  s.selectSeg();
  s.SelH1 = 1;
  s.DrawVertices(picture, kVertexColour, kHandleColour, 6);
  EXPECT_EQ(picture.countCalls("FilledBox"), 1);
  EXPECT_EQ(picture.countCalls("Box"), 1);
  EXPECT_EQ(s.SelH1, 1);
}

TEST_F(SegmentDrawingTest, LargeVertexRadii) {
  const Segment s = lineFrom(10, 20, 30, 40);
  // The second argument picks the vertex, 0 for the start and 1 for the end. For size 4 the radii
  // are 6 and 8, so the two ends can be told apart.
  s.DrawLargeVertex(picture, 0, kVertexColour, 4);
  ASSERT_NE(picture.lastCall("Circle"), nullptr);
  EXPECT_EQ(picture.lastCall("Circle")->args, (std::vector<double>{10, 20, 6}));
  s.DrawLargeVertex(picture, 1, kVertexColour, 4);
  EXPECT_EQ(picture.lastCall("Circle")->args, (std::vector<double>{30, 40, 8}));
}

}  // namespace
}  // namespace farnolia
