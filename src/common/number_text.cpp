/*
 * Writes numbers as decimal text and reads a number back from the start of a text. For the general
 * and single forms a value is first rounded to a fixed count of significant digits, and the power
 * of ten left after that rounding picks the plain or the exponent form. The functions that round
 * to decimal places prefer a whole count of decimal steps, whose digits are written directly, and
 * fall back to double arithmetic when no such count can be used. Reading goes through one scanner,
 * which computes short numbers with a single exact operation and hands the rest to
 * std::from_chars. No state is kept between calls.
 */
#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "common/print_form_number.h"
#include "common/rounding.h"

namespace farnolia {

namespace {

// A finite non-zero value rounded to a number of significant digits: its digits without
// trailing zeros, and the power of ten of the first digit.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The scientific form of std::to_chars does the rounding, and its text is then taken apart:
// 123.456 at 15 digits is written 1.23456000000000e+02 and gives digits "123456" with exponent 2.
// The value must not be zero, since stripping the zeros would leave no digits and the writers
// below rely on at least one.
DecimalDigits roundToSignificant(double value, int significantDigits) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                 significantDigits - 1)
                       .ptr;
  std::string_view written(text, static_cast<size_t>(end - text));
  DecimalDigits result;
  if (written.front() == '-') {
    result.negative = true;
    written.remove_prefix(1);
  }
  const auto ePos = written.find('e');
  for (char c : written.substr(0, ePos)) {
    if (c != '.') result.digits += c;
  }
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  const char* exponentStart = written.data() + ePos + 1;
  // std::from_chars accepts a minus sign but not a plus, so the plus has to be stepped over.
  if (*exponentStart == '+') ++exponentStart;
  std::from_chars(exponentStart, written.data() + written.size(), result.exponent);
  return result;
}

// The exponent gets a sign and at least two digits: 1.5e-7 becomes 1.5E-07, and a single digit is
// written without a point, as in 1E+15.
void appendExponentForm(std::string& out, const DecimalDigits& number) {
  out += number.digits[0];
  if (number.digits.size() > 1) {
    out += '.';
    out.append(number.digits, 1);
  }
  out += 'E';
  out += number.exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(number.exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

// Places the point by the exponent. Digits "123" with exponent -3 get two zeros after the point,
// 0.00123; "15" with exponent 3 is filled up to four whole digits, 1500; "125" with exponent 1 is
// split after two digits, 12.5.
void appendPlainForm(std::string& out, const DecimalDigits& number, bool zeroBeforePoint) {
  const auto& digits = number.digits;
  if (number.exponent < 0) {
    if (zeroBeforePoint) out += '0';
    out += '.';
    out.append(static_cast<size_t>(-number.exponent - 1), '0');
    out += digits;
    return;
  }
  const auto wholeDigits = static_cast<size_t>(number.exponent) + 1;
  if (digits.size() <= wholeDigits) {
    out += digits;
    out.append(wholeDigits - digits.size(), '0');
    return;
  }
  out.append(digits, 0, wholeDigits);
  out += '.';
  out.append(digits, wholeDigits);
}

struct WrittenForm {
  int significantDigits;
  int largestPlainExponent;  // from 10^(this + 1) up the exponent form is used
  bool zeroBeforePoint;
};

std::string formatNumber(double value, const WrittenForm& form) {
  if (!std::isfinite(value)) throw NumberOverflow("a number that is not finite cannot be written");
  // Negative zero compares equal too, so it is written without a sign.
  if (value == 0.0) return "0";
  const DecimalDigits number = roundToSignificant(value, form.significantDigits);
  std::string out;
  if (number.negative) out += '-';
  // The test uses the exponent after rounding: in the general form 999999999999999.9 rounds up to
  // exponent 15 and is written 1E+15. At the small end 0.0001 stays plain and 0.00001 becomes
  // 1E-05.
  const bool exponentForm = number.exponent < -4 || number.exponent > form.largestPlainExponent;
  if (exponentForm) {
    appendExponentForm(out, number);
  } else {
    appendPlainForm(out, number, form.zeroBeforePoint);
  }
  return out;
}

// In both forms the largest plain exponent is one less than the digit count, so a plain whole
// number never shows more places than were kept in rounding.
constexpr WrittenForm kGeneralForm{15, 14, true};
constexpr WrittenForm kSingleForm{7, 6, false};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

// Power of ten of the first non-zero mantissa digit, ignoring the written exponent.
long mantissaOrder(std::string_view mantissa) {
  const auto point = mantissa.find('.');
  const auto integerPart = mantissa.substr(0, point);
  const auto firstNonZero = integerPart.find_first_not_of('0');
  if (firstNonZero != std::string_view::npos) {
    // Leading zeros do not count: "00123.4" has five whole characters, the first non-zero at index
    // 2, which gives order 2.
    return static_cast<long>(integerPart.size() - firstNonZero) - 1;
  }
  if (point == std::string_view::npos) return 0;
  const auto fraction = mantissa.substr(point + 1);
  const auto fractionNonZero = fraction.find_first_not_of('0');
  // For "0.0045" two zeros follow the point, which gives order -3. A mantissa of zeros only gives
  // 0.
  return fractionNonZero == std::string_view::npos ? 0 : -static_cast<long>(fractionNonZero) - 1;
}

// Exponents far beyond the double range all act alike; cap them so the sum stays small.
long saturatedExponent(std::string_view digits) {
  constexpr long kCap = 100000;
  long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Checked after every digit, so the value cannot overflow however long the exponent is.
    if (value > kCap) return kCap;
  }
  return value;
}

}  // namespace

