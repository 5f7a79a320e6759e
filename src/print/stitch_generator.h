#pragma once

// Geometry rules of the stitch generator that other working areas share.

namespace farnolia {

// The turn between two directions in degrees: |a - b|, replaced by |360 - that| when it is
// above 180. For directions in 0 .. 360 the result lies in 0 .. 180.
double angleDifference(double a, double b);

}  // namespace farnolia
