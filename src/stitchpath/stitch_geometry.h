#pragma once

// Lengths, directions and turns of straight stitches. Directions are degrees from 0 up to
// 360, measured from the +x axis towards the +y axis (y grows downwards, so 90 points down).

#include <cmath>

namespace farnolia {

inline constexpr double kStitchPi = 3.14159265358979;

inline double getLineLength(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// A line is cut into stitches of the stitch length from its start, and what is left at its end
// is its last stitch. Another stitch is cut only while the rest is longer than a stitch by more
// than the rounding of the arithmetic: the stitch length may be held in single precision and
// the steps are added one by one, so a line of a whole number of stitches can end a hair short
// of (or past) its last step. That hair is no stitch of its own: it goes to the last stitch,
// which is then longer than the others by less than a ten-thousandth of their length.
inline constexpr double kStitchRestRounding = 1e-4;  // of a stitch length

inline bool anotherStitchFits(double rest, double stitchLength) {
  return rest > stitchLength * (1 + kStitchRestRounding);
}

// Direction from the first point to the second, worked out in single precision; 0 for two
// equal points.
float getLineDirection(double x1, double y1, double x2, double y2);

// How far two directions differ, 0 to 180.
double turnAngle(double d1, double d2);

// d1 - d2 brought into -180 .. 180.
double signedTurnAngle(double d1, double d2);

// Lowers minimum to p or q and raises maximum to p or q where they lie outside.
inline void widenRange(double p, double q, double& minimum, double& maximum) {
  if (p < minimum) minimum = p;
  if (q < minimum) minimum = q;
  if (p > maximum) maximum = p;
  if (q > maximum) maximum = q;
}

}  // namespace farnolia
