/*
 * Divides the flat rows into connected sections and works out end points, extents, row lengths and
 * a marker point for them. buildFlatSections splits the whole table first, then measures each
 * section and places its marker from the lengths just written. Sections count from 1; record 0
 * gathers the extents of the whole table. The results are a snapshot and must be rebuilt after
 * rows change.
 */
#include "pattern/flat_sections.h"

#include <algorithm>
#include <stdexcept>

#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "pattern/helpers.h"

namespace farnolia {

PatternSectionTable patternSections;
std::int32_t sectionCount = 0;
std::vector<std::int32_t> sectionOrder;
float markerFraction = 0.2f;

// Row numbers arrive in single precision, which is exact for whole numbers up to 16,777,216, far
// above the table's 500,000 rows.
void PatternExtents::setFirstPos(float value) { firstPos_ = toInt32(value); }
void PatternExtents::setLastPos(float value) { lastPos_ = toInt32(value); }
void PatternExtents::setUtilFlag(float value) { utilFlag_ = toInt32(value); }

PatternExtents& PatternSectionTable::operator()(std::int32_t index) {
  if (index < 0 || index > kMaxIndex) {
    throw std::out_of_range("section record " + std::to_string(index) + " is outside 0.." +
                            std::to_string(kMaxIndex));
  }
  // Growing may move the records, so a reference from an earlier call must not be used after a
  // call with a higher index.
  if (index >= size()) records_.resize(std::max(index + 1, kInitialRecords));
  return records_[index];
}

namespace {

// Starting from a real point rather than zero keeps the origin out of the extents of lines that
// lie away from it.
void startExtentsAt(PatternExtents& record, const FlatLine& row) {
  record.minX = record.maxX = static_cast<float>(row.x1);
  record.minY = record.maxY = static_cast<float>(row.y1);
}

void takeRowIntoExtents(PatternExtents& record, const FlatLine& row) {
  record.setMinMaxX(row.x1);
  record.setMinMaxX(row.x2);
  record.setMinMaxY(row.y1);
  record.setMinMaxY(row.y2);
}

void openSection(std::int32_t row) {
  PatternExtents& section = patternSections(sectionCount);
  const FlatLine& first = flatLines(row);
  section.setFirstPos(static_cast<float>(row));
  section.xFirst = static_cast<float>(first.x1);
  section.yFirst = static_cast<float>(first.y1);
  section.selectFLAG = 1;
  section.SequenceNum = sectionCount;
}

void closeSection(std::int32_t row) {
  PatternExtents& section = patternSections(sectionCount);
  const FlatLine& last = flatLines(row);
  section.setLastPos(static_cast<float>(row));
  section.xLast = static_cast<float>(last.x2);
  section.yLast = static_cast<float>(last.y2);
}

// Needs at least one row, which buildFlatSections checks beforehand.
void splitIntoSections() {
  sectionCount = 1;
  openSection(1);
  for (std::int32_t row = 2; row <= flatLineCount; ++row) {
    const FlatLine& previous = flatLines(row - 1);
    const FlatLine& current = flatLines(row);
    // Exact comparison. Rows within one curve stay together because each inner point is stored
    // unchanged as the end of one row and the start of the next. Rows (0,0)-(5,0), (5,0)-(5,5),
    // (9,9)-(9,12) give sections 1..2 and 3..3.
    if (current.x1 != previous.x2 || current.y1 != previous.y2) {
      closeSection(row - 1);
      ++sectionCount;
      openSection(row);
    }
  }
  // No break follows the last section, so it is closed here.
  closeSection(flatLineCount);
}

// Rows first .. last (first <= last) in one piece, both ends checked as flatLines checks a row.
FlatLine* sectionRows(std::int32_t first, std::int32_t last) {
  // Called for its range check alone; the result is not needed.
  flatLines(last);
  return &flatLines(first);
}

// Lengths of the section's rows into their length column; extents of the section and of the
// whole table. Returns the section's total length.
float measureSection(PatternExtents& section, PatternExtents& whole) {
  const std::int32_t first = section.firstRow();
  const std::int32_t last = section.lastRow();
  startExtentsAt(section, flatLines(first));
  if (last < first) return 0;
  FlatLine* const rows = sectionRows(first, last);
  float total = 0;
  for (std::int32_t r = 0; r <= last - first; ++r) {
    FlatLine& row = rows[r];
    row.length = getDistance(row.x1, row.y1, row.x2, row.y2);
    total += row.length;
    takeRowIntoExtents(section, row);
    takeRowIntoExtents(whole, row);
  }
  return total;
}

// The point markerFraction x total along the section, row by row from its first point.
void placeMarker(PatternExtents& section, float total) {
  const float target = markerFraction * total;
  const std::int32_t last = section.lastRow();
  // Remains the last row if the running length does not reach the target.
  std::int32_t markerRow = last;
  float run = 0;
  if (section.firstRow() <= last) {
    const FlatLine* const rows = sectionRows(section.firstRow(), last);
    for (std::int32_t r = section.firstRow(); r <= last; ++r) {
      run += rows[r - section.firstRow()].length;
      if (run >= target) {
        markerRow = r;
        break;
      }
    }
  }
  const FlatLine& row = flatLines(markerRow);
  // Without any length so far the division by row.length below would be by zero, so the row's end
  // point is taken.
  if (run == 0) {
    section.cx = static_cast<float>(row.x2);
    section.cy = static_cast<float>(row.y2);
    return;
  }
  // Steps back from the row's end by the excess. Two rows of length 10 with fraction 0.2 give
  // target 4; the first row brings run to 10, so the marker lies 6 before its end, 4 from its
  // start.
  const float over = run - target;
  section.cx = static_cast<float>(row.x2 - (row.x2 - row.x1) * over / row.length);
  section.cy = static_cast<float>(row.y2 - (row.y2 - row.y1) * over / row.length);
}

}  // namespace

void buildFlatSections() {
  // An empty table leaves sectionCount and the old records as they are.
  if (flatLineCount < 1) return;
  splitIntoSections();

  // Sized by rows, enough even if every row is a section of its own; entry 0 is unused.
  sectionOrder.assign(static_cast<std::size_t>(flatLineCount) + 1, 0);
  // Taken after the split, which has already touched the highest record, so the lookups in the
  // loop cannot grow the table and invalidate this reference.
  PatternExtents& whole = patternSections(0);
  startExtentsAt(whole, flatLines(1));

  for (std::int32_t k = 1; k <= sectionCount; ++k) {
    // A rebuild returns to table order and forward direction, dropping any earlier rearrangement.
    sectionOrder[k] = k;
    PatternExtents& section = patternSections(k);
    section.Reverse = false;
    const float total = measureSection(section, whole);
    placeMarker(section, total);
  }
  // Half the size, not a coordinate: x from 100 to 300 gives 100.
  whole.ceX = (whole.maxX - whole.minX) / 2;
  whole.ceY = (whole.maxY - whole.minY) / 2;
}

}  // namespace farnolia
