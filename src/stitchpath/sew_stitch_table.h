#pragma once

// The sewing run's table of stitches as the stitch path hands them over: rows 1 .. 500,000 of
// seven 32-bit integers, laid out row by row.
//   1, 2  start x, y in motor counts       3, 4  end x, y in motor counts
//   5     sew speed in whole speed steps, negative on the last stitch of every section but
//         the last (trim after it)
//   6     machine speed, negative on the same rows
//   7     stitch length in thousandths of an inch

#include <cstdint>

namespace farnolia {

inline constexpr std::int32_t kSewStitchRows = 500000;
inline constexpr int kSewStitchColumns = 7;

class SewStitchTable {
 public:
  // (row, column), row 1 .. 500,000 and column 1 .. 7; outside throws std::out_of_range.
  std::int32_t& operator()(std::int32_t row, int column) { return cells_[checked(row, column)]; }
  std::int32_t operator()(std::int32_t row, int column) const {
    return cells_[checked(row, column)];
  }
  // Before a job fills rows 1 .. rows: the whole large pages among them are asked for as such,
  // so that a table never written before fills a large page per page fault. The table may lie
  // anywhere, so the rows before the first large-page boundary and after the last keep small
  // pages.
  void adviseLargePagesForRows(std::int32_t rows);

 private:
  static std::int64_t checked(std::int32_t row, int column) {
    if (row < 1 || row > kSewStitchRows || column < 1 || column > kSewStitchColumns) {
      throwOutside(row, column);
    }
    return static_cast<std::int64_t>(row - 1) * kSewStitchColumns + (column - 1);
  }
  [[noreturn]] static void throwOutside(std::int32_t row, int column);
  std::int32_t cells_[static_cast<std::int64_t>(kSewStitchRows) * kSewStitchColumns] = {};
};

}  // namespace farnolia
