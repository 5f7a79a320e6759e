/*
 * Checks number text in two forms: a plain decimal without an exponent, and a print form that adds
 * a space on each side or a minus sign in front. A shortcut for values already rounded has to give
 * the same print form.
 */
#include "common/print_form_number.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/rounding.h"

namespace farnolia {
namespace {

TEST(PrintFormNumber, PlainDecimalWithoutExponent) {
  // The digits are significant digits, not decimals: 99999995 at 7 digits becomes 100000000. At 15
  // digits 0.1f shows the error it got as a float, at 7 it does not.
  const struct {
    double value;
    int digits;
    const char* plain;
  } cases[] = {
      {0, 15, "0"},           {-0.0, 15, "0"},          {2, 15, "2"},
      {-1.25, 15, "-1.25"},   {0.5411, 15, "0.5411"},   {1e-7, 15, "0.0000001"},
      {1.5e16, 15, "15000000000000000"},                {123456.789, 15, "123456.789"},
      {0.1f, 15, "0.100000001490116"},                  {0.1f, 7, "0.1"},
      {-2.0 / 3, 7, "-0.6666667"},                      {99999995, 7, "100000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatPlainDecimal(c.value, c.digits), c.plain) << c.value;
    const std::string print = formatPrintForm(c.value, c.digits);
    // A minus sign takes the place of the leading space: 2 gives " 2 " and -1.25 gives "-1.25 ".
    // Negative zero counts as unsigned.
    EXPECT_EQ(print, (c.plain[0] == '-' ? "" : " ") + std::string(c.plain) + " ");
  }
  EXPECT_THROW(formatPlainDecimal(std::numeric_limits<double>::infinity()), NumberOverflow);
}

TEST(PrintFormNumber, RoundedValuesGiveTheSameText) {
  for (const double value : {0.0, 0.25, -0.6, 0.5411, -1234.5678, 0.0001, -0.0001, 17.0, 999999.9999}) {
    EXPECT_EQ(formatPrintFormRounded(value, 4), formatPrintForm(value)) << value;
  }
  EXPECT_EQ(formatPrintFormRounded(-0.002, 3), "-0.002 ");
}

}  // namespace
}  // namespace farnolia
