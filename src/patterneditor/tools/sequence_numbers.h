#pragma once

// Stitch numbers of the section records: shared by the pattern editor's Optimize mode, the
// machine window and the print wizard, which all keep their sections in patternSections. These
// read and write the section table only.

#include <cstdint>
#include <string>

namespace farnolia {

// In records 1..n of patternSections, every record numbered a becomes b and every record
// numbered b becomes a. With a equal to b nothing changes; when no record holds a, the record
// numbered b takes a.
void swapSequenceNumbers(double a, double b, std::int32_t n);
// The same with a given as the text of a number (read as the leading number of the text).
void swapSequenceNumbers(const std::string& a, double b, std::int32_t n);

// Swaps the numbers i and n + 1 - i of records 1..n for every i up to n / 2, so that the
// stitch order runs backwards. Numbers that are a permutation of 1..n (the usual case) are
// mapped in one pass instead of n / 2 passes of swapSequenceNumbers.
void reverseSequenceNumbers(std::int32_t n);

// sectionOrder(SequenceNum of section i) = i for i = 1..sectionCount. A number outside the
// order table is skipped.
void rebuildSequenceOrder();

}  // namespace farnolia
