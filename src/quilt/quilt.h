#pragma once

// The quilt as a whole: outer size, block rows and columns, block size and borders, in inches.

#include <cstdint>

namespace farnolia {

class Quilt {
 public:
  float Width = 0;   // outer width, borders included
  float Height = 0;  // outer height, borders included
  std::int16_t Rows = 0;
  std::int16_t Columns = 0;
  float BlockWidth = 0;
  float BlockHeight = 0;
  float BorderSide = 0;  // from the quilt's left edge to the first block column
  float BorderTop = 0;   // from the quilt's top edge to the first block row
  float MaxRowHeight = 0;  // carried with the quilt; no geometry uses it
};

// The one quilt of the program.
extern Quilt theQuilt;

}  // namespace farnolia
