/*
 * Reshapes the selected segments by mapping them from the measured box onto its reshaped sides. A
 * drag changes the four sides of effectBox; these are sampled into four edge tables, and each
 * point is then interpolated between the left and right tables and between the top and bottom
 * ones. The box's minX, minY, width and height stay as measured throughout a drag, since they
 * describe where the points come from. After a change to the sides the tables must be sampled
 * again before a preview or an apply, or the old shape is used.
 */
#include "patterneditor/tools/group_effects.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

std::int32_t GroupEffectKind = geNone;
EdgeTable edgeLeftX{};
EdgeTable edgeRightX{};
EdgeTable edgeTopY{};
EdgeTable edgeBottomY{};

namespace {

enum SideIndex { sideTop = 0, sideRight = 1, sideBottom = 2, sideLeft = 3 };
constexpr int kLastTableIndex = 100;

// Set by a button-down and cleared by the release, a cancel or a new choice of effect; moves are
// ignored while it is false.
bool dragging = false;

Segment& side(int index) { return effectBox.sides[index]; }

std::int16_t sideLineType(std::int32_t kind) {
  switch (kind) {
    case geScale: return ltBoxSide;
    case geDistortionLines: return ltLine;
    default: return ltSpline;
  }
}

std::int32_t kindOfText(const std::string& text) {
  if (text == "Scale") return geScale;
  if (text == "Distortion Lines") return geDistortionLines;
  if (text == "Distortion Splines") return geDistortionSplines;
  return geNone;
}

// Hit test of one side: its node code plus the side's offset, 0 for nothing.
std::int32_t sideHit(int index, std::int32_t x, std::int32_t y) {
  const std::int32_t code = side(index).PointSelected(x, y, editorState.handleSize);
  // Five codes are set aside for each side: handle 1 of the right side, index 1, becomes 1 + 5 =
  // 6, which is bhRightHandle1.
  return code == hitNothing ? 0 : code + 5 * index;
}

// The corner codes name the start vertex of a side and the end vertex of the side before it.
void moveCorner(std::int32_t code, float dx, float dy) {
  int starting = 0;
  switch (code) {
    case bhTopLeft: starting = sideTop; break;
    case bhTopRight: starting = sideRight; break;
    case bhBottomRight: starting = sideBottom; break;
    case bhBottomLeft: starting = sideLeft; break;
    // Handle, inside and outside codes leave the corners alone, so the spline effect can pass the
    // same code to moveCorner and moveSideHandle.
    default: return;
  }
  // Each corner is stored twice, as the start of one side and the end of the side before, and both
  // copies must move together or the box comes apart. For the top-left corner, (0 + 3) % 4 = 3
  // picks the left side.
  Segment& next = side(starting);
  Segment& previous = side((starting + 3) % 4);
  next.Vx1 += dx;
  next.Vy1 += dy;
  previous.Vx2 += dx;
  previous.Vy2 += dy;
}

// A side handle of the Distortion Splines: top and bottom handles move up and down, left and
// right ones sideways.
void moveSideHandle(std::int32_t code, float dx, float dy) {
  switch (code) {
    case bhTopHandle1: side(sideTop).Hy1 += dy; break;
    case bhTopHandle2: side(sideTop).Hy2 += dy; break;
    case bhBottomHandle1: side(sideBottom).Hy1 += dy; break;
    case bhBottomHandle2: side(sideBottom).Hy2 += dy; break;
    case bhRightHandle1: side(sideRight).Hx1 += dx; break;
    case bhRightHandle2: side(sideRight).Hx2 += dx; break;
    case bhLeftHandle1: side(sideLeft).Hx1 += dx; break;
    case bhLeftHandle2: side(sideLeft).Hx2 += dx; break;
    default: break;
  }
}

void fillConstant(EdgeTable& table, float value) { table.fill(value); }

void fillLinear(EdgeTable& table, float from, float to) {
  // The table has 101 entries but 100 steps, so entry 0 is the start and entry 100 the end.
  const float step = (to - from) / 100;
  for (int k = 0; k <= kLastTableIndex; ++k) table[k] = from + static_cast<float>(k) * step;
}

// Row or column of a vertex in the measured box; a vertex outside it takes the nearest one.
int tableIndex(double offset, double size) {
  // An offset of 30 in a size of 120 gives entry 25.
  const double index = roundHalfEven(offset * 100 / size);
  // Written as a negation so that a NaN also ends up at 0 and never reaches the integer cast.
  if (!(index > 0)) return 0;
  return index >= kLastTableIndex ? kLastTableIndex : static_cast<int>(index);
}

struct TablePlace {
  int row = 0;
  int column = 0;
};

// The row selects the left and right edges, the column the top and bottom ones. With minX 100,
// width 200 and edges at 120 and 220, an old x of 150 becomes 50 * 100 / 200 + 120 = 145. The
// fraction is not clamped, so a handle outside the measured box is extrapolated.
void mapPoint(float& x, float& y, const TablePlace& place, float oldX, float oldY) {
  const EffectBox& box = effectBox;
  const double left = edgeLeftX[place.row];
  const double top = edgeTopY[place.column];
  x = static_cast<float>((oldX - box.minX) * (edgeRightX[place.row] - left) / box.width + left);
  y = static_cast<float>((oldY - box.minY) * (edgeBottomY[place.column] - top) / box.height + top);
}

// The eight coordinates of a segment as the box maps them, all from the old ones. Handle 1
// takes the table place of the start vertex, handle 2 that of the end vertex.
void mapSegment(Segment& target, const Segment& source) {
  const EffectBox& box = effectBox;
  TablePlace start;
  TablePlace end;
  start.row = tableIndex(static_cast<double>(source.Vy1) - box.minY, box.height);
  start.column = tableIndex(static_cast<double>(source.Vx1) - box.minX, box.width);
  end.row = tableIndex(static_cast<double>(source.Vy2) - box.minY, box.height);
  end.column = tableIndex(static_cast<double>(source.Vx2) - box.minX, box.width);
  // applyGroupEffect passes one segment as both source and target, so the old coordinates have to
  // be saved before the first point is written.
  const Segment old = source;
  mapPoint(target.Vx1, target.Vy1, start, old.Vx1, old.Vy1);
  mapPoint(target.Hx1, target.Hy1, start, old.Hx1, old.Hy1);
  mapPoint(target.Vx2, target.Vy2, end, old.Vx2, old.Vy2);
  mapPoint(target.Hx2, target.Hy2, end, old.Hx2, old.Hy2);
}

// The mapping divides by the measured size, which a measure makes at least 20.
bool boxMeasured() { return effectBox.width > 0 && effectBox.height > 0; }

}  // namespace

