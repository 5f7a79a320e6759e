/*
 * Measures how far apart two directions are, whichever way round is shorter.
 */
#include "print/angle_difference.h"

#include <cmath>

namespace farnolia {

double angleDifference(double a, double b) {
  double d = std::fabs(a - b);
  if (d > 180) d = std::fabs(360 - d);
  return d;
}

}  // namespace farnolia
