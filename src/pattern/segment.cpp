/*
 * Holds the geometry, selection and drawing of one segment, made of two vertices, two handles and
 * a state for each of them. A state above 0 means selected or grabbed, and moving and drawing both
 * go by it. Box selection and drawing treat the handles as usable only while both vertices are
 * selected, and clear or ignore them otherwise. An arc is shaped by handle 1, with handle 2 kept
 * as its copy, so moving one end of an arc recomputes the handle from the chord before and after.
 */
#include "pattern/segment.h"

#include <cmath>
#include <utility>

#include "common/rounding.h"
#include "platform/picture.h"

namespace farnolia {

namespace {

// Chord angle of the segment in radians as the segment code uses it: whole degrees times the
// degree factor, kept in single precision.
float radiansOf(std::int32_t wholeDegrees) {
  return static_cast<float>(wholeDegrees * kDegreeFactor);
}

// The square's side is twice halfSide and its edges count as inside. The edges are rounded to
// single precision before the comparison.
bool insideSquare(float px, float py, float halfSide, std::int32_t x, std::int32_t y) {
  const double left = static_cast<float>(px - halfSide);
  const double right = static_cast<float>(px + halfSide);
  const double top = static_cast<float>(py - halfSide);
  const double bottom = static_cast<float>(py + halfSide);
  return left <= x && x <= right && top <= y && y <= bottom;
}

// Expects the corners in ascending order, which BoxSel sees to; otherwise nothing would be inside.
// Points on the border count.
bool insideBox(float px, float py, std::int32_t x1, std::int32_t y1, std::int32_t x2,
               std::int32_t y2) {
  return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

std::int32_t grabbedState(std::int32_t state) {
  return (state == nsSelected || state == nsSelectedGrabbed) ? nsSelectedGrabbed : nsGrabbed;
}

std::int32_t toggledState(std::int32_t state) { return state <= 0 ? nsSelected : nsNone; }

// A grab is a surplus of 2 on the state: 3 falls back to 1 and 2 to 0, while 1 and 0 stay.
std::int32_t droppedGrab(std::int32_t state) { return state > 1 ? state - 2 : state; }

// V1 + (V2 - V1) / n for one coordinate.
float fractionOfChord(float v1, float v2, double n) {
  const float difference = v2 - v1;
  return static_cast<float>(v1 + difference / n);
}

}  // namespace

// Turns the handle's offset from the start by minus the chord angle and keeps the sign of the part
// across the chord. For a chord from (0,0) to (10,0) and a handle at (5,3) that part is 3, so the
// result is 1; a handle on the chord gives 0.
std::int32_t Segment::ArcDir() const {
  const double a = radiansOf(Angle());
  const float dy = Hy1 - Vy1;
  const float dx = Hx1 - Vx1;
  const double across = dy * std::cos(-a) + dx * std::sin(-a);
  if (across > 0) return 1;
  if (across < 0) return -1;
  return 0;
}

// Toggles the vertex when it lies in the box and returns 2 for selected, 1 for unselected, 0 for
// not hit. Unselecting also drops the handles, which need both vertices selected.
std::int16_t Segment::BoxSelV1(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                               std::int32_t y2) {
  if (!insideBox(Vx1, Vy1, x1, y1, x2, y2)) return 0;
  if (SelV1 <= 0) {
    SelV1 = nsSelected;
    return 2;
  }
  SelV1 = nsNone;
  SelH1 = nsNone;
  SelH2 = nsNone;
  return 1;
}

// The counterpart for the end vertex, with 8 and 4 in place of 2 and 1, so that the two results
// can be added without ambiguity.
std::int16_t Segment::BoxSelV2(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                               std::int32_t y2) {
  if (!insideBox(Vx2, Vy2, x1, y1, x2, y2)) return 0;
  if (SelV2 <= 0) {
    SelV2 = nsSelected;
    return 8;
  }
  SelV2 = nsNone;
  SelH1 = nsNone;
  SelH2 = nsNone;
  return 4;
}

void Segment::BoxSelH1(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (insideBox(Hx1, Hy1, x1, y1, x2, y2) && SegSelected()) SelH1 = toggledState(SelH1);
}

void Segment::BoxSelH2(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (insideBox(Hx2, Hy2, x1, y1, x2, y2) && SegSelected()) SelH2 = toggledState(SelH2);
}

// Puts the caller's corners in order as well, since they are references. A start newly selected
// (2) and an end just unselected (4) give the code 6.
std::int16_t Segment::BoxSel(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2,
                             std::int32_t& y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const std::int16_t code =
      static_cast<std::int16_t>(BoxSelV1(x1, y1, x2, y2) + BoxSelV2(x1, y1, x2, y2));
  // The handles come after the vertices, because they test the vertex states just set: one box
  // around the whole segment selects vertices and handles together.
  BoxSelH1(x1, y1, x2, y2);
  BoxSelH2(x1, y1, x2, y2);
  return code;
}

// Grabs one point at most. The vertices are tested first, so a vertex wins over a handle lying on
// it.
std::int32_t Segment::PointSelected(std::int32_t x, std::int32_t y, std::int32_t handleSize) {
  const float h = static_cast<float>(handleSize);
  if (insideSquare(Vx1, Vy1, h, x, y)) {
    SelV1 = grabbedState(SelV1);
    return hitStartVertex;
  }
  if (insideSquare(Vx2, Vy2, h, x, y)) {
    SelV2 = grabbedState(SelV2);
    return hitEndVertex;
  }
  if (insideSquare(Hx1, Hy1, h, x, y)) {
    SelH1 = grabbedState(SelH1);
    return hitHandle1;
  }
  if (insideSquare(Hx2, Hy2, h, x, y)) {
    SelH2 = grabbedState(SelH2);
    return hitHandle2;
  }
  return hitNothing;
}

void Segment::ClearPointSelect() {
  SelV1 = droppedGrab(SelV1);
  SelV2 = droppedGrab(SelV2);
  SelH1 = droppedGrab(SelH1);
  SelH2 = droppedGrab(SelH2);
}

void Segment::MoveSelectedHandles(std::int32_t dx, std::int32_t dy) {
  // Without both vertices selected no handle moves, and a leftover handle selection is dropped.
  if (!SegSelected()) {
    UnSelectHandles();
    return;
  }
  if (SelH1 > 0) {
    if (linetype == ltArc) {
      MoveArcHandle(dx, dy);
    } else {
      Hx1 = static_cast<float>(Hx1 + dx);
      Hy1 = static_cast<float>(Hy1 + dy);
    }
  }
  if (SelH2 > 0) {
    Hx2 = static_cast<float>(Hx2 + dx);
    Hy2 = static_cast<float>(Hy2 + dy);
  }
  // A parabola has one control point, so handle 2 is put back onto handle 1 whichever of them was
  // moved.
  if (linetype == ltParabola) {
    Hx2 = Hx1;
    Hy2 = Hy1;
  }
}

void Segment::Move(double dx, double dy) {
  Vx1 = static_cast<float>(Vx1 + dx);
  Vx2 = static_cast<float>(Vx2 + dx);
  Hx1 = static_cast<float>(Hx1 + dx);
  Hx2 = static_cast<float>(Hx2 + dx);
  Vy1 = static_cast<float>(Vy1 + dy);
  Vy2 = static_cast<float>(Vy2 + dy);
  Hy1 = static_cast<float>(Hy1 + dy);
  Hy2 = static_cast<float>(Hy2 + dy);
}

// Scales about the origin, not about the segment, so a segment elsewhere also changes its place.
void Segment::scaleXY(float sx, float sy) {
  Vx1 *= sx;
  Vx2 *= sx;
  Hx1 *= sx;
  Hx2 *= sx;
  Vy1 *= sy;
  Vy2 *= sy;
  Hy1 *= sy;
  Hy2 *= sy;
}

void Segment::UnSelectSeg() {
  SelV1 = nsNone;
  SelV2 = nsNone;
  SelH1 = nsNone;
  SelH2 = nsNone;
}

void Segment::selectSeg() {
  SelV1 = nsSelected;
  SelV2 = nsSelected;
}

void Segment::UnSelectHandles() {
  SelH1 = nsNone;
  SelH2 = nsNone;
}

// Resets the handles to the default places for the type, so an earlier curve shape is lost. Types
// without a case, such as the plain line, leave the handles where they are.
void Segment::SetLineType(std::int16_t type) {
  linetype = type;
  auto placeHandle1 = [this](double n) {
    Hx1 = fractionOfChord(Vx1, Vx2, n);
    Hy1 = fractionOfChord(Vy1, Vy2, n);
  };
  auto placeHandle2 = [this](double n) {
    Hx2 = fractionOfChord(Vx1, Vx2, n);
    Hy2 = fractionOfChord(Vy1, Vy2, n);
  };
  auto handle2OnHandle1 = [this] {
    Hx2 = Hx1;
    Hy2 = Hy1;
  };
  switch (type) {
    case ltSpline:
      // The handles at one and two thirds of the chord make the cubic start out straight: for a
      // chord from 0 to 90 they lie at 30 and 60.
      placeHandle1(3);
      Hx2 = static_cast<float>(Vx1 + 2.0 * static_cast<float>(Vx2 - Vx1) / 3.0);
      Hy2 = static_cast<float>(Vy1 + 2.0 * static_cast<float>(Vy2 - Vy1) / 3.0);
      break;
    case ltArc:
    case ltParabola:
      // With the handle in the middle of the chord, the curve starts out flat.
      placeHandle1(2);
      handle2OnHandle1();
      break;
    case ltHidden:
      placeHandle1(2);
      Hx2 = static_cast<float>(Vx1 + 2.0 * static_cast<float>(Vx2 - Vx1) / 3.0);
      Hy2 = static_cast<float>(Vy1 + 2.0 * static_cast<float>(Vy2 - Vy1) / 3.0);
      break;
    case ltSingleMirror:
      placeHandle1(2);
      placeHandle2(4);
      break;
    case ltBoxSide:
      placeHandle1(2);
      break;
    default:
      break;
  }
}

// Asks for exactly nsSelected, so a segment with a grabbed vertex does not count.
bool Segment::SegSelected() const { return SelV1 == nsSelected && SelV2 == nsSelected; }

void Segment::Copy(const Segment& source) {
  Vx1 = source.Vx1;
  Vy1 = source.Vy1;
  Vx2 = source.Vx2;
  Vy2 = source.Vy2;
  Hx1 = source.Hx1;
  Hy1 = source.Hy1;
  Hx2 = source.Hx2;
  Hy2 = source.Hy2;
  SelV1 = source.SelV1;
  SelV2 = source.SelV2;
  SelH1 = source.SelH1;
  SelH2 = source.SelH2;
  linetype = source.linetype;
  colors_[0] = source.getColor(0);
  colors_[1] = source.getColor(1);
}

// Swaps ends, handles and their states, so the same curve runs the other way.
void Segment::ReverseCopy(Segment& source) {
  if (source.linetype == ltArc) {
    // Changes the source too. An arc's shape is in handle 1, and the swap below fills the new
    // handle 1 from handle 2, so the two must agree first.
    source.Hx2 = source.Hx1;
    source.Hy2 = source.Hy1;
  }
  const Segment from = source;  // the source may be this segment itself
  Vx1 = from.Vx2;
  Vy1 = from.Vy2;
  Vx2 = from.Vx1;
  Vy2 = from.Vy1;
  Hx1 = from.Hx2;
  Hy1 = from.Hy2;
  Hx2 = from.Hx1;
  Hy2 = from.Hy1;
  SelV1 = from.SelV2;
  SelV2 = from.SelV1;
  SelH1 = from.SelH2;
  SelH2 = from.SelH1;
  linetype = from.linetype;
  colors_[0] = from.getColor(0);
  colors_[1] = from.getColor(1);
}

// Whole degrees from 0 to 360, taken from the absolute slope and then placed by the signs of dx
// and dy. With dx = -10 and dy = 10 the slope gives 45 and the result is 135. A slight fall to the
// right, dx = 1000 and dy = -1, rounds to 0 and returns 360, so tables indexed by the result need
// 361 entries.
std::int32_t Segment::Angle() const {
  // Handles vertical segments before the division by dx; a segment without length gets 0.
  if (Vx1 == Vx2) {
    if (Vy2 > Vy1) return 90;
    if (Vy2 < Vy1) return 270;
    return 0;
  }
  const float dy = Vy2 - Vy1;
  const float dx = Vx2 - Vx1;
  const double quotient = static_cast<double>(dy) / static_cast<double>(dx);
  const auto a =
      static_cast<std::int32_t>(roundHalfEven(std::atan(std::fabs(quotient)) * 180.0 / 3.14159));
  if (dy > 0 && dx < 0) return 180 - a;
  if (dy < 0 && dx > 0) return 360 - a;
  if (dy < 0 && dx < 0) return 180 + a;
  if (dy == 0 && dx < 0) return 180;
  return a;
}

// Scales end and handles about the start, which stays: with the start at 0, the end at 10 and a
// factor of 1.5, the end moves to 15. Handles scale by the same factor, so the curve keeps its
// shape.
void Segment::StretchV2(float factor) {
  auto stretch = [&](float& p, float fixed) { p = fixed + (p - fixed) * factor; };
  stretch(Vx2, Vx1);
  stretch(Vy2, Vy1);
  stretch(Hx1, Vx1);
  stretch(Hy1, Vy1);
  stretch(Hx2, Vx1);
  stretch(Hy2, Vy1);
}

void Segment::StretchV1(float factor) {
  auto stretch = [&](float& p, float fixed) { p = fixed + (p - fixed) * factor; };
  stretch(Vx1, Vx2);
  stretch(Vy1, Vy2);
  stretch(Hx1, Vx2);
  stretch(Hy1, Vy2);
  stretch(Hx2, Vx2);
  stretch(Hy2, Vy2);
}

// Takes a position, not a step, and uses only its distance across the chord, so the handle stays
// level with the chord's middle. For a chord from (0,0) to (100,0) the point (70,30) puts the
// handle at (50,30).
void Segment::MoveArcHandle(std::int32_t x, std::int32_t y) {
  const double a = radiansOf(Angle());
  // Half the chord's length, measured along the chord.
  const double c = roundHalfEven(
      (static_cast<float>(Vx2 - Vx1) * std::cos(-a) - static_cast<float>(Vy2 - Vy1) * std::sin(-a)) /
      2.0);
  // The point's signed distance from the chord line.
  const double e = roundHalfEven((x - static_cast<double>(Vx1)) * std::sin(-a) +
                                 (y - static_cast<double>(Vy1)) * std::cos(-a));
  Hx1 = static_cast<float>(c * std::cos(a) - e * std::sin(a) + Vx1);
  Hy1 = static_cast<float>(e * std::cos(a) + c * std::sin(a) + Vy1);
  Hx2 = Hx1;
  Hy2 = Hy1;
}

// Drops the point (x, y) squarely onto the chord's line and puts handle 2 there: for a chord from
// (0,0) to (100,0) the point (70,30) gives (70,0). The result may lie beyond either end, and
// handle 1 is left alone.
void Segment::MoveEllipseHandles(std::int32_t x, std::int32_t y) {
  const double a = radiansOf(Angle());
  const double b = roundHalfEven((x - static_cast<double>(Vx1)) * std::cos(-a) -
                                 (y - static_cast<double>(Vy1)) * std::sin(-a));
  Hx2 = static_cast<float>(b * std::cos(a) + Vx1);
  Hy2 = static_cast<float>(b * std::sin(a) + Vy1);
}

float Segment::segLength() const {
  const double dx = static_cast<float>(Vx2 - Vx1);
  const double dy = static_cast<float>(Vy2 - Vy1);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// For use as a divisor: a segment without length counts as 1.
double Segment::safeSegLength() const {
  const double length = segLength();
  return length == 0 ? 1.0 : length;
}

// Handles follow when both vertices move or when they are selected themselves. An arc with one
// moving vertex has its handle recomputed instead.
void Segment::MoveSelected(std::int32_t dx, std::int32_t dy) {
  double oldAngle = 0;
  double oldLength = 1;
  if (linetype == ltArc) {
    // Must be read before the vertices move, since CenterArcHandle compares the new chord with
    // this one.
    oldAngle = Angle();
    oldLength = safeSegLength();
  }
  const bool startSelected = SelV1 > 0;
  const bool endSelected = SelV2 > 0;
  if (startSelected) {
    Vx1 = static_cast<float>(Vx1 + dx);
    Vy1 = static_cast<float>(Vy1 + dy);
  }
  if (endSelected) {
    Vx2 = static_cast<float>(Vx2 + dx);
    Vy2 = static_cast<float>(Vy2 + dy);
  }
  const bool bothSelected = startSelected && endSelected;
  if (linetype == ltArc && !bothSelected) {
    if (startSelected || endSelected) CenterArcHandle(dx, dy, oldAngle, oldLength);
    return;
  }
  if (bothSelected || SelH1 > 0) {
    Hx1 = static_cast<float>(Hx1 + dx);
    Hy1 = static_cast<float>(Hy1 + dy);
  }
  if (bothSelected || SelH2 > 0) {
    Hx2 = static_cast<float>(Hx2 + dx);
    Hy2 = static_cast<float>(Hy2 + dy);
  }
}

// Turns and scales the handle about the vertex that stayed, by the change in the chord's angle and
// length. With a chord from (0,0) to (10,0) and a handle at (5,3), moving the end to (20,0) gives
// p = 2 and q = 0, and the handle goes to (10,6).
void Segment::CenterArcHandle(std::int32_t /*dx*/, std::int32_t /*dy*/, double oldAngle,
                              double oldLength) {
  const bool pivotIsStart = SelV1 <= 0;
  const double pivotX = pivotIsStart ? Vx1 : Vx2;
  const double pivotY = pivotIsStart ? Vy1 : Vy2;
  const double length = safeSegLength();
  double turn = Angle() - oldAngle;
  if (turn < 0) turn += 360;
  if (turn > 360) turn -= 360;
  const double r = turn * kDegreeFactor;
  const double p = length * std::cos(r) / oldLength;
  const double q = length * std::sin(r) / oldLength;
  const double u = Hx1 - pivotX;
  const double v = Hy1 - pivotY;
  Hx1 = static_cast<float>(pivotX + (u * p - v * q));
  Hy1 = static_cast<float>(pivotY + (u * q + v * p));
  Hx2 = Hx1;
  Hy2 = Hy1;
}

// Slot 1 is derived from slot 0, so both change together.
void Segment::setColor(std::int32_t colour) {
  colors_[0] = colour;
  colors_[1] = inverseColor(colour);
}

// Red is in the lowest byte, then green, then blue; higher bits are dropped. Pure red, 255,
// becomes 16776960, which is full green and blue.
std::int32_t Segment::inverseColor(std::int32_t colour) {
  const std::int32_t red = 255 - (colour & 255);
  const std::int32_t green = 255 - ((colour >> 8) & 255);
  const std::int32_t blue = 255 - ((colour >> 16) & 255);
  return red + green * 256 + blue * 65536;
}

// The points are given in drawing order: start, handle 1, handle 2, end. The selection states are
// not touched.
void Segment::makeSeg(double lineType, double vx1, double vy1, double hx1, double hy1, double hx2,
                      double hy2, double vx2, double vy2, double colour) {
  linetype = toInt32(lineType);
  Vx1 = static_cast<float>(vx1);
  Vy1 = static_cast<float>(vy1);
  Hx1 = static_cast<float>(hx1);
  Hy1 = static_cast<float>(hy1);
  Hx2 = static_cast<float>(hx2);
  Hy2 = static_cast<float>(hy2);
  Vx2 = static_cast<float>(vx2);
  Vy2 = static_cast<float>(vy2);
  setColor(toInt32(colour));
}

namespace {

constexpr int kFillSolid = 0;
constexpr int kFillTransparent = 1;

void drawHandleBox(DrawSurface& picture, float hx, float hy, std::int32_t state,
                   std::int32_t colour, std::int32_t size) {
  if (state > 0) {
    picture.FilledBox(hx - size, hy - size, hx + size, hy + size, colour);
  } else {
    picture.Box(hx - size, hy - size, hx + size, hy + size, colour);
  }
}

void drawVertexCircle(DrawSurface& picture, float x, float y, std::int32_t state,
                      std::int32_t colour, std::int32_t size) {
  if (state > 0) picture.FillStyle = kFillSolid;
  picture.Circle(x, y, size, colour);
  // Back to transparent, so that circles drawn later, such as the large end markers, stay
  // outlines.
  if (state > 0) picture.FillStyle = kFillTransparent;
}

}  // namespace

void Segment::DrawHandles(DrawSurface& picture, std::int32_t handleColour,
                          std::int32_t handleSize) const {
  switch (linetype) {
    case ltSpline:
    case ltHidden:
      drawHandleBox(picture, Hx1, Hy1, SelH1, handleColour, handleSize);
      drawHandleBox(picture, Hx2, Hy2, SelH2, handleColour, handleSize);
      break;
    // These types have a single handle to show; handle 2 of an arc or parabola would cover the
    // same spot.
    case ltArc:
    case ltParabola:
    case ltBoxSide:
      drawHandleBox(picture, Hx1, Hy1, SelH1, handleColour, handleSize);
      break;
    default:
      break;
  }
}

void Segment::DrawVertices(DrawSurface& picture, std::int32_t vertexColour,
                           std::int32_t handleColour, std::int32_t handleSize) {
  // Selected vertices are filled circles, so the fill colour has to be set before they are drawn.
  picture.FillColor = vertexColour;
  drawVertexCircle(picture, Vx1, Vy1, SelV1, vertexColour, handleSize);
  drawVertexCircle(picture, Vx2, Vy2, SelV2, vertexColour, handleSize);
  DrawHandlesOnly(picture, handleColour, handleSize);
}

// Not const, because drawing a segment without both vertices selected also clears its handle
// states.
void Segment::DrawHandlesOnly(DrawSurface& picture, std::int32_t handleColour,
                              std::int32_t handleSize) {
  if (SegSelected()) {
    DrawHandles(picture, handleColour, handleSize);
  } else {
    UnSelectHandles();
  }
}

// The start ring is smaller than the end ring, so both remain visible where a pattern closes on
// itself: a handle size of 40 gives radii of 60 and 80.
void Segment::DrawLargeVertex(DrawSurface& picture, std::int32_t which, std::int32_t colour,
                              std::int32_t handleSize) const {
  if (which == 0) {
    picture.Circle(Vx1, Vy1, 1.5 * handleSize, colour);
  } else {
    picture.Circle(Vx2, Vy2, 2.0 * handleSize, colour);
  }
}

}  // namespace farnolia
