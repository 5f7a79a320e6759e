/*
 * Checks rounding to whole numbers, to 16 and 32 bit integers, to a number of decimals, and to a
 * count of decimal steps. Halves go to the even neighbour throughout. For decimals, the half is
 * judged on the shortest written text of the value, not on its exact binary value. The decimal
 * rounding is checked against fixed rows and against the standard library's text conversion, and
 * the step count is then checked against the decimal rounding.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace farnolia {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Row {
    double value, expected;
  };
  // 4503599627370495.5 lies just below 2^52, above which a double has no room for a half. 1e16 is
  // already whole and must come back unchanged. The comparison treats -0.0 and 0 as equal, so the
  // sign of a zero result is not checked.
  const Row rows[] = {{2.5, 2},   {3.5, 4},    {-2.5, -2},      {-3.5, -4},     {0.5, 0},
                      {1.5, 2},   {-0.5, 0},   {2.4999999, 2},  {2.5000001, 3}, {-7.6, -8},
                      {1e16, 1e16}, {4503599627370495.5, 4503599627370496}};
  for (const auto& row : rows) EXPECT_EQ(roundHalfEven(row.value), row.expected) << row.value;
}

TEST(ToInt16, RoundsHalfEvenWithinRange) {
  struct Row {
    double value;
    int16_t expected;
  };
  // The range applies to the rounded value, not to the input: -32768.5 is below the smallest
  // int16_t but rounds to the even -32768 and is accepted.
  const Row rows[] = {{32766.5, 32766}, {-32768.5, -32768}, {32767.4, 32767}, {1.5, 2}, {-0.5, 0}};
  for (const auto& row : rows) EXPECT_EQ(toInt16(row.value), row.expected) << row.value;
}

TEST(ToInt16, OutOfRangeAndNaNThrow) {
  // 32767.5 rounds to the even 32768, one too many. NaN compares false with everything, so a check
  // that only asks whether the value is below the minimum or above the maximum would let it
  // through.
  for (double value : {32767.5, 40000.0, -32768.6, -32769.0, kNaN, kInf, -kInf}) {
    EXPECT_THROW(toInt16(value), NumberOverflow) << value;
  }
}

TEST(ToInt32, RoundsAtTheLimitsAndThrowsBeyond) {
  // Both halves here have their even neighbour inside the range, whereas 2147483647.5 below goes
  // to 2147483648 and must throw.
  EXPECT_EQ(toInt32(2147483646.5), 2147483646);
  EXPECT_EQ(toInt32(-2147483648.5), -2147483648);
  EXPECT_EQ(toInt32(40000.5), 40000);
  for (double value : {2147483647.5, -2147483649.0, 1e12, kNaN}) {
    EXPECT_THROW(toInt32(value), NumberOverflow) << value;
  }
}

TEST(RoundToDecimals, HalvesOfTheWrittenDecimalGoToEven) {
  struct Row {
    double value;
    int places;
    double expected;
  };
  // 2.675 is stored as slightly less than 2.675, so rounding the binary value would give 2.67; the
  // written half goes to the even 2.68 instead. In the same way 1.005 goes to 1.0, since 0 is the
  // even last digit. 0.1 + 0.2 is written 0.30000000000000004, which is no half and simply rounds
  // to 0.3.
  const Row rows[] = {
      {0.125, 2, 0.12},          {0.135, 2, 0.14},     {2.675, 2, 2.68},   {-2.675, 2, -2.68},
      {1.005, 2, 1.0},           {2.5, 0, 2.0},        {3.5, 0, 4.0},      {123.456, 0, 123.0},
      {0.00005, 4, 0.0},         {0.00015, 4, 0.0002}, {0.00006, 4, 0.0001}, {0.00004, 2, 0.0},
      {9.99995, 4, 10.0},        {612.0400000000001, 4, 612.04},          {0.48213, 5, 0.48213},
      {0.1 + 0.2, 5, 0.3},       {-0.004, 2, 0.0},     {1e300, 3, 1e300},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(roundToDecimals(row.value, row.places), row.expected) << row.value << " to " << row.places;
  }
}

// The shortest fixed-point text of the value, when its digits beyond `places` are exactly "5".
bool writtenTextIsATie(double value, int places) {
  char text[512];
  // to_chars writes no terminating zero, so the text is bounded by the returned end pointer.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  const std::string written(text, end);
  const auto point = written.find('.');
  // For 2.675 and 2 places the point is at 1, so the dropped digits start at 4 and are "5".
  // Without a point the sum wraps around, which does no harm because the return line tests for the
  // point before it uses the sum.
  const size_t dropped = point + 1 + static_cast<size_t>(places);
  return point != std::string::npos && dropped < written.size() && written.substr(dropped) == "5";
}

// Away from ties of the written text the result is the correctly rounded fixed-point text of the
// value, read back; checked over values of many magnitudes.
TEST(RoundToDecimals, MatchesCorrectlyRoundedFixedText) {
  // The fixed seed repeats the same generator sequence on each run, so a failure can be
  // reproduced.
  std::mt19937_64 generator(2024);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> magnitude(-6, 12);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(generator) * std::pow(10.0, magnitude(generator));
    const int places = i % 8;
    // On ties the two methods differ by design: to_chars with a precision rounds the exact binary
    // value and gives 2.67 for 2.675, where roundToDecimals gives 2.68.
    if (writtenTextIsATie(value, places)) continue;
    char text[512];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places).ptr;
    double expected = 0.0;
    std::from_chars(text, end, expected);
    // ASSERT ends the test at the first mismatch instead of reporting up to 20000 of them.
    ASSERT_EQ(roundToDecimals(value, places), expected) << std::string(text, end) << " from " << value;
  }
}

TEST(RoundToDecimals, NonFiniteValuesPassAndNegativePlacesAreRefused) {
  EXPECT_TRUE(std::isnan(roundToDecimals(kNaN, 2)));
  EXPECT_EQ(roundToDecimals(kInf, 2), kInf);
  EXPECT_THROW(roundToDecimals(1.5, -1), std::invalid_argument);
}

// The count of steps stands for the rounded value: halves of the written decimal go to the even
// step (0.0015 and 0.0025 both to 2), a value rounded to one place more rounds as its text does,
// and zero of either sign is no step. No count where none fits or the value has none.
TEST(RoundedDecimalSteps, CountsTheStepsOfTheRoundedValue) {
  struct Row {
    double value;
    int places;
    bool known;
    std::int64_t steps;
  };
  // The count stops below 1e15: 999999999999999 is given, 1e15 is not, and 1e12 with 4 places
  // would need 1e16 steps. Negative places and 23 places are refused as well.
  const Row rows[] = {
      {0.0015, 3, true, 2},     {0.0025, 3, true, 2},         {-0.0025, 3, true, -2},
      {-0.0005, 3, true, 0},    {-0.0, 4, true, 0},           {2.675, 2, true, 268},
      {0.0625, 3, true, 62},    {0.2505, 3, true, 250},       {-2.4995, 3, true, -2500},
      {1.0005, 3, true, 1000},  {612.0400000000001, 4, true, 6120400},
      {999999999999999.0, 0, true, 999999999999999},      {1e15, 0, false, 0},
      {1e12, 4, false, 0},      {kNaN, 2, false, 0},          {kInf, 2, false, 0},
      {1.5, -1, false, 0},      {1.5, 23, false, 0},
  };
  for (const auto& row : rows) {
    // Starting from zero lets the refused rows show that no partial count is left behind.
    std::int64_t steps = 0;
    EXPECT_EQ(roundedDecimalSteps(row.value, row.places, steps), row.known) << row.value;
    EXPECT_EQ(steps, row.steps) << row.value << " to " << row.places;
    if (row.known) {
      // The step counts and these powers of ten are whole numbers a double holds exactly, so the
      // single division gives the nearest double and can be compared without a tolerance.
      EXPECT_EQ(static_cast<double>(steps) / std::pow(10.0, row.places),
                roundToDecimals(row.value, row.places));
    }
  }
}

}  // namespace
}  // namespace farnolia
