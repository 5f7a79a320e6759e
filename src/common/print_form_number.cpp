#include "common/print_form_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/rounding.h"

namespace farnolia {

std::string formatPlainDecimal(double value, int significantDigits) {
  if (!std::isfinite(value)) throw NumberOverflow("a number that is not finite has no written form");
  if (value == 0) return "0";
  const int digits = significantDigits < 1 ? 1 : (significantDigits > 17 ? 17 : significantDigits);
  // d.dddde±x: the rounded significant digits and the power of ten of the first one.
  char scientific[64];
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, std::fabs(value));
  std::string mantissa;
  const char* p = scientific;
  for (; *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  std::string text = value < 0 ? "-" : "";
  const int wholeDigits = exponent + 1;
  if (wholeDigits <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-wholeDigits), '0');
    text += mantissa;
  } else if (static_cast<std::size_t>(wholeDigits) >= mantissa.size()) {
    text += mantissa;
    text.append(static_cast<std::size_t>(wholeDigits) - mantissa.size(), '0');
  } else {
    text += mantissa.substr(0, static_cast<std::size_t>(wholeDigits));
    text += '.';
    text += mantissa.substr(static_cast<std::size_t>(wholeDigits));
  }
  return text;
}

std::string formatPrintForm(double value, int significantDigits) {
  const std::string plain = formatPlainDecimal(value, significantDigits);
  return (plain.front() == '-' ? "" : " ") + plain + " ";
}

}  // namespace farnolia

namespace farnolia {

std::string formatPrintFormRounded(double value, int decimals) {
  static constexpr long long kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                          100000000, 1000000000};
  if (decimals < 0 || decimals > 9 || !(std::fabs(value) < 1e6)) return formatPrintForm(value);
  const long long scale = kScales[decimals];
  long long units = std::llround(value * static_cast<double>(scale));
  std::string text = units < 0 ? "-" : " ";
  if (units < 0) units = -units;
  long long whole = units / scale;
  long long fraction = units % scale;
  text += std::to_string(whole);
  if (fraction != 0) {
    int places = decimals;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --places;
    }
    const std::string digits = std::to_string(fraction);
    text += '.';
    text.append(static_cast<std::size_t>(places) - digits.size(), '0');
    text += digits;
  }
  text += ' ';
  return text;
}

}  // namespace farnolia
