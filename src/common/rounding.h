#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace farnolia {

// A number that does not fit the whole-number type it is converted to (or is NaN).
class NumberOverflow : public std::overflow_error {
 public:
  explicit NumberOverflow(const std::string& what) : std::overflow_error(what) {}
};

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, -3.5 -> -4).
// NaN and infinities come back unchanged.
double roundHalfEven(double value);

// Rounds half-even into 32 bits; false (and 0) when the value does not fit or is not a number.
bool roundInto(double value, std::int32_t& result);

// roundHalfEven, then the 16-/32-bit value; throws NumberOverflow when the rounded value is
// outside the type's range or the value is NaN.
int16_t toInt16(double value);
int32_t toInt32(double value);

// Rounds to `places` decimal places (places >= 0), halves to the even neighbour.
// Halves are decided on the value as its shortest decimal text reads, not on its binary
// expansion: 2.675 (in binary 2.67499999...) gives 2.68, 0.125 gives 0.12. The result is the
// double nearest to the rounded decimal. NaN and infinities come back unchanged.
// Throws std::invalid_argument for negative places.
double roundToDecimals(double value, int places);

}  // namespace farnolia
