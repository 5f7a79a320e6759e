/*
 * Reports cells outside the table and asks for large pages over the rows a job will fill.
 */
#include "stitchpath/sew_stitch_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/large_memory.h"

namespace farnolia {

void SewStitchTable::throwOutside(std::int32_t row, int column) {
  throw std::out_of_range("stitch table cell (" + std::to_string(row) + ", " +
                          std::to_string(column) + ") is outside the table");
}

void SewStitchTable::adviseLargePagesForRows(std::int32_t rows) {
  // Clamping keeps the request inside cells_: 1000 rows give 28,000 bytes, a negative count gives
  // 0.
  const std::int64_t filled = std::clamp<std::int64_t>(rows, 0, kSewStitchRows);
  adviseLargePages(cells_, static_cast<std::size_t>(filled) * kSewStitchColumns * sizeof(std::int32_t));
}

}  // namespace farnolia
