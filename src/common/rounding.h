#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace farnolia {

// A number that does not fit the whole-number type it is converted to (or is NaN).
class NumberOverflow : public std::overflow_error {
 public:
  explicit NumberOverflow(const std::string& what) : std::overflow_error(what) {}
};

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, -3.5 -> -4).
// NaN and infinities come back unchanged. The processor's default rounding mode (round to
// nearest, ties to even) is the rule we want and nothing in the program changes it; rint in that
// mode compiles to a few inline instructions, where nearbyint is a library call.
inline double roundHalfEven(double value) { return std::rint(value); }

// Rounds half-even into 32 bits; false (and 0) when the value does not fit or is not a number.
inline bool roundInto(double value, std::int32_t& result) {
#if defined(__SSE2__) && defined(__x86_64__)
  // One conversion in the same rounding mode; a value beyond 64 bits or NaN gives the
  // "indefinite" 64-bit integer, which is outside 32 bits too.
  const long long whole = _mm_cvtsd_si64(_mm_set_sd(value));
  if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
    result = 0;
    return false;
  }
  result = static_cast<std::int32_t>(whole);
  return true;
#else
  const double rounded = std::rint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    result = 0;
    return false;
  }
  result = static_cast<std::int32_t>(rounded);
  return true;
#endif
}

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

// Step counts below this, times a power of ten, have at most 15 significant digits: the double
// nearest to such a decimal writes back as that decimal in the general 15-digit forms.
inline constexpr double kMostDecimalSteps = 1e15;

// roundToDecimals(value, places) as a whole count of steps of 10^-places: the rounded value is
// the double nearest to steps / 10^places, so its 15-digit text is that decimal's. False (steps
// untouched) for NaN, infinities, negative places, places beyond 22 and counts of
// kMostDecimalSteps and up. Cheap wherever the binary value decides the rounding, as it does
// for values already rounded to one place more (the text's halves included).
bool roundedDecimalSteps(double value, int places, std::int64_t& steps);

}  // namespace farnolia