void chooseGroupEffect(const std::string& text) {
  GroupEffectKind = kindOfText(text);
  dragging = false;
  // The measured box is the base for everything below: the sides get their line type, are drawn
  // and sampled, and only then can the preview map through the tables.
  measureSelection();
  buildEffectBox();
  applySelectionTransform();
  drawEffectBox();
  sampleEffectBoxSides();
  previewGroupEffect();
}

void groupEffectMouseDown() {
  const EditorPoint down = editorState.mouseDownPoint;
  // The code is fixed here for the whole drag, so the grabbed corner or handle stays grabbed even
  // when the mouse moves off it.
  editorState.boxHitCode = hitTestEffectBox(down.x, down.y);
  editorState.lastMousePoint = down;
  dragging = true;
}

void groupEffectMouseMove() {
  if (!dragging) return;
  redrawPattern(kMousePlotMode);
  dragEffectBox();
  drawEffectBox();
  // Updated last, because the drag works with the difference between this point and the move
  // point; updating it earlier would make that difference zero.
  editorState.lastMousePoint = editorState.mouseMovePoint;
}

void groupEffectMouseUp() {
  // Ending the effect first means that the sampling below leaves the edge tables as they were.
  if (editorState.boxHitCode == bhOutside) endGroupEffect();
  redrawPattern(kMousePlotMode);
  drawEffectBox();
  sampleEffectBoxSides();
  previewGroupEffect();
  dragging = false;
}

