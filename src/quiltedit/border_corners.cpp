#include "quiltedit/border_corners.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/borders.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

namespace {

constexpr float kCornerTolerance = 0.1f;

struct Cell {
  int col;
  int row;
};

// The corner's two neighbours one block toward the inside, with the side of each that faces
// the corner.
struct Neighbours {
  Cell horizontal;
  const char* horizontalSide;
  Cell vertical;
  const char* verticalSide;
};

Neighbours neighboursOf(std::int16_t corner, int c, int r) {
  switch (corner) {
    case bcTopLeft:
      return {{c + 1, r}, "left", {c, r + 1}, "top"};
    case bcTopRight:
      return {{c - 1, r}, "right", {c, r + 1}, "top"};
    case bcBottomRight:
      return {{c - 1, r}, "right", {c, r - 1}, "bottom"};
    default:
      return {{c + 1, r}, "left", {c, r - 1}, "bottom"};
  }
}

bool quarterTurned(std::int16_t corner, std::int16_t direction) {
  if (direction == bdClockwise) return corner == bcTopLeft || corner == bcBottomRight;
  if (direction == bdCounterClockwise) return corner == bcTopRight || corner == bcBottomLeft;
  return false;
}

Cell cornerCell(std::int16_t corner, const SelectionBox& box) {
  switch (corner) {
    case bcTopLeft:
      return {box.leftCol, box.topRow};
    case bcTopRight:
      return {box.rightCol, box.topRow};
    case bcBottomRight:
      return {box.rightCol, box.bottomRow};
    default:
      return {box.leftCol, box.bottomRow};
  }
}

// The first-point coordinate unless the last-point one is strictly smaller (or larger).
float smallerEnd(float first, float last) { return last < first ? last : first; }
float largerEnd(float first, float last) { return last > first ? last : first; }

// The pattern's drawn size along the quilt's x and y: its own width and height at the block's
// scales, swapped in a block turned a quarter.
struct Extent {
  float x;
  float y;
};

Extent drawnExtent(const Block& block) {
  const float ownWidth = std::fabs(block.PatWidth * block.PermaScaleH * block.ScaleH);
  const float ownHeight = std::fabs(block.PatHeight * block.PermaScaleV * block.ScaleV);
  const bool quarterTurn = std::abs(block.Rotate()) % 180 == 90;
  return quarterTurn ? Extent{ownHeight, ownWidth} : Extent{ownWidth, ownHeight};
}

// A corner pattern whose ends (nearly) meet is a closed motif: it has nothing to lead from one
// side into the next, so it keeps its own fit in its block.
bool endsMeet(const Block& block) {
  const Extent extent = drawnExtent(block);
  const float apart = std::hypot(block.FirstX - block.LastX, block.FirstY - block.LastY);
  return !(apart >= kLeastEndSpanShare * std::max(extent.x, extent.y));
}

// The ends must lie apart on both axes, by more than the tolerance and by a fair share of the
// pattern's size on that axis: the fit divides the gap between the neighbours by that span.
bool spansBothAxes(const Block& block, float spanX, float spanY) {
  const Extent extent = drawnExtent(block);
  const auto spans = [](float span, float size) {
    return std::fabs(span) > kCornerTolerance && std::fabs(span) >= kLeastEndSpanShare * size;
  };
  return spans(spanX, extent.x) && spans(spanY, extent.y);
}

bool isClosedCorner(int column, int row) {
  return !hasOpenEnds(column, row) || endsMeet(blockGrid(column, row));
}

}  // namespace

bool hasOpenEnds(int column, int row) {
  const Block& block = blockGrid(column, row);
  if (!block.hasPattern()) return false;
  return !(block.LastX == block.FirstX && block.LastY == block.FirstY);
}

