#include "print/stitch_generator.h"

#include <cmath>

namespace farnolia {

double angleDifference(double a, double b) {
  double difference = std::fabs(a - b);
  if (difference > 180) difference = std::fabs(360 - difference);
  return difference;
}

}  // namespace farnolia
