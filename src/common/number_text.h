#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace farnolia {

// The written forms of numbers in the program's files. All of them use '.' as the decimal
// separator whatever the locale, no thousands separators, '-' for negatives and no blanks.
// Non-finite values have no written form: the formatters throw NumberOverflow for them.

// General form of a 64-bit value: up to 15 significant digits, no trailing zeros, "0" for
// zero, a 0 before the point below 1 (0.5, -0.25). Magnitudes below 0.0001 and from 1E+15 up
// (after rounding to 15 digits) take the exponent form: mantissa, 'E', sign, at least two
// exponent digits (1E-05, -2.5E+15, 1E+100).
std::string formatGeneral(double value);

// Form of a 32-bit float: up to 7 significant digits, no trailing zeros, no point for whole
// values, no 0 before the point (8, 11.4, .5, -.25, .7071068). Magnitudes below 0.0001 and
// from 1E+07 up (after rounding to 7 digits) take the exponent form (1E-05, 1.234568E+07).
std::string formatSingle(float value);

// Plain form of the exchange files: the general form's 15 significant digits, but never an
// exponent (0.00001, 1234567890123450000): 1.001 x 1000 -> 1001, 0.083 x 254 -> 21.082.
std::string formatPlain(double value);

// formatPlain(roundToDecimals(value, places)), made from the count of rounded steps
// (roundedDecimalSteps) without the general conversion wherever that count is known. Throws
// what those do: std::invalid_argument for negative places, NumberOverflow for non-finite values.
std::string formatPlainRounded(double value, int places);
void appendPlainRounded(std::string& out, double value, int places);

// formatPlain(roundToDecimals(value, places) * factor). For a whole factor the product's
// 15-digit text is the decimal of steps x factor: the two roundings of the double product stay
// within 2.3 parts in 10^16 of it, below half a unit of its 15th digit (5 parts in 10^16 at least).
void appendPlainRoundedTimes(std::string& out, double value, int places, double factor);

// The plain text of the decimal steps x 10^-places (|steps| below kMostDecimalSteps): what
// formatPlain writes for the double nearest to it ("0" for 0, -5 at 2 places "-0.05").
void appendPlainSteps(std::string& out, std::int64_t steps, int places);

// Print form: the plain form with a blank in front of a value that is not negative and one
// blank after it (" 2 ", "-1.25 ", " 0.5 ").
std::string formatPrint(double value);
// formatPrint(roundToDecimals(value, places)), by way of appendPlainRounded.
std::string formatPrintRounded(double value, int places);
void appendPrintRounded(std::string& out, double value, int places);

// formatSingle with a 0 before a leading point (0.5, -0.25, 12).
std::string formatSingleLeadingZero(float value);

// Plain decimal integer: 0, 270, -1.
std::string formatInteger(long long value);

// The value of the number the text begins with: blanks and tabs skipped, an optional sign,
// digits with at most one point (at least one digit), an optional exponent (E or e, optional
// sign, digits). Reading stops at the first character that does not fit; a text that does not
// begin with a number reads as 0 ("12abc" -> 12, "abc" -> 0, " -.5" -> -0.5, "" -> 0).
// Magnitudes beyond the double range read as +/-infinity, those below it as 0.
double leadingNumber(std::string_view text);

// The value of a text that is wholly one number in the form leadingNumber reads, with nothing
// but blanks and tabs around it ("3.5", ".5", "1e-3", " 7 "); nullopt for anything else
// ("3,5", "12abc", "abc", "", "1e"). Magnitudes beyond the double range read as +/-infinity.
std::optional<double> wholeNumber(std::string_view text);

}  // namespace farnolia