void groupEffectMouseCancel() {
  drawEffectBox();
  dragging = false;
}

bool groupEffectDragging() { return dragging; }

void buildEffectBox() {
  // Without this return, kind 0 would get the spline type, which is the default of sideLineType.
  if (GroupEffectKind == geNone) return;
  const std::int16_t type = sideLineType(GroupEffectKind);
  for (Segment& s : effectBox.sides) s.SetLineType(type);
  drawEffectBox();
}

void drawEffectBox() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  picture->AutoRedraw = true;
  for (const Segment& s : effectBox.sides) {
    // drawSegment takes no segment argument; what it draws is handed over in workSegment.
    workSegment.Copy(s);
    drawSegment(*picture, kCommonPlotMode);
  }
  const std::int32_t size = editorState.handleSize;
  for (Segment& s : effectBox.sides) {
    switch (GroupEffectKind) {
      case geDistortionLines:
        s.DrawVertices(*picture, ltvoNODECOLOR, LTVOHANDLECOLOR, size);
        break;
      case geDistortionSplines:
        s.DrawHandles(*picture, LTVOHANDLECOLOR, size);
        s.DrawVertices(*picture, ltvoNODECOLOR, LTVOHANDLECOLOR, size);
        break;
      case geScale:
        s.DrawVertices(*picture, ltvoNODECOLOR, LTVOHANDLECOLOR, size);
        s.DrawHandles(*picture, LTVOHANDLECOLOR, size);
        break;
      default:
        break;
    }
  }
}

std::int32_t hitTestEffectBox(std::int32_t x, std::int32_t y) {
  // Each side's end vertex is the next side's start, reported as that corner.
  constexpr std::int32_t endToCorner[4] = {bhTopRight, bhBottomRight, bhBottomLeft, bhTopLeft};
  // The first side that reports a hit wins, in the order top, right, bottom, left. Nodes are
  // tested before the rectangle, so a node lying on or beyond its border can still be grabbed.
  for (int index = sideTop; index <= sideLeft; ++index) {
    const std::int32_t code = sideHit(index, x, y);
    if (code == 0) continue;
    // A corner gets one code whichever side reports it: the end vertex of the top side comes back
    // as bhTopRight, just like the start of the right side.
    return code == 5 * index + hitEndVertex ? endToCorner[index] : code;
  }
  const EffectBox& box = effectBox;
  if (x < box.hitMinX || x > box.hitMaxX || y < box.hitMinY || y > box.hitMaxY) return bhOutside;
  return bhInside;
}

void dragEffectBox() {
  const float dx = static_cast<float>(editorState.mouseMovePoint.x - editorState.lastMousePoint.x);
  const float dy = static_cast<float>(editorState.mouseMovePoint.y - editorState.lastMousePoint.y);
  const std::int32_t code = editorState.boxHitCode;
  switch (GroupEffectKind) {
    case geScale:
      // Scale reads the mouse points itself instead of using dx and dy, because its sizes are
      // distances from the box centre.
      scaleEffectBox();
      break;
    case geDistortionLines:
      moveCorner(code, dx, dy);
      break;
    case geDistortionSplines:
      moveCorner(code, dx, dy);
      moveSideHandle(code, dx, dy);
      break;
    default:
      return;
  }
  drawEffectBox();
}

