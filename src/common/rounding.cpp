#include "common/rounding.h"

#include <cmath>

namespace farnolia {

double roundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace farnolia
