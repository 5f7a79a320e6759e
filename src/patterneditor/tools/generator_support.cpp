/*
 * Small helpers for building generated figures: a plain line, the successive sides of a regular
 * polygon, and a mirror written into a given slot. The polygon keeps its angle between calls, so
 * sides come out in order.
 */
#include "patterneditor/tools/generator_support.h"

#include <cmath>

#include "pattern/segment_store.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr double kFullTurn = 6.28318530717958;

}  // namespace

Segment generatedLine(float x1, float y1, float x2, float y2) {
  Segment line;
  line.makeSeg(ltLine, x1, y1, 0, 0, 0, 0, x2, y2, ltvoLINECOLOR);
  return line;
}

RegularPolygon::RegularPolygon(double radius, std::int32_t sides)
    : radius_(radius), step_(static_cast<float>(kFullTurn / sides)) {}

void RegularPolygon::nextSide(float& x1, float& y1, float& x2, float& y2) {
  // The end angle is stored and reused as the next start angle, so both sides compute the shared
  // vertex from the same value.
  const float next = angle_ + step_;
  x1 = static_cast<float>(radius_ * std::cos(angle_));
  y1 = static_cast<float>(radius_ * std::sin(angle_));
  x2 = static_cast<float>(radius_ * std::cos(next));
  y2 = static_cast<float>(radius_ * std::sin(next));
  angle_ = next;
}

void placeMirror(std::int32_t index, float x1, float y1, float x2, float y2, std::int32_t type) {
  Segment& mirror = mirrorSegments(index);
  mirror.Vx1 = x1;
  mirror.Vy1 = y1;
  mirror.Vx2 = x2;
  mirror.Vy2 = y2;
  mirror.linetype = type;
  mirror.UnSelectSeg();
}

}  // namespace farnolia