void scaleEffectBox() {
  const EffectBox& box = effectBox;
  const EditorPoint last = editorState.lastMousePoint;
  const EditorPoint move = editorState.mouseMovePoint;
  const double ax = std::fabs(last.x - static_cast<double>(box.centreX));
  const double ay = std::fabs(last.y - static_cast<double>(box.centreY));
  const double d = std::sqrt(ax * ax + ay * ay);
  // The angle is rounded to a whole table index and kept within 0 to 360, so the lookup stays
  // inside that range.
  const int k = std::clamp(static_cast<int>(roundHalfEven(box.diagonalAngle)), 0, 360);
  // A corner drag takes its proportions from the diagonal angle: at 30 and d = 100 the half sizes
  // are about 86.6 and 50. The scale functions here do not change that angle, so a corner drag
  // after a one-way stretch returns to those proportions.
  const float halfWidth = static_cast<float>(std::fabs(cosTable[k] * d));
  const float halfHeight = static_cast<float>(std::fabs(sinTable[k] * d));
  switch (editorState.boxHitCode) {
    case bhTopHandle1:
    case bhBottomHandle1:
      scaleEffectBoxY(static_cast<float>(ay));
      break;
    case bhRightHandle1:
    case bhLeftHandle1:
      scaleEffectBoxX(static_cast<float>(ax));
      break;
    case bhTopLeft:
    case bhTopRight:
    case bhBottomRight:
    case bhBottomLeft:
      scaleEffectBoxBoth(halfWidth, halfHeight);
      break;
    case bhInside:
      moveEffectBox(static_cast<float>(move.x - last.x), static_cast<float>(move.y - last.y));
      break;
    // The second handles have no case here, so dragging one does not resize the box.
    default:
      break;
  }
  for (Segment& s : effectBox.sides) s.SetLineType(ltBoxSide);
  sampleEffectBoxSides();
  previewGroupEffect();
  drawEffectBox();
}

// Sets the left and right edges evenly about the centre: a centre of 100 and a half width of 30
// give 70 and 130. Both copies of each corner are written, and the hit rectangle follows. The
// measured minX and width are left alone, because the mapping still needs them as its source.
void scaleEffectBoxX(float halfWidth) {
  EffectBox& box = effectBox;
  const float left = box.centreX - halfWidth;
  const float right = box.centreX + halfWidth;
  side(sideTop).Vx1 = left;
  side(sideLeft).Vx2 = left;
  side(sideLeft).Vx1 = left;
  side(sideBottom).Vx2 = left;
  side(sideLeft).Hx1 = left;
  side(sideTop).Vx2 = right;
  side(sideRight).Vx1 = right;
  side(sideRight).Vx2 = right;
  side(sideBottom).Vx1 = right;
  side(sideRight).Hx1 = right;
  box.hitMinX = left;
  box.hitMaxX = right;
}

void scaleEffectBoxY(float halfHeight) {
  EffectBox& box = effectBox;
  const float top = box.centreY - halfHeight;
  const float bottom = box.centreY + halfHeight;
  side(sideTop).Vy1 = top;
  side(sideTop).Vy2 = top;
  side(sideLeft).Vy2 = top;
  side(sideRight).Vy1 = top;
  side(sideTop).Hy1 = top;
  side(sideRight).Vy2 = bottom;
  side(sideBottom).Vy1 = bottom;
  side(sideBottom).Vy2 = bottom;
  side(sideLeft).Vy1 = bottom;
  side(sideBottom).Hy1 = bottom;
  box.hitMinY = top;
  box.hitMaxY = bottom;
}

void scaleEffectBoxBoth(float halfWidth, float halfHeight) {
  scaleEffectBoxY(halfHeight);
  scaleEffectBoxX(halfWidth);
}

void moveEffectBox(float dx, float dy) {
  for (Segment& s : effectBox.sides) {
    s.Vx1 += dx;
    s.Vy1 += dy;
    s.Vx2 += dx;
    s.Vy2 += dy;
    s.Hx1 += dx;
    s.Hy1 += dy;
  }
  EffectBox& box = effectBox;
  // The centre moves along so that a later resize works about the new position; minX and minY
  // stay, since the mapping starts from the unmoved segments.
  box.centreX += dx;
  box.centreY += dy;
  box.hitMinX += dx;
  box.hitMaxX += dx;
  box.hitMinY += dy;
  box.hitMaxY += dy;
}

