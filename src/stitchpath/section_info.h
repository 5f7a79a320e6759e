#pragma once

// The section list of one stitch array: the runs of entries that join end to start, each with
// its first and last entry, a reverse flag and a sequence number, and the extents of the whole
// array. Rows are numbered from 1.

#include <cstdint>
#include <vector>

namespace farnolia {

class sectionInfo {
 public:
  // Extents of the array, inches.
  double xFirst = 0, yFirst = 0;
  double xLast = 0, yLast = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double Width = 0, Height = 0;
  double XCenter = 0, YCenter = 0;

  // A fresh table of rows 0 .. 1000 and no sections; totalSections and the extents keep their
  // values until they are written again.
  void Init();
  // Appends a section numbered after its row; the table grows by 100 rows when full.
  void sectAdd(std::int32_t first, std::int32_t last, bool reverse);
  // No sections, totalSections 0 and all extents 0.
  void clear();

  // Row access; a row outside the table throws std::out_of_range.
  void getFirstAndLast(std::int32_t& first, std::int32_t& last, bool& reverse,
                       std::int32_t s) const;
  std::int32_t first(std::int32_t s) const { return row(s).first; }
  std::int32_t Last(std::int32_t s) const { return row(s).last; }
  bool Reverse(std::int32_t s) const { return row(s).reverse; }
  std::int32_t getSeqNum(std::int32_t s) const { return row(s).seqNum; }
  void setFirst(std::int32_t s, std::int32_t first) { row(s).first = first; }
  void setLast(std::int32_t s, std::int32_t last) { row(s).last = last; }
  void setReverse(std::int32_t s, bool reverse) { row(s).reverse = reverse; }
  void setSeqNum(std::int32_t s, std::int32_t number) { row(s).seqNum = number; }

  std::int32_t totalSections() const { return totalSections_; }
  std::int32_t sectionCapacity() const { return sectionCapacity_; }

  // Section s takes sequence number n (its whole part, rounded down); the first section that
  // held that number takes the old number of s. Nothing changes when no section holds it.
  void swapSectionNumbers(std::int32_t s, double n);

  void setSectionNumberLocation(double x, double y);
  void getSectionNumberLocation(double& x, double& y) const;
  void setTrimLocation(double x, double y);
  void getTrimLocation(double& x, double& y) const;

 private:
  struct Row {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool reverse = false;
    std::int32_t seqNum = 0;
  };
  Row& row(std::int32_t s);
  const Row& row(std::int32_t s) const;

  std::vector<Row> sectionTable_;
  std::int32_t sectionCount_ = 0;
  std::int32_t sectionCapacity_ = 0;
  std::int32_t totalSections_ = 0;
  double numberX_ = 0, numberY_ = 0;
  double trimX_ = 0, trimY_ = 0;
};

}  // namespace farnolia
