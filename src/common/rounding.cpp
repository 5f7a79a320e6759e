#include "common/rounding.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace farnolia {

namespace {

template <typename Int>
Int toWhole(double value, const char* typeName) {
  const double rounded = roundHalfEven(value);
  if (std::isnan(rounded) || rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    throw NumberOverflow(std::string(text, end) + " does not fit a " + typeName);
  }
  return static_cast<Int>(rounded);
}

// Adds one unit in the last place to a string of decimal digits; returns true when it carried
// out of the first digit ("999" -> "000").
bool incrementDigits(std::string& digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Rounds the shortest decimal text of a finite non-zero value; exact for ties of that text.
double roundDecimalText(double value, int places) {
  // Shortest text that reads back as the value: "d.ddddde[+-]xx".
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  std::string_view written(text, static_cast<size_t>(end - text));
  const bool negative = written.front() == '-';
  if (negative) written.remove_prefix(1);
  const auto ePos = written.find('e');
  int exponent = 0;
  std::from_chars(written.data() + ePos + 1 + (written[ePos + 1] == '+'), written.data() + written.size(),
                  exponent);
  std::string digits;
  for (char c : written.substr(0, ePos)) {
    if (c != '.') digits += c;
  }

  // digits[0] stands for 10^exponent; keep those down to 10^-places.
  const long kept = static_cast<long>(exponent) + places + 1;
  if (kept >= static_cast<long>(digits.size())) return value;  // nothing beyond the last place
  if (kept < 0) return negative ? -0.0 : 0.0;                  // below half a unit

  const std::string_view dropped = std::string_view(digits).substr(static_cast<size_t>(kept));
  const bool above = dropped[0] > '5' ||
                     (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string_view::npos);
  const bool tie = dropped[0] == '5' && !above;
  // An empty kept part means the value lies below one unit of the last place: it rounds to 0 or 1.
  std::string result = kept == 0 ? "0" : digits.substr(0, static_cast<size_t>(kept));
  const int resultExponent = exponent - static_cast<int>(kept) + 1;  // power of ten of the last digit
  const bool lastIsOdd = (result.back() - '0') % 2 == 1;
  if (above || (tie && lastIsOdd)) {
    if (incrementDigits(result)) result.insert(result.begin(), '1');
  }
  if (result.find_first_not_of('0') == std::string::npos) return negative ? -0.0 : 0.0;
  result += 'e';
  result += std::to_string(resultExponent);
  double rounded = 0.0;
  std::from_chars(result.data(), result.data() + result.size(), rounded);
  return negative ? -rounded : rounded;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

int16_t toInt16(double value) { return toWhole<int16_t>(value, "16-bit integer"); }
int32_t toInt32(double value) { return toWhole<int32_t>(value, "32-bit integer"); }

namespace {

constexpr int kMostPlaces = static_cast<int>(std::size(kPowersOfTen)) - 1;

// The value rounded half-even to `places` decimals as a whole count of steps of 10^-places,
// where the binary value decides it: the value times an exact power of ten differs from the
// scaled decimal text by far less than the margin, so outside the margin around a half both
// round alike. On a half the value may be the double nearest to a decimal of one more place
// ending in 5 (as a value rounded to those places before is), whose shortest text is that
// decimal (up to 15 digits read back unchanged): a tie of the text, which goes to the even
// step. Anything else near a half returns false: only the decimal digits can tell.
bool roundedStepsOfValue(double value, int places, double& steps) {
  if (places > kMostPlaces) return false;
  const double scaled = value * kPowersOfTen[places];
  if (!(std::fabs(scaled) < 0x1p52)) return false;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact below 2^52
  if (std::fabs(fraction - 0.5) > std::fabs(scaled) * 0x1p-48) {
    steps = fraction < 0.5 ? whole : whole + 1.0;
    return true;
  }
  if (places == kMostPlaces || !(std::fabs(scaled) < 1e14)) return false;
  const double tenths = whole * 10 + 5;  // exact: below 10^15
  if (tenths / kPowersOfTen[places + 1] != value) return false;
  steps = std::fmod(whole, 2.0) == 0 ? whole : whole + 1.0;
  return true;
}

}  // namespace

double roundToDecimals(double value, int places) {
  if (places < 0) throw std::invalid_argument("roundToDecimals: negative number of places");
  if (!std::isfinite(value) || value == 0.0) return value;
  double steps = 0;
  if (roundedStepsOfValue(value, places, steps)) {
    // n / 10^p, correctly rounded
    return steps == 0.0 ? std::copysign(0.0, value) : steps / kPowersOfTen[places];
  }
  return roundDecimalText(value, places);
}

bool roundedDecimalSteps(double value, int places, std::int64_t& steps) {
  if (places < 0 || places > kMostPlaces || !std::isfinite(value)) return false;
  double whole = 0;
  if (value != 0.0 && !roundedStepsOfValue(value, places, whole)) {
    // The rounded value lies within a part in 2^52 of steps / 10^places.
    whole = std::nearbyint(roundDecimalText(value, places) * kPowersOfTen[places]);
  }
  if (!(std::fabs(whole) < kMostDecimalSteps)) return false;
  steps = static_cast<std::int64_t>(whole);
  return true;
}

}  // namespace farnolia
