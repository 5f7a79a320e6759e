#include "stitchpath/sew_stitch_table.h"

#include <stdexcept>
#include <string>

namespace farnolia {

void SewStitchTable::throwOutside(std::int32_t row, int column) {
  throw std::out_of_range("stitch table cell (" + std::to_string(row) + ", " +
                          std::to_string(column) + ") is outside the table");
}

}  // namespace farnolia
