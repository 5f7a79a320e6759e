/*
 * Stores section rows in a vector whose index is the row number, so element 0 is a spare that
 * sectAdd never fills. A running count supplies both the next row and its starting sequence
 * number, which may later be exchanged or overwritten without moving the row. Row reads and edits
 * go through row(), which checks the index.
 */
#include "stitchpath/section_info.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace farnolia {

namespace {
constexpr std::int32_t kStartRows = 1000;
constexpr std::int32_t kGrowthRows = 100;
}  // namespace

void sectionInfo::Init() {
  sectionCapacity_ = kStartRows;
  sectionTable_.assign(static_cast<std::size_t>(sectionCapacity_) + 1, Row{});
  sectionCount_ = 0;
}

void sectionInfo::sectAdd(std::int32_t first, std::int32_t last, bool reverse) {
  ++sectionCount_;
  totalSections_ = sectionCount_;
  // With 1000 rows in use, the 1001st section raises the capacity to 1100 and the vector to 1101
  // elements. Resizing can move the rows, so a reference from row() must not be kept across this
  // call.
  if (sectionCount_ > sectionCapacity_) {
    sectionCapacity_ += kGrowthRows;
    sectionTable_.resize(static_cast<std::size_t>(sectionCapacity_) + 1);
  }
  row(sectionCount_) = Row{first, last, reverse, sectionCount_};
}

void sectionInfo::clear() {
  // Init leaves the total and the extents alone, so they are zeroed here; the number and trim
  // locations keep their values.
  Init();
  totalSections_ = 0;
  xFirst = yFirst = xLast = yLast = 0;
  xMin = xMax = yMin = yMax = 0;
  Width = Height = XCenter = YCenter = 0;
}

sectionInfo::Row& sectionInfo::row(std::int32_t s) {
  // The limit is the table's size, not the section count, so unfilled rows are accepted too.
  if (s < 0 || static_cast<std::size_t>(s) >= sectionTable_.size()) {
    throw std::out_of_range("section row " + std::to_string(s) + " is outside the table");
  }
  return sectionTable_[static_cast<std::size_t>(s)];
}

const sectionInfo::Row& sectionInfo::row(std::int32_t s) const {
  return const_cast<sectionInfo*>(this)->row(s);
}

void sectionInfo::getFirstAndLast(std::int32_t& first, std::int32_t& last, bool& reverse,
                                  std::int32_t s) const {
  const Row& section = row(s);
  first = section.first;
  last = section.last;
  reverse = section.reverse;
}

void sectionInfo::swapSectionNumbers(std::int32_t s, double n) {
  const double whole = std::floor(n);
  // Written as a negated range test so that NaN also returns before the cast.
  if (!(whole >= INT32_MIN && whole <= INT32_MAX)) return;  // no section holds such a number
  const auto wanted = static_cast<std::int32_t>(whole);
  // With sequence numbers 1, 2, 3, s = 1 and n = 3.7, row 3 gets 1 and row 1 gets 3.
  const std::int32_t old = row(s).seqNum;
  for (std::int32_t other = 1; other <= sectionCount_; ++other) {
    if (row(other).seqNum == wanted) {
      row(other).seqNum = old;
      row(s).seqNum = wanted;
      return;
    }
  }
}

void sectionInfo::setSectionNumberLocation(double x, double y) {
  numberX_ = x;
  numberY_ = y;
}

void sectionInfo::getSectionNumberLocation(double& x, double& y) const {
  x = numberX_;
  y = numberY_;
}

void sectionInfo::setTrimLocation(double x, double y) {
  trimX_ = x;
  trimY_ = y;
}

void sectionInfo::getTrimLocation(double& x, double& y) const {
  x = trimX_;
  y = trimY_;
}

}  // namespace farnolia
