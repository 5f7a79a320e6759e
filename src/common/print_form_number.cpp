/*
 * Writes doubles as decimal text without an exponent, by two routes. The general one lets to_chars
 * round to significant digits and then places the point itself. The one for rounded values scales
 * to a whole number and splits it with integer arithmetic, handing values outside its range to the
 * general route. The format functions wrap the append functions around a new string.
 */
#include "common/print_form_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/rounding.h"

namespace farnolia {

void appendPlainDecimal(std::string& out, double value, int significantDigits) {
  if (!std::isfinite(value)) throw NumberOverflow("a number that is not finite has no written form");
  if (value == 0) {
    out += '0';
    return;
  }
  // Held to 1..17 so that the digits fit the mantissa buffer.
  const int digits = significantDigits < 1 ? 1 : (significantDigits > 17 ? 17 : significantDigits);
  // d.dddde±x: the rounded significant digits and the power of ten of the first one.
  char scientific[64];
  // Rounding can carry into a new power of ten (999.96 at 4 digits gives 1.000e+03), so the
  // exponent is read from this text.
  const char* end = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                  std::chars_format::scientific, digits - 1).ptr;
  char mantissa[24];
  int count = 0;
  const char* p = scientific;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') mantissa[count++] = *p;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, which is skipped here.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  while (count > 1 && mantissa[count - 1] == '0') --count;

  if (value < 0) out += '-';
  // 0.05 has exponent -2, so -1 here: one zero follows "0.". 1200 leaves the digits 12 and 4 here:
  // two zeros are added.
  const int wholeDigits = exponent + 1;
  if (wholeDigits <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-wholeDigits), '0');
    out.append(mantissa, static_cast<std::size_t>(count));
  } else if (wholeDigits >= count) {
    out.append(mantissa, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(wholeDigits - count), '0');
  } else {
    out.append(mantissa, static_cast<std::size_t>(wholeDigits));
    out += '.';
    out.append(mantissa + wholeDigits, static_cast<std::size_t>(count - wholeDigits));
  }
}

void appendPrintForm(std::string& out, double value, int significantDigits) {
  // A non-finite value gets no blank, so `out` is unchanged when the call below throws.
  if (std::isfinite(value) && !(value < 0)) out += ' ';
  appendPlainDecimal(out, value, significantDigits);
  out += ' ';
}

std::string formatPlainDecimal(double value, int significantDigits) {
  std::string text;
  appendPlainDecimal(text, value, significantDigits);
  return text;
}

std::string formatPrintForm(double value, int significantDigits) {
  std::string text;
  appendPrintForm(text, value, significantDigits);
  return text;
}

}  // namespace farnolia

namespace farnolia {

void appendPrintFormRounded(std::string& out, double value, int decimals) {
  static constexpr long long kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                          100000000, 1000000000};
  // Below 1e6 the scaled value stays within 1e15, where a double still holds whole numbers
  // exactly. The negated comparison also sends NaN to the general route.
  if (decimals < 0 || decimals > 9 || !(std::fabs(value) < 1e6)) {
    appendPrintForm(out, value);
    return;
  }
  const long long scale = kScales[decimals];
  long long units = std::llround(value * static_cast<double>(scale));
  // The sign comes from the rounded units, so -0.001 at 2 decimals gives " 0 ".
  out += units < 0 ? '-' : ' ';
  if (units < 0) units = -units;
  char digits[24];
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, units / scale).ptr - digits));
  long long fraction = units % scale;
  if (fraction != 0) {
    int places = decimals;
    // Ends only because fraction is not 0. For 1.050 at 3 decimals, 50 becomes 5 and places 2, so
    // one zero is padded below: "1.05".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --places;
    }
    char* end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
    out += '.';
    out.append(static_cast<std::size_t>(places - (end - digits)), '0');
    out.append(digits, static_cast<std::size_t>(end - digits));
  }
  out += ' ';
}

std::string formatPrintFormRounded(double value, int decimals) {
  std::string text;
  appendPrintFormRounded(text, value, decimals);
  return text;
}

}  // namespace farnolia
