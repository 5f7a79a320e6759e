#pragma once

// Lengths, directions and turns of straight stitches. Directions are degrees from 0 up to
// 360, measured from the +x axis towards the +y axis (y grows downwards, so 90 points down).

namespace farnolia {

inline constexpr double kStitchPi = 3.14159265358979;

double getLineLength(double x1, double y1, double x2, double y2);

// Direction from the first point to the second, worked out in single precision; 0 for two
// equal points.
float getLineDirection(double x1, double y1, double x2, double y2);

// How far two directions differ, 0 to 180.
double turnAngle(double d1, double d2);

// d1 - d2 brought into -180 .. 180.
double signedTurnAngle(double d1, double d2);

// Lowers minimum to p or q and raises maximum to p or q where they lie outside.
void widenRange(double p, double q, double& minimum, double& maximum);

}  // namespace farnolia
