#include "quilt/block_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "quilt/block_grid.h"
#include "quilt/block_lines.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/row_ripple.h"

namespace farnolia {

namespace {

constexpr float kDegreesToRadians = 0.0174533f;

// Where the copies of a block's pattern go along x: a placed x value lands at
// squeeze x placed x + startX for the first copy; every further copy moves right by step.
struct CopyLayout {
  float squeeze = 1;
  float startX = 0;
  float step = 0;
};

struct PlacedPoint {
  float x;
  float y;
};

// The pattern points after scale, rotation and flips; a separator is kept as (-100000,
// -100000). Allocated once at full size.
PlacedPoint* placedPoints() {
  static const std::unique_ptr<PlacedPoint[]> points(new PlacedPoint[kPatternPointRows]);
  return points.get();
}

struct PlacedExtents {
  float minX = 1000000;
  float maxX = -1000000;
};

PlacedExtents placePoints(const Block& block, std::int32_t count, PlacedPoint* placed) {
  const float angle = static_cast<float>(block.Rotate()) * kDegreesToRadians;
  const float cosA = std::cos(angle);
  const float sinA = std::sin(angle);
  const float a = block.PermaScaleH * cosA * block.ScaleH;
  const float b = block.PermaScaleV * sinA * block.ScaleV;
  const float c = block.PermaScaleV * cosA * block.ScaleV;
  const float d = block.PermaScaleH * sinA * block.ScaleH;
  const float flipH = block.FlipH;
  const float flipV = block.FlipV;
  const PatternPoint* points = patternPoints.data();
  PlacedExtents extents;
  for (std::int32_t i = 0; i < count; ++i) {
    const PatternPoint& p = points[i];
    if (isSeparator(p)) {
      placed[i] = {kPenUp, kPenUp};
      continue;
    }
    const float x = (a * p.x - b * p.y) * flipH;
    const float y = (c * p.y + d * p.x) * -flipV;
    placed[i] = {x, y};
    if (x > extents.maxX) extents.maxX = x;
    if (x < extents.minX) extents.minX = x;
  }
  return extents;
}

bool isPenUp(const PlacedPoint& p) { return isSeparator(p.x, p.y); }

// The last point that is not a separator (point 0 never is).
std::int32_t lastDrawnPoint(const PlacedPoint* placed, std::int32_t count) {
  std::int32_t last = count - 1;
  while (last > 0 && isPenUp(placed[last])) --last;
  return last;
}

CopyLayout evenlySpaced(float xBase, float width, float left, int copies, float minX,
                        float copyWidth) {
  if (copies <= 1) return {1, xBase, 0};
  const float q = static_cast<float>(copies);
  CopyLayout layout{1, xBase - (width / 2 - width / (2 * q)), width / q};
  if (layout.startX + minX < left) {
    layout.step = (width - copyWidth) / (q - 1);
    layout.startX = xBase - (width - copyWidth) / 2;
  }
  return layout;
}

CopyLayout toBlockEdges(float xBase, float width, int copies, float copyWidth) {
  if (copies <= 1) return {1, xBase, 0};
  const float q = static_cast<float>(copies);
  return {1, xBase - (width - copyWidth) / 2, (width - copyWidth) / (q - 1)};
}

CopyLayout nested(float width, float left, int copies, float xa, float xb, float minX,
                  float maxX) {
  const float q = static_cast<float>(copies > 1 ? copies : 1);
  const float total = q * (xb - xa) + (maxX - xb) + (xa - minX);
  const float squeeze = total == 0 ? 1.0f : width / total;
  return {squeeze, left - squeeze * minX, squeeze * (xb - xa)};
}

// The layout of `copies` copies of a placed pattern whose x extents are minX..maxX and whose
// first and last points have the x values xa <= xb, by the block's NestMode: Evenly Spaced
// (also 3, 4 and any other ordinary code), To Block Edges, or Nested (the chain of copies
// stretched in x to the block's width; a chain without width keeps its size).
CopyLayout copyLayout(const Block& block, int copies, float xa, float xb, float minX,
                      float maxX) {
  const float xBase = block.xOffset + block.ScootH;
  const float copyWidth = maxX - minX;
  switch (block.NestMode) {
    case nmToBlockEdges:
      return toBlockEdges(xBase, block.Width, copies, copyWidth);
    case nmNested:
      return nested(block.Width, block.Left, copies, xa, xb, minX, maxX);
    default:
      return evenlySpaced(xBase, block.Width, block.Left, copies, minX, copyWidth);
  }
}

// Maps a placed y at final quilt x to the quilt's y: through the row ripple when the block
// ripples, else straight from the block's centre moved by its vertical scoot.
class YRule {
 public:
  YRule(const Block& block, int col, int row)
      : ripples_(block.ENVT != rtNormal || block.ENVB != rtNormal),
        base_(block.yOffset + block.ScootV),
        borderSide_(theQuilt.BorderSide) {
    if (ripples_) loadBlockEnvelope(col, row);
  }

