#pragma once

#include <cstdint>

namespace farnolia {

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

}  // namespace farnolia
