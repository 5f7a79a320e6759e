#pragma once

#include <string>

namespace farnolia {

// Plain decimal text of a number as the temporary stitch files and the exchange files write
// it: '-' for negatives, '.' as the decimal point, no exponent, no thousands separators, no
// trailing zeros, no point for whole values, a 0 before the point between -1 and 1 and "0"
// for zero. The value is first rounded to `significantDigits` significant digits (15 for a
// 64-bit value, 7 for a 32-bit one). Non-finite values throw NumberOverflow.
std::string formatPlainDecimal(double value, int significantDigits = 15);

// The print form of a number in a text file: the plain decimal text, preceded by a blank when
// the value is not negative (its minus sign otherwise) and followed by one blank.
std::string formatPrintForm(double value, int significantDigits = 15);

// The same texts appended to `out`, for files of many numbers.
void appendPlainDecimal(std::string& out, double value, int significantDigits = 15);
void appendPrintForm(std::string& out, double value, int significantDigits = 15);

}  // namespace farnolia

namespace farnolia {

// The print form of a value with at most `decimals` decimal places (0..9), as roundToDecimals
// leaves it: the same text formatPrintForm gives, made without the general conversion, for
// files of many rounded numbers.
std::string formatPrintFormRounded(double value, int decimals);
void appendPrintFormRounded(std::string& out, double value, int decimals);

}  // namespace farnolia