  float operator()(float x, float y) const {
    return ripples_ ? envelopeY(x - borderSide_, y, base_) : base_ + y;
  }

  // The points placed[0 .. count) at squeeze k x placed x + startX, appended to `out`. A flat
  // block takes a loop the compiler can run on several points at once.
  void place(const PlacedPoint* placed, std::int32_t count, float k, float startX, std::vector<UserPoint>& out) const {
    const std::size_t first = out.size();
    out.resize(first + static_cast<std::size_t>(count));
    UserPoint* const to = out.data() + first;
    if (ripples_) {
      for (std::int32_t i = 0; i < count; ++i) {
        const float x = k * placed[i].x + startX;
        to[i] = {x, envelopeY(x - borderSide_, placed[i].y, base_)};
      }
      return;
    }
    for (std::int32_t i = 0; i < count; ++i) to[i] = {k * placed[i].x + startX, base_ + placed[i].y};
  }

 private:
  bool ripples_;
  float base_;
  float borderSide_;
};

}  // namespace

void plotBlockPattern(int col, int row, std::int32_t mode) {
  Block& block = blockGrid(col, row);
  if (!loadBlockPattern(col, row)) return;
  const std::int32_t count = patternPointCount;
  PlacedPoint* placed = placedPoints();
  const PlacedExtents extents = placePoints(block, count, placed);

  if (block.Qty == 0) block.Qty = 1;
  const int copies = block.Qty;
  float xa = placed[0].x;
  float xb = placed[lastDrawnPoint(placed, count)].x;
  if (xb < xa) std::swap(xa, xb);
  const CopyLayout layout = copyLayout(block, copies, xa, xb, extents.minX, extents.maxX);
  const float k = layout.squeeze;

  const YRule yAt(block, col, row);
  const Quilt& quilt = theQuilt;
  float startX = layout.startX;
  float px = 0;
  float py = 0;
  BlockLineRun lines(mode);
  // The points of the copy up to the next pen-up, the lines between them sent in one go.
  std::vector<UserPoint> stretch;
  stretch.reserve(static_cast<std::size_t>(count));
  for (int copy = 1; copy <= copies; ++copy) {
    px = k * placed[0].x + startX;
    py = yAt(px, placed[0].y);
    block.FirstX = px;
    block.FirstY = py;
    stretch.assign(1, {px, py});
    std::int32_t i = 1;
    while (i < count) {
      const auto penUp = static_cast<std::int32_t>(std::find_if(placed + i, placed + count, isPenUp) - placed);
      yAt.place(placed + i, penUp - i, k, startX, stretch);
      // The last point drawn, as placed in floats.
      px = static_cast<float>(stretch.back().x);
      py = static_cast<float>(stretch.back().y);
      i = penUp + 1;  // past the pen-up
      if (i > count) break;
      lines.path(stretch);
      stretch.clear();
      if (i >= count) break;  // a pen-up at the very end ends the copy
      px = k * placed[i].x + startX;
      clampValue(px, quilt.BorderSide, quilt.Width - quilt.BorderSide);
      py = yAt(px, placed[i].y);
      clampValue(py, quilt.BorderTop, quilt.Height - quilt.BorderTop);
      lines.flush();
      outputPenUp(mode);
      stretch.push_back({px, py});
      ++i;
    }
    lines.path(stretch);
    startX += layout.step;
    lines.flush();
    if (copy < copies) outputPenUp(mode);
  }
  block.LastX = px;
  block.LastY = py;
}

}  // namespace farnolia
