#pragma once

// Sections of the flat line table: maximal runs of rows in which every row starts exactly where
// the row before it ends. Record 0 describes the whole table; records 1 .. sectionCount the
// sections in row order. The print road reuses the records as one record per block.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace farnolia {

class PatternExtents {
 public:
  std::int32_t RowDirection = 0;
  std::int32_t PlotDirection = 0;
  std::int32_t Segments = 0;
  bool Reverse = false;  // stitched from its last point to its first
  std::int32_t OverLap = 0;
  float cx = 0, cy = 0;    // number-marker point
  float ceX = 0, ceY = 0;  // record 0: half the width and height of the whole table
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::int32_t BlockCol = 0;
  std::int32_t BlockRow = 0;
  float xFirst = 0, yFirst = 0;  // first point (x1, y1 of row firstPos)
  float xLast = 0, yLast = 0;    // last point (x2, y2 of row lastPos)
  float FirstPrimitive = 0;      // first and last pattern segment of the section
  float LastPrimitive = 0;
  std::int32_t hiLiteFlag = 0;
  std::int32_t selectFLAG = 0;
  std::int32_t SequenceNum = 0;
  std::string StitchFileName;

  // Whole numbers handed out in single precision; setting rounds half to even.
  float firstPos() const { return static_cast<float>(firstPos_); }
  float lastPos() const { return static_cast<float>(lastPos_); }
  float utilFlag() const { return static_cast<float>(utilFlag_); }
  void setFirstPos(float value);
  void setLastPos(float value);
  void setUtilFlag(float value);
  std::int32_t firstRow() const { return firstPos_; }
  std::int32_t lastRow() const { return lastPos_; }

  // Widen the extents to take the value (inline: every row of a rebuild passes here four times).
  void setMinMaxX(double x) {
    if (x < minX) minX = static_cast<float>(x);
    if (x > maxX) maxX = static_cast<float>(x);
  }
  void setMinMaxY(double y) {
    if (y < minY) minY = static_cast<float>(y);
    if (y > maxY) maxY = static_cast<float>(y);
  }

 private:
  std::int32_t firstPos_ = 0;
  std::int32_t lastPos_ = 0;
  std::int32_t utilFlag_ = 0;
};

// At least 10,001 records (0 .. 10,000); a record past the end is created on first use, up to
// one per flat line row, so a table with many breaks never runs out of records. References to
// records stay valid as the table grows. An index outside 0 .. 500,000 throws std::out_of_range.
class PatternSectionTable {
 public:
  static constexpr std::int32_t kInitialRecords = 10001;
  static constexpr std::int32_t kMaxIndex = 500000;

  PatternExtents& operator()(std::int32_t index);
  std::int32_t size() const { return static_cast<std::int32_t>(records_.size()); }

 private:
  std::deque<PatternExtents> records_;
};

extern PatternSectionTable patternSections;
extern std::int32_t sectionCount;
// sectionOrder[k], k = 1 .. flatLineCount: the section stitched in place k; 0 past sectionCount.
// Entries are 32-bit so that every section number fits.
extern std::vector<std::int32_t> sectionOrder;
// Fraction of a section's length at which its number marker stands (0.2 .. 0.8).
extern float markerFraction;

// Rebuilds sectionCount, sectionOrder, the section records and record 0's extents from rows
// 1 .. flatLineCount, and writes each row's length. An empty table changes nothing.
void buildFlatSections();

}  // namespace farnolia