std::string formatGeneral(double value) { return formatNumber(value, kGeneralForm); }

// The plain form is the 15-digit plain decimal text of the stitch files.
std::string formatPlain(double value) { return formatPlainDecimal(value, 15); }

// Steps count units of the last decimal place. With 3 places, -1250 loses its trailing zero and is
// written -1.25, while 5 has fewer digits than places and is padded to 0.005.
void appendPlainSteps(std::string& out, std::int64_t steps, int places) {
  if (steps == 0) {
    out += '0';
    return;
  }
  if (steps < 0) out += '-';
  char digits[24];
  // Negated as an unsigned number, because the lowest std::int64_t has no positive counterpart.
  const std::uint64_t magnitude =
      steps < 0 ? 0 - static_cast<std::uint64_t>(steps) : static_cast<std::uint64_t>(steps);
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  int fractionDigits = places;
  // Only zeros behind the point are dropped: 20000 steps with 3 places lose three zeros and leave
  // 20. Steps are not zero here, so a non-zero digit stops the loop before the buffer's start.
  while (fractionDigits > 0 && end[-1] == '0') {
    --end;
    --fractionDigits;
  }
  const auto count = static_cast<int>(end - digits);
  if (count > fractionDigits) {
    out.append(digits, static_cast<std::size_t>(count - fractionDigits));
  } else {
    out += '0';
  }
  if (fractionDigits == 0) return;
  out += '.';
  if (count < fractionDigits) out.append(static_cast<std::size_t>(fractionDigits - count), '0');
  const int fractionStart = count > fractionDigits ? count - fractionDigits : 0;
  out.append(digits + fractionStart, static_cast<std::size_t>(count - fractionStart));
}

void appendPlainRounded(std::string& out, double value, int places) {
  std::int64_t steps = 0;
  if (roundedDecimalSteps(value, places, steps)) {
    appendPlainSteps(out, steps, places);
  } else {
    appendPlainDecimal(out, roundToDecimals(value, places));
  }
}

// Multiplies after rounding, in steps where possible: 1.25 with 2 places and factor 2 is 125
// steps, then 250, written 2.5. With factor 0.5 the 62.5 steps are not whole, so the rounded value
// itself is multiplied and may show more places than asked for.
void appendPlainRoundedTimes(std::string& out, double value, int places, double factor) {
  std::int64_t steps = 0;
  const bool known = roundedDecimalSteps(value, places, steps);
  const double product = static_cast<double>(steps) * factor;
  if (known && std::fabs(product) < kMostDecimalSteps && product == std::trunc(product)) {
    appendPlainSteps(out, static_cast<std::int64_t>(product), places);
  } else {
    appendPlainDecimal(out, roundToDecimals(value, places) * factor);
  }
}

std::string formatPlainRounded(double value, int places) {
  std::string out;
  appendPlainRounded(out, value, places);
  return out;
}

// A number takes a space on both sides, but a minus sign replaces the leading one: " 2.5 " and
// "-2.5 ". The start is remembered because the string may already hold other text.
void appendPrintRounded(std::string& out, double value, int places) {
  const std::size_t start = out.size();
  out += ' ';
  appendPlainRounded(out, value, places);
  if (out[start + 1] == '-') out.erase(start, 1);
  out += ' ';
}

std::string formatPrint(double value) { return formatPrintForm(value); }

std::string formatPrintRounded(double value, int places) {
  std::string out;
  appendPrintRounded(out, value, places);
  return out;
}

// Widening to double is exact but exposes the float's error; rounding to 7 digits hides it again,
// so 0.1f is written as .1 without a leading zero.
std::string formatSingle(float value) { return formatNumber(static_cast<double>(value), kSingleForm); }

// Only texts starting with the point change: .5 becomes 0.5 and -.5 becomes -0.5. The exponent
// form already has a digit in front.
std::string formatSingleLeadingZero(float value) {
  const std::string text = formatSingle(value);
  if (text.rfind(".", 0) == 0) return "0" + text;
  if (text.rfind("-.", 0) == 0) return "-0" + text.substr(1);
  return text;
}

