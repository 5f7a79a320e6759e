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

// The pattern points after scale, rotation and flips, their x and y values apart; a separator
// is kept as (-100000, -100000).
struct PlacedPoints {
  float* x;
  float* y;
};

// Allocated once at full size.
PlacedPoints placedPoints() {
  static const std::unique_ptr<float[]> x(new float[kPatternPointRows]), y(new float[kPatternPointRows]);
  return {x.get(), y.get()};
}

struct PlacedExtents {
  float minX = 1000000;
  float maxX = -1000000;
};

PlacedExtents placePoints(const Block& block, std::int32_t count, PlacedPoints placed) {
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
      placed.x[i] = placed.y[i] = kPenUp;
      continue;
    }
    const float x = (a * p.x - b * p.y) * flipH;
    const float y = (c * p.y + d * p.x) * -flipV;
    placed.x[i] = x;
    placed.y[i] = y;
    if (x > extents.maxX) extents.maxX = x;
    if (x < extents.minX) extents.minX = x;
  }
  return extents;
}

bool isPenUp(PlacedPoints placed, std::int32_t i) { return isSeparator(placed.x[i], placed.y[i]); }

// The last point that is not a separator (point 0 never is).
std::int32_t lastDrawnPoint(PlacedPoints placed, std::int32_t count) {
  std::int32_t last = count - 1;
  while (last > 0 && isPenUp(placed, last)) --last;
  return last;
}

// Where the pen goes up among the `count` placed points, in order, then `count`: the same for
// every copy.
std::vector<std::int32_t> penUpsOf(PlacedPoints placed, std::int32_t count) {
  std::vector<std::int32_t> penUps;
  for (std::int32_t i = 0; i < count; ++i) {
    if (isPenUp(placed, i)) penUps.push_back(i);
  }
  penUps.push_back(count);
  return penUps;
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

// The points of a copy up to the next pen-up as placed in floats, handed on to the line run
// whenever a chunk of them is placed so that they stay in the cache, the last one staying on as
// the first of the next chunk.
class Stretch {
 public:
  static constexpr std::int32_t kChunk = 512;

  void start(float x, float y) {
    x_[0] = x;
    y_[0] = y;
    size_ = 1;
  }
  void clear() { size_ = 0; }
  void keepLast() { start(x_[size_ - 1], y_[size_ - 1]); }
  float lastX() const { return x_[size_ - 1]; }
  float lastY() const { return y_[size_ - 1]; }
  FloatPoints points() const { return {x_, y_, size_}; }

  // Room for `count` (at most kChunk) more points after one or none: where their x and y go.
  struct Room {
    float* x;
    float* y;
  };
  Room append(std::int32_t count) {
    const Room room{x_ + size_, y_ + size_};
    size_ += static_cast<std::size_t>(count);
    return room;
  }

 private:
  float x_[kChunk + 1];
  float y_[kChunk + 1];
  std::size_t size_ = 0;
};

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

  // The placed points whose copies place appends, at squeeze k.
  void setPattern(PlacedPoints placed, std::int32_t count, float k) {
    placed_ = placed;
    k_ = k;
    if (!ripples_) return;
    std::vector<float> scaled(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) scaled[i] = k * placed.x[i];
    copies().setPattern(scaled.data(), scaled.size(), borderSide_);
  }

  // The copy whose points place appends next starts at startX.
  void setCopyStart(float startX) {
    startX_ = startX;
    if (ripples_) copies().setCopyStart(startX);
  }

  // The points [from .. from + count) of that copy at squeeze k x placed x + startX, appended to
  // `out`. A flat block takes loops the compiler can run on several points at once.
  void place(std::int32_t from, std::int32_t count, Stretch& out) const {
    const Stretch::Room to = out.append(count);
    const float* const y = placed_.y + from;
    if (ripples_) {
      copies().place(static_cast<std::size_t>(from), static_cast<std::size_t>(count), y, base_, to.x, to.y);
      return;
    }
    const float* const x = placed_.x + from;
    for (std::int32_t i = 0; i < count; ++i) to.x[i] = k_ * x[i] + startX_;
    for (std::int32_t i = 0; i < count; ++i) to.y[i] = base_ + y[i];
  }

 private:
  // Kept from block to block, which share the waves of their points while they hold the same
  // pattern at the same size and ripple alike.
  static RippledCopies& copies() {
    static RippledCopies rippled;
    return rippled;
  }

  bool ripples_;
  float base_;
  float borderSide_;
  PlacedPoints placed_{};
  float k_ = 1;
  float startX_ = 0;
};

}  // namespace

void plotBlockPattern(int col, int row, std::int32_t mode) {
  Block& block = blockGrid(col, row);
  if (!loadBlockPattern(col, row)) return;
  const std::int32_t count = patternPointCount;
  const PlacedPoints placed = placedPoints();
  const PlacedExtents extents = placePoints(block, count, placed);

  if (block.Qty == 0) block.Qty = 1;
  const int copies = block.Qty;
  float xa = placed.x[0];
  float xb = placed.x[lastDrawnPoint(placed, count)];
  if (xb < xa) std::swap(xa, xb);
  const CopyLayout layout = copyLayout(block, copies, xa, xb, extents.minX, extents.maxX);
  const float k = layout.squeeze;

  YRule yAt(block, col, row);
  yAt.setPattern(placed, count, k);
  const std::vector<std::int32_t> penUps = penUpsOf(placed, count);
  const Quilt& quilt = theQuilt;
  float startX = layout.startX;
  float px = 0;
  float py = 0;
  BlockLineRun lines(mode);
  Stretch stretch;
  // Places placed[from .. end) after the stretch.
  const auto placeUpTo = [&](std::int32_t from, std::int32_t end) {
    for (;;) {
      const std::int32_t n = std::min(end - from, Stretch::kChunk);
      yAt.place(from, n, stretch);
      from += n;
      if (from >= end) return;
      lines.path(stretch.points());
      stretch.keepLast();
    }
  };
  for (int copy = 1; copy <= copies; ++copy) {
    yAt.setCopyStart(startX);
    px = k * placed.x[0] + startX;
    py = yAt(px, placed.y[0]);
    block.FirstX = px;
    block.FirstY = py;
    stretch.start(px, py);
    std::int32_t i = 1;
    auto penUp = penUps.begin();
    while (i < count) {
      while (*penUp < i) ++penUp;
      placeUpTo(i, *penUp);
      // The last point drawn.
      px = stretch.lastX();
      py = stretch.lastY();
      i = *penUp + 1;  // past the pen-up
      if (i > count) break;
      lines.path(stretch.points());
      stretch.clear();
      if (i >= count) break;  // a pen-up at the very end ends the copy
      px = k * placed.x[i] + startX;
      clampValue(px, quilt.BorderSide, quilt.Width - quilt.BorderSide);
      py = yAt(px, placed.y[i]);
      clampValue(py, quilt.BorderTop, quilt.Height - quilt.BorderTop);
      lines.flush();
      outputPenUp(mode);
      stretch.start(px, py);
      ++i;
    }
    lines.path(stretch.points());
    startX += layout.step;
    lines.flush();
    if (copy < copies) outputPenUp(mode);
  }
  block.LastX = px;
  block.LastY = py;
}

}  // namespace farnolia
