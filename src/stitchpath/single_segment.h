#pragma once

// One straight stitch or line of a stitch array: two points stored in whole thousandths of an
// inch, a colour, and the length and direction worked out when the points are set. Also used
// as a plain record of two points where a rectangle is kept.

#include <cstdint>

#include "common/rounding.h"

namespace farnolia {

class singleSegment {
 public:
  // Points in inches (stored / 1000). Setting one does not touch the length or the angles.
  double x1() const { return x1_ / 1000.0; }
  double y1() const { return y1_ / 1000.0; }
  double x2() const { return x2_ / 1000.0; }
  double y2() const { return y2_ / 1000.0; }
  void setX1(double inches);
  void setY1(double inches);
  void setX2(double inches);
  void setY2(double inches);

  // The stored thousandths, for exact comparisons of points.
  std::int32_t storedX1() const { return x1_; }
  std::int32_t storedY1() const { return y1_; }
  std::int32_t storedX2() const { return x2_; }
  std::int32_t storedY2() const { return y2_; }

  std::int32_t kolor() const { return kolor_; }
  void setKolor(std::int32_t colour) { kolor_ = colour; }
  // Length in thousandths of an inch.
  std::int32_t LENGTH() const { return length_; }
  void setLENGTH(std::int32_t thousandths) { length_ = thousandths; }
  // Direction in radians, 0 up to 2 pi, and in degrees rounded to 4 decimals.
  double radAngle() const { return radAngle_; }
  void setRadAngle(double radians) { radAngle_ = radians; }
  double degAngle() const { return degAngle_; }
  void setDegAngle(double degrees) { degAngle_ = degrees; }

  // Stores the points (inches, rounded to thousandths, halves to even) and the colour; the
  // length and direction come from the points as given, before rounding. Throws
  // NumberOverflow for a coordinate that does not fit in thousandths (or is not a number).
  void setSegment(double x1, double y1, double x2, double y2, std::int32_t colour);
  void getSegment(double& x1, double& y1, double& x2, double& y2, std::int32_t& colour) const;
  // The points swapped: the second point first.
  void getflipped(double& x1, double& y1, double& x2, double& y2, std::int32_t& colour) const;
  void getMinMax(double& minX, double& maxX, double& minY, double& maxY) const;

  // Hit test, inches: the distance to the first point, else to the second, when within the
  // tolerance; else the distance d from the stitch's line, as d when within the tolerance and
  // beside the stitch (between its ends), and as -d otherwise.
  double distanceFromPoint(double px, double py, double tolerance) const;

  // The point at a fraction of the way from the first point to the second.
  void chopSegment(double fraction, double& x, double& y) const;

  // Inches to stored thousandths (halves to even); throws NumberOverflow when it does not fit.
  // Inline: every stitch stores four.
  static std::int32_t toThousandths(double inches) {
    std::int32_t stored = 0;
    if (!roundInto(inches * 1000.0, stored)) refuseThousandths(inches * 1000.0);
    return stored;
  }
  // Throws the NumberOverflow for thousandths that do not fit.
  [[noreturn]] static void refuseThousandths(double thousandths);

 private:
  static double computeRadAngle(double x1, double y1, double x2, double y2);
  static double segmentLength(double x1, double y1, double x2, double y2);
  static void rotateAboutOrigin(double& x, double& y, double angle);

  std::int32_t x1_ = 0;
  std::int32_t y1_ = 0;
  std::int32_t x2_ = 0;
  std::int32_t y2_ = 0;
  std::int32_t kolor_ = 0;
  std::int32_t length_ = 0;
  double degAngle_ = 0;
  double radAngle_ = 0;
};

}  // namespace farnolia
