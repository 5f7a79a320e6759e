#pragma once

// A quilt, a block and a held pattern for the block renderer tests, without pattern files:
// the normalised points are put straight into patternPoints under the block's pattern path.

#include <cstdint>
#include <string>
#include <vector>

#include "pattern/flat_lines.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"

namespace farnolia::render_test {

inline constexpr char kHeldPattern[] = "held.tpf";

struct Point {
  float x;
  float y;
};
inline constexpr Point kSep{-100000, 100000};  // a pen-up as patternPoints stores it

inline void setQuilt(int columns, int rows, float blockWidth, float blockHeight,
                     float borderSide = 0, float borderTop = 0) {
  Quilt& q = theQuilt;
  q.Columns = static_cast<std::int16_t>(columns);
  q.Rows = static_cast<std::int16_t>(rows);
  q.BlockWidth = blockWidth;
  q.BlockHeight = blockHeight;
  q.BorderSide = borderSide;
  q.BorderTop = borderTop;
  q.Width = columns * blockWidth + 2 * borderSide;
  q.Height = rows * blockHeight + 2 * borderTop;
}

// An unshaped block of the quilt's geometry holding the held pattern, with a fit of 1 so that
// placed sizes equal normalised sizes.
inline Block& heldBlock(int column, int row) {
  const Quilt& q = theQuilt;
  Block& b = blockGrid(column, row);
  b.Width = q.BlockWidth;
  b.Height = q.BlockHeight;
  b.Left = q.BorderSide + column * q.BlockWidth;
  b.Top = q.BorderTop + row * q.BlockHeight;
  b.Right = b.Left + q.BlockWidth;
  b.Bottom = b.Top + q.BlockHeight;
  b.xOffset = b.Left + q.BlockWidth / 2;
  b.yOffset = b.Top + q.BlockHeight / 2;
  b.Pattern = kHeldPattern;
  b.PermaScaleH = b.PermaScaleV = 1;
  b.ScaleH = b.ScaleV = 1;
  b.FlipH = b.FlipV = 1;
  b.Qty = 1;
  b.setRepT(1);
  b.setRepB(1);
  b.InvT = b.InvB = 1;
  return b;
}

inline void holdPattern(const std::vector<Point>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    patternPoints(static_cast<std::int32_t>(i)) = {points[i].x, points[i].y, 0};
  }
  patternPointCount = static_cast<std::int32_t>(points.size());
  loadedPatternPath = kHeldPattern;
}

inline std::vector<FlatLine> flatRows() {
  std::vector<FlatLine> rows;
  for (std::int32_t r = 1; r <= flatLineCount; ++r) rows.push_back(flatLines(r));
  return rows;
}

// Places where the stored path does not go on from the end of the row before.
inline int pathBreaks(const std::vector<FlatLine>& rows) {
  int breaks = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].x1 != rows[r - 1].x2 || rows[r].y1 != rows[r - 1].y2) ++breaks;
  }
  return breaks;
}

}  // namespace farnolia::render_test
