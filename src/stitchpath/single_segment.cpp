/*
 * Turns points in inches into whole thousandths and derives length and direction alongside them.
 * setSegment is the one method here that brings points, colour, length and both angles up to date
 * together. The queries read the stored thousandths back as inches, so they see the rounded
 * points, while the angles come from the unrounded ones.
 */
#include "stitchpath/single_segment.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "common/rounding.h"

namespace farnolia {

namespace {
constexpr double kRecordPi = 3.14159265;
constexpr double kDegreesPerRadian = 57.2957795;
}  // namespace

namespace {

std::int32_t wholeThousandths(double value) {
  std::int32_t stored = 0;
  if (!roundInto(value, stored)) singleSegment::refuseThousandths(value);
  return stored;
}

}  // namespace

void singleSegment::refuseThousandths(double thousandths) {
  throw NumberOverflow(std::to_string(thousandths) + " thousandths of an inch do not fit a stitch");
}

void singleSegment::setX1(double inches) { x1_ = toThousandths(inches); }
void singleSegment::setY1(double inches) { y1_ = toThousandths(inches); }
void singleSegment::setX2(double inches) { x2_ = toThousandths(inches); }
void singleSegment::setY2(double inches) { y2_ = toThousandths(inches); }

void singleSegment::setSegment(double x1, double y1, double x2, double y2, std::int32_t colour) {
  // Everything that can overflow is converted into locals first, so a throw leaves the segment as
  // it was.
  const std::int32_t storedX1 = toThousandths(x1);
  const std::int32_t storedY1 = toThousandths(y1);
  const std::int32_t storedX2 = toThousandths(x2);
  const std::int32_t storedY2 = toThousandths(y2);
  // The length can overflow although both points fit: x from -2,000,000 to 2,000,000 inches needs
  // 4,000,000,000 thousandths.
  const std::int32_t length = wholeThousandths(segmentLength(x1, y1, x2, y2) * 1000.0);
  x1_ = storedX1;
  y1_ = storedY1;
  x2_ = storedX2;
  y2_ = storedY2;
  kolor_ = colour;
  length_ = length;
  // Points 0.0004 inch apart on either side of no rounding step are stored as equal with length 0,
  // yet still get a direction here.
  radAngle_ = computeRadAngle(x1, y1, x2, y2);
  // The shortened constants put a half turn just under 180 degrees; rounding to 4 decimals brings
  // it to 180.
  degAngle_ = roundToDecimals(radAngle_ * kDegreesPerRadian, 4);
}

void singleSegment::getSegment(double& x1, double& y1, double& x2, double& y2,
                               std::int32_t& colour) const {
  x1 = this->x1();
  y1 = this->y1();
  x2 = this->x2();
  y2 = this->y2();
  colour = kolor_;
}

void singleSegment::getflipped(double& x1, double& y1, double& x2, double& y2,
                               std::int32_t& colour) const {
  x1 = this->x2();
  y1 = this->y2();
  x2 = this->x1();
  y2 = this->y1();
  colour = kolor_;
}

void singleSegment::getMinMax(double& minX, double& maxX, double& minY, double& maxY) const {
  minX = std::min(x1(), x2());
  maxX = std::max(x1(), x2());
  minY = std::min(y1(), y2());
  maxY = std::max(y1(), y2());
}

double singleSegment::distanceFromPoint(double px, double py, double tolerance) const {
  const double toFirst = segmentLength(px, py, x1(), y1());
  // The first end wins when both are within tolerance, even if the second is nearer.
  if (toFirst <= tolerance) return toFirst;
  const double toSecond = segmentLength(px, py, x2(), y2());
  if (toSecond <= tolerance) return toSecond;

  double pointX = px - x1();
  double pointY = py - y1();
  double endX = x2() - x1();
  double endY = y2() - y1();
  // Turning by minus the direction about the first point lays the stitch along the positive x
  // axis, so pointX is the position along it and pointY the offset. For a stitch from (0, 0) to
  // (0, 2) and the point (0.1, 1), pointX becomes about 1 and pointY about -0.1: tolerance 0.2
  // returns 0.1, tolerance 0.05 returns -0.1.
  const double direction = computeRadAngle(0, 0, endX, endY);
  rotateAboutOrigin(pointX, pointY, -direction);
  rotateAboutOrigin(endX, endY, -direction);
  const double distance = std::fabs(pointY);
  const bool beside = pointX >= 0 && pointX <= endX;
  return distance <= tolerance && beside ? distance : -distance;
}

void singleSegment::chopSegment(double fraction, double& x, double& y) const {
  // The fraction is not clamped, so values outside 0 to 1 give points on the extended line. From
  // 1000 to 3000 thousandths, 0.25 gives 1.5 inches.
  x = (x1_ + static_cast<double>(x2_ - x1_) * fraction) / 1000.0;
  y = (y1_ + static_cast<double>(y2_ - y1_) * fraction) / 1000.0;
}

double singleSegment::computeRadAngle(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Vertical lines are settled before the division by dx; two equal points give 0.
  if (dx == 0) {
    if (dy > 0) return kRecordPi / 2;
    if (dy < 0) return 3 * kRecordPi / 2;
    return 0;
  }
  // The absolute slope gives an acute angle, which the signs then place in a quadrant: dx = -1, dy
  // = 1 gives pi / 4, then 3 pi / 4.
  const double a = dy == 0 ? 0.0 : std::atan(std::fabs(dy / dx));  // a level line needs no atan
  if (dx > 0 && dy >= 0) return a;
  if (dx < 0 && dy > 0) return kRecordPi - a;
  if (dx > 0 && dy < 0) return 2 * kRecordPi - a;
  if (dx < 0 && dy < 0) return a + kRecordPi;
  return kRecordPi;
}

double singleSegment::segmentLength(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

void singleSegment::rotateAboutOrigin(double& x, double& y, double angle) {
  // Both results are computed before x is overwritten, because the new y needs the old x.
  const double rotatedX = x * std::cos(angle) - y * std::sin(angle);
  const double rotatedY = x * std::sin(angle) + y * std::cos(angle);
  x = rotatedX;
  y = rotatedY;
}

}  // namespace farnolia
