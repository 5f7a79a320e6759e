/*
 * Pins down the texts the number formatters write and the values the readers take back from text.
 * The table tests walk rows of input and expected result in one loop and stream the input into the
 * failure message, so a failing row names itself. Where a written table would be too long, one
 * path is checked against another: the rounding formatters against rounding first and formatting
 * after, and the formatters against leadingNumber.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "common/rounding.h"

namespace farnolia {
namespace {

// Plain form runs from .0001 to 9999999, with an exponent on either side. The largest float is
// about 3.40282347E+38, so its seven digits round down to 3.402823, and 1.4e-45f becomes the
// smallest float above zero, whose own digits are 1.401298.
TEST(FormatSingle, WritesSevenDigitsWithoutLeadingZero) {
  struct Row {
    float value;
    const char* expected;
  };
  const Row rows[] = {
      {0.5f, ".5"},
      {-0.25f, "-.25"},
      {8.0f, "8"},
      {11.4f, "11.4"},
      {std::sqrt(0.5f), ".7071068"},
      {0.1f, ".1"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {270.0f, "270"},
      {-1.0f, "-1"},
      {1234567.0f, "1234567"},
      {0.0001f, ".0001"},
      {0.00012345678f, ".0001234568"},
      {0.000099999997f, ".0001"},  // rounds up to the plain range
      {0.00001f, "1E-05"},
      {-0.0000125f, "-1.25E-05"},
      {12345678.0f, "1.234568E+07"},
      {9999999.0f, "9999999"},
      {10000000.0f, "1E+07"},
      {3.4028235e38f, "3.402823E+38"},
      {1.4e-45f, "1.401298E-45"},
  };
  for (const auto& row : rows) EXPECT_EQ(formatSingle(row.value), row.expected) << row.value;
}

// Unlike the single form, this one keeps the zero before the point. 0.1 + 0.2 is slightly more
// than 0.3 as a double, and fifteen digits bring it back to 0.3. The form is chosen after
// rounding: 999999999999999.9 rounds up to 10^15 and so is written 1E+15.
TEST(FormatGeneral, WritesFifteenDigitsWithExponentOutsidePlainRange) {
  struct Row {
    double value;
    const char* expected;
  };
  const Row rows[] = {
      {0.1, "0.1"},
      {-0.25, "-0.25"},
      {0.0, "0"},
      {-0.0, "0"},
      {2.48213, "2.48213"},
      {612.04, "612.04"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-0.000015, "-1.5E-05"},
      {1.5e-300, "1.5E-300"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.9, "1E+15"},
      {1e15, "1E+15"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {-1e100, "-1E+100"},
      {50000.0, "50000"},
  };
  for (const auto& row : rows) EXPECT_EQ(formatGeneral(row.value), row.expected) << row.value;
}

TEST(NumberText, NonFiniteValuesHaveNoWrittenForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double value : {inf, -inf, nan}) {
    EXPECT_THROW(formatGeneral(value), NumberOverflow);
    // Infinities and NaN survive the cast to float, so both formatters meet the same three kinds
    // of value.
    EXPECT_THROW(formatSingle(static_cast<float>(value)), NumberOverflow);
  }
}

// The plain form never uses an exponent, whether for 0.00001 or 1.5e15. The print form adds a
// blank after the number, and one in front where a minus sign would stand.
TEST(FormatPlainAndPrint, ExchangeFileForms) {
  struct Case {
    double value;
    const char* plain;
    const char* print;
  };
  // 0.0625 lies halfway between 0.062 and 0.063 and goes to the even digit, 0.062. Negative zero
  // loses its sign in both forms.
  const Case cases[] = {
      {roundToDecimals(1.001, 3) * 1000, "1001", " 1001 "},
      {roundToDecimals(0.0625, 3), "0.062", " 0.062 "},
      {roundToDecimals(0.083, 3) * 254, "21.082", " 21.082 "},
      {-1.25, "-1.25", "-1.25 "},
      {-0.5, "-0.5", "-0.5 "},
      {2, "2", " 2 "},
      {0, "0", " 0 "},
      {-0.0, "0", " 0 "},
      {0.00001, "0.00001", " 0.00001 "},
      {1.5e15, "1500000000000000", " 1500000000000000 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPlain(c.value), c.plain) << c.value;
    EXPECT_EQ(formatPrint(c.value), c.print) << c.value;
  }
  EXPECT_THROW(formatPlain(std::nan("")), NumberOverflow);

  // The text made from the count of rounded steps is what the general rounding gives: halves
  // of the written decimal (0.0015, -0.2495, 2.675), one unit beside them, a value rounded to
  // one place more before (0.0625 -> 0.062), negative zero, counts near 10^15 and beyond.
  const double values[] = {0,         -0.0,      1.001,    -0.2495,  0.2505,   2.675,
                           -1.25,     0.0625,    499.999,  -0.001,   1e-7,     123.45678,
                           -0.00005,  0.00015,   1e14,     -7.5,     2.5,      0.0015,
                           -0.0005,   1.0005,    std::nextafter(0.0015, 1.0),
                           std::nextafter(-0.2495, 0.0), 0.1 + 0.2, 999999.9999995,
                           -123456789.0125, 1e15 - 0.5, 4.5e15, 1e300, 1e-300};
  // The expected text comes from rounding and then formatting, so no table is needed for each
  // value at nine place counts; the cases above pin the formatting half with written texts.
  for (const double v : values) {
    for (int places = 0; places <= 8; ++places) {
      EXPECT_EQ(formatPlainRounded(v, places), formatPlain(roundToDecimals(v, places)))
          << v << " to " << places;
      EXPECT_EQ(formatPrintRounded(v, places), formatPrint(roundToDecimals(v, places)))
          << v << " to " << places;
    }
    // The exchange files' scaled thousandths: x 1000 (QLI), x 254 (QDATA), negated (y).
    for (const double factor : {1.0, -1.0, 1000.0, -254.0}) {
      // Rounding comes before the factor, and the order shows: 0.0625 times 1000 has to give 62,
      // not 62.5. The function appends, so each check starts from a fresh string.
      std::string text;
      appendPlainRoundedTimes(text, v, 3, factor);
      EXPECT_EQ(text, formatPlain(roundToDecimals(v, 3) * factor)) << v << " x " << factor;
    }
  }
  EXPECT_THROW(formatPlainRounded(std::nan(""), 3), NumberOverflow);
  // A negative place count is a caller's mistake, not a number without a written form, hence the
  // different exception.
  EXPECT_THROW(formatPlainRounded(1.5, -1), std::invalid_argument);
}

TEST(FormatInteger, PlainDecimal) {
  EXPECT_EQ(formatInteger(0), "0");
  EXPECT_EQ(formatInteger(270), "270");
  EXPECT_EQ(formatInteger(-1), "-1");
  // The lowest value has no positive counterpart in long long, so a formatter that negated it
  // first would overflow.
  EXPECT_EQ(formatInteger(LLONG_MIN), "-9223372036854775808");
}

// Reading skips leading blanks and stops at the first character that cannot continue the number,
// so "1,5" gives 1 and "0x10" gives 0. An exponent mark without digits is left out: "1E+" is 1. A
// text that begins with no number gives 0, one too large gives infinity and one too small 0.
TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* text;
    double expected;
  };
  const Row rows[] = {
      {"12abc", 12},       {"abc", 0},           {" -.5", -0.5},       {"1E-05", 1e-05},
      {"", 0},             {"   ", 0},            {"0.5", 0.5},         {".5", 0.5},
      {"-.25", -0.25},     {"+3", 3},            {"\t7", 7},           {"1.234568E+07", 12345680},
      {"-2.5e3x", -2500},  {"2.48213", 2.48213}, {"1E", 1},            {"1E+", 1},
      {"1e-x", 1},         {"1.2.3", 1.2},       {"5.", 5},            {".", 0},
      {"-", 0},            {"- 5", 0},           {"1,5", 1},           {"0x10", 0},
      {"inf", 0},          {"nan", 0},           {"12 34", 12},        {"\"3\"", 0},
      {"1E400", inf},      {"-1E400", -inf},     {"0.1E310", inf},     {"1E-400", 0},
      {"1E99999999999999999999", inf},           {"0000000000000000000000012.5", 12.5},
      // Beside the bounds of one exact operation (2^53 digits, 10^22): correctly rounded alike.
      {"9007199254740993", 9007199254740992.0},  {"1e23", 1e23},      {"0.1e-21", 1e-22},
      {"123456789012345678901", 123456789012345678901.0},            {"-0", -0.0},
  };
  for (const auto& row : rows) EXPECT_EQ(leadingNumber(row.text), row.expected) << '"' << row.text << '"';
}

// Here the whole text has to be used up, apart from blanks at either end, so "12abc" and "1e" give
// no value although leadingNumber reads 12 and 1 from them. No value also keeps "abc" apart from a
// real 0, while a number too large still counts as one and gives infinity.
TEST(WholeNumber, AcceptsOnlyATextThatIsOneNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* text;
    std::optional<double> expected;
  };
  const Row rows[] = {
      {"3.5", 3.5},       {".5", 0.5},          {" -7 ", -7},        {"1e-3", 0.001},
      {"2.5E+2", 250},    {"5.", 5},            {"\t12\t", 12},       {"1E400", inf},
      {"3,5", {}},        {"12abc", {}},        {"abc", {}},         {"", {}},
      {"  ", {}},         {"1e", {}},           {"1.2.3", {}},       {"12 34", {}},
      {".", {}},          {"- 5", {}},          {"0x10", {}},        {"nan", {}},
  };
  for (const auto& row : rows) EXPECT_EQ(wholeNumber(row.text), row.expected) << '"' << row.text << '"';
}

// The values have no more digits than their formatter writes, seven for float and fifteen for
// double; one with more would come back rounded and fail the exact comparison.
TEST(LeadingNumber, ReadsBackWhatTheFormattersWrite) {
  for (float value : {0.5f, -0.25f, 11.4f, 0.00001f, 12345670.0f, 0.7071068f}) {
    const std::string text = formatSingle(value);
    // The text .5 has no leading zero and must still be read. The cast is needed because the
    // double nearest to 11.4 differs from 11.4f.
    EXPECT_EQ(static_cast<float>(leadingNumber(text)), value) << text;
  }
  for (double value : {0.1, -2.48213, 1e-05, 1.5e-300, 1e15, 612.04}) {
    const std::string text = formatGeneral(value);
    EXPECT_EQ(leadingNumber(text), value) << text;
  }
}

}  // namespace
}  // namespace farnolia