std::string formatInteger(long long value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return pos;
}

// The number the text begins with and where it ends; found is false when the text does not
// begin with a number.
struct LeadingNumber {
  bool found = false;
  double value = 0.0;
  size_t end = 0;
};

// The digits of a number as a whole number and the power of ten of its last digit, as long as
// they fit: 19 significant digits at most.
struct DecimalSignificand {
  std::uint64_t digits = 0;
  int significantDigits = 0;
  long exponent = 0;
  bool fits = true;

  // Adds the digits from text[pos]; returns where they end.
  size_t take(std::string_view text, size_t pos, bool fraction) {
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
      if (significantDigits > 0 || digit != 0) {
        // Leading zeros are not counted. Nineteen digits fit in 64 bits; beyond that the unsigned
        // value may wrap, and the cleared flag keeps it from being used.
        if (++significantDigits > 19) fits = false;
        digits = digits * 10 + digit;
      }
      // Zeros after the point lower the exponent even while no digit is stored: "0.0045" ends as
      // 45 with exponent -4.
      if (fraction) --exponent;
    }
    return pos;
  }
};

// 1e22 is the largest power of ten a double holds exactly, so the table and the exponent limits in
// exactlyComputable must stay in step.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value when one correctly rounded operation gives it: digits and power of ten both exact
// doubles (as std::from_chars would read it); false otherwise.
bool exactlyComputable(const DecimalSignificand& number, double& value) {
  // Up to 2^53 every whole number is an exact double, so only the one operation below rounds.
  // Negative exponents divide, since 0.1 and its powers are not exact: "12.5" is 125 / 10.
  if (!number.fits || number.digits > (std::uint64_t{1} << 53) || number.exponent < -22 ||
      number.exponent > 22) {
    return false;
  }
  const auto digits = static_cast<double>(number.digits);
  value = number.exponent < 0 ? digits / kExactPowersOfTen[-number.exponent]
                              : digits * kExactPowersOfTen[number.exponent];
  return true;
}

// Reads blanks, sign, mantissa and optional exponent in that order. " -12.5e2x" collects 125 with
// exponent -1, adds the written 2, computes 125 * 10 and returns -1250 with the end at the x.
LeadingNumber readLeadingNumber(std::string_view text) {
  size_t pos = skipBlanks(text, 0);
  if (pos == text.size()) return {};

  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t mantissaStart = pos;
  DecimalSignificand significand;
  pos = significand.take(text, pos, false);
  size_t digitCount = pos - mantissaStart;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fractionStart = pos + 1;
    pos = significand.take(text, fractionStart, true);
    digitCount += pos - fractionStart;
  }
  // A digit on either side of the point is enough, so "5." and ".5" are numbers while "." and "-"
  // are not.
  if (digitCount == 0) return {};
  const std::string_view mantissa = text.substr(mantissaStart, pos - mantissaStart);

  // The exponent counts only when digits follow the 'E' (and its sign).
  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    size_t exponentDigits = pos + 1;
    bool exponentNegative = false;
    if (exponentDigits < text.size() && (text[exponentDigits] == '+' || text[exponentDigits] == '-')) {
      exponentNegative = text[exponentDigits] == '-';
      ++exponentDigits;
    }
    const size_t exponentEnd = skipDigits(text, exponentDigits);
    // Otherwise the position stays on the E: "12E+" reads as 12, and the rest counts as text after
    // the number.
    if (exponentEnd > exponentDigits) {
      exponent = saturatedExponent(text.substr(exponentDigits, exponentEnd - exponentDigits));
      if (exponentNegative) exponent = -exponent;
      pos = exponentEnd;
    }
  }

  double value = 0.0;
  significand.exponent += exponent;
  if (!exactlyComputable(significand, value)) {
    const std::string_view number = text.substr(mantissaStart, pos - mantissaStart);
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    // std::from_chars leaves the value untouched when out of range, so the direction is worked out
    // from the text: "1e400" has order 0 + 400 and becomes infinity, "0.001e-400" has -3 - 400 and
    // becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
      const bool overflow = mantissaOrder(mantissa) + exponent > 0;
      value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  return {true, negative ? -value : value, pos};
}

}  // namespace

// Text after the number is ignored, and a text that begins with no number gives 0, the default of
// LeadingNumber.
double leadingNumber(std::string_view text) { return readLeadingNumber(text).value; }

// Blanks may surround the number, but anything else after it gives nullopt, as does an empty text.
// A number too large for a double is still accepted, as infinity.
std::optional<double> wholeNumber(std::string_view text) {
  const LeadingNumber number = readLeadingNumber(text);
  if (!number.found) return std::nullopt;
  if (skipBlanks(text, number.end) != text.size()) return std::nullopt;
  return number.value;
}

}  // namespace farnolia