EndPoint findFacingEnd(int column, int row, const std::string& side, EndPoint unchanged) {
  if (!hasOpenEnds(column, row)) return EndPoint{};
  const Block& b = blockGrid(column, row);
  const EndPoint first{b.FirstX, b.FirstY};
  const EndPoint last{b.LastX, b.LastY};
  if (side == "top") return b.FirstY < b.LastY ? first : last;
  if (side == "bottom") return b.FirstY > b.LastY ? first : last;
  if (side == "left") return b.FirstX < b.LastX ? first : last;
  if (side == "right") return b.FirstX > b.LastX ? first : last;
  return unchanged;
}

bool fitCornerPattern(std::int16_t corner, int column, int row, std::int16_t direction) {
  if (isClosedCorner(column, row)) return false;
  const Neighbours n = neighboursOf(corner, column, row);
  const EndPoint h = findFacingEnd(n.horizontal.col, n.horizontal.row, n.horizontalSide);
  const EndPoint v = findFacingEnd(n.vertical.col, n.vertical.row, n.verticalSide);
  Block& block = blockGrid(column, row);
  const float spanX = block.FirstX - block.LastX;
  const float spanY = block.FirstY - block.LastY;

  const bool joinable = h.y >= 0 && v.y >= 0 && h.y != v.y && spansBothAxes(block, spanX, spanY);
  if (!joinable) {
    activeBlock = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
    redrawQuilt();
    askUser("Corner Pattern",
            "The pattern in the highlighted corner is not valid corner pattern, so it cannot be "
            "properly set in the border.",
            "", "OK", "");
    return false;
  }
  const float ratioX = std::fabs((v.x - h.x) / spanX);
  const float ratioY = std::fabs((v.y - h.y) / spanY);
  // A quarter-turned pattern's own horizontal runs along the quilt's vertical. The ratio
  // replaces the scale, whatever it was.
  const bool turned = quarterTurned(corner, direction);
  block.ScaleH = turned ? ratioY : ratioX;
  block.ScaleV = turned ? ratioX : ratioY;
  return true;
}

CornerShift matchCornerEnds(std::int16_t corner, int column, int row) {
  const Neighbours n = neighboursOf(corner, column, row);
  const Block& c = blockGrid(column, row);
  const Block& h = blockGrid(n.horizontal.col, n.horizontal.row);
  const Block& v = blockGrid(n.vertical.col, n.vertical.row);
  const bool top = corner == bcTopLeft || corner == bcTopRight;
  const bool left = corner == bcTopLeft || corner == bcBottomLeft;

  const float vy = top ? smallerEnd(v.FirstY, v.LastY) : largerEnd(v.FirstY, v.LastY);
  const float hx = left ? smallerEnd(h.FirstX, h.LastX) : largerEnd(h.FirstX, h.LastX);
  const float cx = left ? largerEnd(c.FirstX, c.LastX) : smallerEnd(c.FirstX, c.LastX);
  const float cy = top ? largerEnd(c.FirstY, c.LastY) : smallerEnd(c.FirstY, c.LastY);
  return {vy - cy, hx - cx};
}

void fitBorderCorners(std::int16_t direction) {
  const SelectionBox box = findSelectionBox();
  std::array<bool, 4> fitted{};
  for (std::int16_t corner = bcTopLeft; corner <= bcBottomLeft; ++corner) {
    const Cell cell = cornerCell(corner, box);
    fitted[static_cast<std::size_t>(corner)] = fitCornerPattern(corner, cell.col, cell.row, direction);
  }
  redrawQuilt();
  for (std::int16_t corner = bcTopLeft; corner <= bcBottomLeft; ++corner) {
    // A corner that was not fitted keeps its own fit: shifting it by ends that do not join its
    // neighbours would push it into the blocks around it.
    if (!fitted[static_cast<std::size_t>(corner)]) continue;
    const Cell cell = cornerCell(corner, box);
    const CornerShift shift = matchCornerEnds(corner, cell.col, cell.row);
    blockOperation(opScootV, cell.col, cell.row, shift.vertical);
    blockOperation(opScootH, cell.col, cell.row, shift.horizontal);
  }
  redrawQuilt();
}

}  // namespace farnolia
