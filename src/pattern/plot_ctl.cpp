/*
 * Fills the shared weight and angle tables and draws single segments, runs of straight segments
 * and mirror lines. The tables hold zeros until initPlotTables has run, so it must come before any
 * imaging or drawing that reads them. Segments are taken from workSegment: straight ones become
 * lines, curves are flattened into one shared point list and drawn as polylines. SegmentRun
 * gathers joined straight segments and hands the others to drawSegment.
 */
#include "pattern/plot_ctl.h"

#include <cmath>

#include "pattern/arc_flattener.h"
#include "pattern/segment.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

BernsteinTable bernsteinTable{};
std::array<float, 361> cosTable{};
std::array<float, 361> sinTable{};

namespace {

constexpr int kDrawSteps = 25;
constexpr int kFirstMirrorWidth = 2;

// Overwritten by each curve, so its points are good only until the next one is flattened.
PointList drawPoints;

std::int32_t drawColour() { return workSegment.getColor(drawColorIndex); }

void drawPolyline(DrawSurface& picture, int count) {
  // A single point makes no line. The count may not exceed kPointListSlots, the size of the array
  // below.
  if (count <= 1) return;
  std::array<UserPoint, kPointListSlots> points;
  for (int i = 0; i < count; ++i) points[static_cast<std::size_t>(i)] = {drawPoints[i].x, drawPoints[i].y};
  picture.Polyline(std::span<const UserPoint>(points.data(), static_cast<std::size_t>(count)), drawColour());
}

// Has to stay the same test as the one at the end of drawSegment: gathered segments skip that
// code, so a difference would lose markers.
bool nodeMarkersDrawn() {
  return editorState.mnuShowVertices && hideNodes == 0 && editorState.PatPic != nullptr;
}

void handle2OnHandle1(Segment& segment) {
  segment.Hx2 = segment.Hx1;
  segment.Hy2 = segment.Hy1;
}

}  // namespace

// At i = 50 the cubic weights are 0.125, 0.375, 0.375, 0.125 and the quadratic ones 0.25, 0.5,
// 0.25.
void initPlotTables() {
  for (int i = 0; i <= 100; ++i) {
    const double t = static_cast<float>(i / 100.0);
    const double u = 1.0 - t;
    auto& row = bernsteinTable[i];
    row[0] = static_cast<float>(std::pow(u, 3));
    row[1] = static_cast<float>(3 * t * std::pow(u, 2));
    row[2] = static_cast<float>(3 * std::pow(t, 2) * u);
    row[3] = static_cast<float>(std::pow(t, 3));
    row[4] = static_cast<float>(std::pow(u, 2));
    row[5] = static_cast<float>(2 * t * u);
    row[6] = static_cast<float>(std::pow(t, 2));
  }
  // Degree 360 has its own entry because Segment::Angle can return it.
  for (int degree = 0; degree <= 360; ++degree) {
    const double angle = degree * kDegreeFactor;
    cosTable[degree] = static_cast<float>(std::cos(angle));
    sinTable[degree] = static_cast<float>(std::sin(angle));
  }
}

void drawSegment(DrawSurface& picture, int /*plotMode*/) {
  // One selected vertex is enough for the segment to be drawn.
  if (drawSelectedOnly != 0 && workSegment.SelV1 <= 0 && workSegment.SelV2 <= 0) return;
  picture.DrawWidth = ltvoLINEWIDTH;
  switch (workSegment.linetype) {
    case ltLine:
    case ltBoxSide:
      picture.Line(workSegment.Vx1, workSegment.Vy1, workSegment.Vx2, workSegment.Vy2,
                   drawColour());
      break;
    case ltSpline:
      drawSplineSegment(picture);
      break;
    case ltArc:
      // Changes the copy in workSegment, not the pattern.
      handle2OnHandle1(workSegment);
      drawArcSegment(picture, 1);
      break;
    case ltParabola:
      // A parabola is the cubic whose two inner control points both lie at handle 1.
      handle2OnHandle1(workSegment);
      drawSplineSegment(picture);
      break;
    default:
      break;
  }
  picture.DrawWidth = 1;
  if (editorState.mnuShowVertices && hideNodes == 0 && editorState.PatPic != nullptr) {
    workSegment.DrawVertices(*editorState.PatPic, ltvoNODECOLOR, LTVOHANDLECOLOR,
                             editorState.handleSize);
  }
}

bool SegmentRun::gathering() { return drawSelectedOnly == 0 && !nodeMarkersDrawn(); }

void SegmentRun::draw(int plotMode) {
  if (!isStraight(workSegment) || !gathering()) {
    // What was gathered comes earlier in the pattern, so it must reach the picture before this
    // segment.
    flush();
    drawSegment(picture_, plotMode);
    return;
  }
  drawStraight({workSegment.Vx1, workSegment.Vy1}, {workSegment.Vx2, workSegment.Vy2}, drawColour());
}

void SegmentRun::flush() {
  // Makes a repeated flush harmless.
  if (points_.empty()) return;
  picture_.DrawWidth = ltvoLINEWIDTH;
  picture_.Polyline(points_, colour_);
  picture_.DrawWidth = 1;
  points_.clear();
}

void drawSplineSegment(DrawSurface& picture, int /*unused*/) {
  const int count = theArcFlattener.getSplinePoints(drawPoints, fmPoints, workSegment, kDrawSteps);
  drawPolyline(picture, count);
}

void drawArcSegment(DrawSurface& picture, int /*unused*/) {
  const int count = theArcFlattener.getArc(drawPoints, fmCircle, workSegment, kDrawSteps);
  // A negative count means the list holds circle values, not points: the centre in slot 0, the
  // radius in the x of slot 1 and the last two arguments of Circle in slot 2.
  if (count < 0) {
    picture.Circle(drawPoints[0].x, drawPoints[0].y, drawPoints[1].x, drawColour(),
                   drawPoints[2].x, drawPoints[2].y);
    return;
  }
  drawPolyline(picture, count);
}

void drawMirrorLine(DrawSurface& picture, std::int32_t index, int /*unused*/) {
  const Segment& mirror = mirrorSegments(index);
  if (index == 0) {
    // The caller's width is put back, and the other mirrors are drawn with whatever width is set.
    const int width = picture.DrawWidth;
    picture.DrawWidth = kFirstMirrorWidth;
    picture.Line(mirror.Vx1, mirror.Vy1, mirror.Vx2, mirror.Vy2, mirrorShade);
    picture.DrawWidth = width;
    return;
  }
  picture.Line(mirror.Vx1, mirror.Vy1, mirror.Vx2, mirror.Vy2, ltvoMIRRORCOLOR);
}

}  // namespace farnolia
