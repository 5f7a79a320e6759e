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
