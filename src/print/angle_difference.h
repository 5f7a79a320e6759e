#pragma once

namespace farnolia {

// The turn between two directions in degrees (0..360), folded into 0..180: |a - b|, and
// |360 - that| when it is above 180. 350 and 10 differ by 20; 0 and 180 by 180.
double angleDifference(double a, double b);

}  // namespace farnolia