void sampleEffectBoxSides() {
  const Segment& top = side(sideTop);
  const Segment& right = side(sideRight);
  const Segment& bottom = side(sideBottom);
  const Segment& left = side(sideLeft);
  switch (GroupEffectKind) {
    case geScale:
      // Scaled sides are straight and parallel to the axes, so one coordinate fills a whole table.
      fillConstant(edgeLeftX, left.Vx1);
      fillConstant(edgeRightX, right.Vx1);
      fillConstant(edgeTopY, top.Vy1);
      fillConstant(edgeBottomY, bottom.Vy1);
      break;
    case geDistortionLines:
      // Corners: top-left top.V1, top-right right.V1, bottom-right bottom.V1, bottom-left left.V1.
      fillLinear(edgeLeftX, top.Vx1, left.Vx1);
      fillLinear(edgeRightX, right.Vx1, bottom.Vx1);
      fillLinear(edgeTopY, top.Vy1, right.Vy1);
      fillLinear(edgeBottomY, left.Vy1, bottom.Vy1);
      break;
    case geDistortionSplines:
      // The sides run round the box, so the left one goes from bottom to top and the bottom one
      // from right to left. Their ends and controls are passed in reverse to make the tables run
      // top to bottom and left to right.
      sampleBezierSide(edgeLeftX, left.Vx2, left.Vx1, left.Hx2, left.Hx1);
      sampleBezierSide(edgeRightX, right.Vx1, right.Vx2, right.Hx1, right.Hx2);
      sampleBezierSide(edgeTopY, top.Vy1, top.Vy2, top.Hy1, top.Hy2);
      sampleBezierSide(edgeBottomY, bottom.Vy2, bottom.Vy1, bottom.Hy2, bottom.Hy1);
      break;
    default:
      break;
  }
}

void sampleBezierSide(EdgeTable& table, float start, float end, float control1, float control2) {
  for (int i = 0; i <= kLastTableIndex; ++i) {
    const auto& w = bernsteinTable[i];
    // One coordinate of a cubic Bezier curve. At the middle the weights are 1/8, 3/8, 3/8 and 1/8,
    // so start 0, controls 0 and 100 and end 100 give 50.
    table[i] = static_cast<float>(static_cast<double>(w[0]) * start +
                                  static_cast<double>(w[1]) * control1 +
                                  static_cast<double>(w[2]) * control2 +
                                  static_cast<double>(w[3]) * end);
  }
}

void previewGroupEffect() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr || !boxMeasured()) return;
  // Set once before the loop: mapSegment writes only coordinates, so the colour survives from
  // segment to segment. It has to come after drawEffectBox, which copies the box sides into
  // workSegment.
  workSegment.setColor(previewColor);
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const Segment& segment = patternSegment(i);
    if (!segment.SegSelected()) continue;
    mapSegment(workSegment, segment);
    workSegment.linetype = segment.linetype;
    drawSegment(*picture, kCommonPlotMode);
  }
}

void applyGroupEffect() {
  // An unmeasured box would divide by zero in the mapping; the pattern is then left as it is and
  // only redrawn.
  if (boxMeasured()) {
    const std::int32_t count = segmentCount();
    for (std::int32_t i = 0; i < count; ++i) {
      Segment& segment = patternSegment(i);
      // The segments are changed in place, so a second call without a new measurement would map
      // points that have already been mapped.
      if (segment.SegSelected()) mapSegment(segment, segment);
    }
  }
  redrawPattern(kCommonPlotMode);
}

void endGroupEffect() { GroupEffectKind = geNone; }

}  // namespace farnolia
