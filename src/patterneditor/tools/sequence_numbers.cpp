/*
 * Renumbers the section records in place and turns the numbers back into an order table. The swap
 * and the reversal change SequenceNum alone, so sectionOrder holds the old order until
 * rebuildSequenceOrder has run.
 */
#include "patterneditor/tools/sequence_numbers.h"

#include <cstdlib>
#include <vector>

#include "common/number_text.h"
#include "pattern/flat_sections.h"

namespace farnolia {

// With a = 2 and b = 5, the first pass turns 2 into -5 and 5 into -2; the second drops the signs.
void swapSequenceNumbers(double a, double b, std::int32_t n) {
  // Negative marks keep a record from being swapped twice.
  for (std::int32_t i = 1; i <= n; ++i) {
    PatternExtents& record = patternSections(i);
    if (record.SequenceNum == a) record.SequenceNum = -static_cast<std::int32_t>(b);
    if (record.SequenceNum == b) record.SequenceNum = -static_cast<std::int32_t>(a);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    PatternExtents& record = patternSections(i);
    record.SequenceNum = std::abs(record.SequenceNum);
  }
}

void swapSequenceNumbers(const std::string& a, double b, std::int32_t n) {
  swapSequenceNumbers(leadingNumber(a), b, n);
}

namespace {

bool numbersArePermutation(std::int32_t n) {
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t number = patternSections(i).SequenceNum;
    if (number < 1 || number > n || seen[number]) return false;
    seen[number] = true;
  }
  return true;
}

}  // namespace

void reverseSequenceNumbers(std::int32_t n) {
  // The one-pass formula equals the pairwise swaps only when each number 1..n occurs once. With
  // duplicates or gaps the swaps themselves are run.
  if (!numbersArePermutation(n)) {
    for (std::int32_t i = 1; i <= n / 2; ++i) swapSequenceNumbers(i, n + 1 - i, n);
    return;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    PatternExtents& record = patternSections(i);
    // With n = 5, number 2 becomes 4 and the middle number 3 stays.
    record.SequenceNum = n + 1 - record.SequenceNum;
  }
}

void rebuildSequenceOrder() {
  const auto size = static_cast<std::int64_t>(sectionOrder.size());
  for (std::int32_t i = 1; i <= sectionCount; ++i) {
    const std::int32_t number = patternSections(i).SequenceNum;
    // When two sections share a number, the later section wins the slot.
    if (number >= 1 && number < size) sectionOrder[number] = i;
  }
}

}  // namespace farnolia
