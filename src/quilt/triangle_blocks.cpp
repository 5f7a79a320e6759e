#include "quilt/triangle_blocks.h"

#include <cmath>

#include "pattern/transform.h"
#include "quilt/block_grid.h"
#include "quilt/block_lines.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_window.h"

namespace farnolia {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kThreeHalfPi = 9.42477796076937 / 2;

// The main window's zoom block; the window never assigns it, so it stays at block (0, 0).
constexpr int Zcol = 0;
constexpr int Zrow = 0;

enum class SecondTurn { PiLessBlockAngle, BlockAngle, ThreeHalfPi, Zero, Pi };

struct TriangleRow {
  std::uint8_t nestMode;
  std::uint8_t bit;
  bool cornerRight;   // start corner x: R, else L
  bool cornerBottom;  // start corner y: B, else T
  bool acrossFirst;   // x scale is the across factor and y scale the along factor
  std::int32_t signX;
  std::int32_t signY;
  SecondTurn turn;
};

// In drawing order. The pattern's positive stored y ends up on the triangle's side of the
// long side.
constexpr TriangleRow kTriangleRows[] = {
    {nmDiagonal1, kTriangleTop, false, true, false, -1, +1, SecondTurn::PiLessBlockAngle},
    {nmDiagonal1, kTriangleBottom, true, false, false, +1, -1, SecondTurn::PiLessBlockAngle},
    {nmDiagonal2, kTriangleRight, false, false, false, +1, -1, SecondTurn::BlockAngle},
    {nmDiagonal2, kTriangleLeft, true, true, false, -1, +1, SecondTurn::BlockAngle},
    {nmCrissCross, kTriangleLeft, false, false, true, -1, +1, SecondTurn::ThreeHalfPi},
    {nmCrissCross, kTriangleBottom, false, true, false, +1, -1, SecondTurn::Zero},
    {nmCrissCross, kTriangleRight, true, true, true, +1, -1, SecondTurn::ThreeHalfPi},
    {nmCrissCross, kTriangleTop, true, false, false, +1, -1, SecondTurn::Pi},
};

float secondTurnOf(SecondTurn turn, float blockAngle) {
  switch (turn) {
    case SecondTurn::PiLessBlockAngle:
      return static_cast<float>(kPi - blockAngle);
    case SecondTurn::BlockAngle:
      return blockAngle;
    case SecondTurn::ThreeHalfPi:
      return static_cast<float>(kThreeHalfPi);
    case SecondTurn::Pi:
      return static_cast<float>(kPi);
    case SecondTurn::Zero:
      break;
  }
  return 0;
}

struct Scales {
  float along;
  float across;
};

// Diagonal blocks: the chord spans the diagonal and the width across it follows the block's
// height over its width. Criss Cross: the chord spans the block's width and the width across
// follows its height. A pattern whose chord has no length keeps its own size.
bool scalesFor(const Block& block, float chord, Scales& scales) {
  const float width = block.Right - block.Left;
  const float height = block.Bottom - block.Top;
  if (block.NestMode == nmDiagonal1 || block.NestMode == nmDiagonal2) {
    const float diagonal = std::sqrt(width * width + height * height);
    scales.along = chord == 0 ? diagonal : diagonal / chord;
    scales.across = std::fabs(height * scales.along / width);
    return true;
  }
  if (block.NestMode == nmCrissCross) {
    scales.along = chord == 0 ? block.Width : block.Width / chord;
    scales.across = chord == 0 ? block.Height : block.Height / chord;
    return true;
  }
  return false;
}

std::int32_t lastDrawnPoint(std::int32_t count) {
  const PatternPoint* points = patternPoints.data();
  std::int32_t last = count - 1;
  while (last > 0 && isSeparator(points[last])) --last;
  return last;
}

}  // namespace

void plotTriangleBlock(int col, int row, std::int32_t mode) {
  const Block& block = blockGrid(col, row);
  if (!loadBlockPattern(col, row)) return;
  const PatternPoint first = patternPoints(0);
  const PatternPoint last = patternPoints(lastDrawnPoint(patternPointCount));
  const float dx = last.x - first.x;
  const float dy = last.y - first.y;
  const float chord = std::sqrt(dx * dx + dy * dy);

  PictureControl& zoom = quiltWindow.picZoom;
  // Only drawing on the screen redraws the zoom picture; printing or exporting must not wipe it.
  if (mode == rmStage && zoom.Visible && col == Zcol && row == Zrow) zoom.picture().Cls();

  const float left = block.Left, top = block.Top, right = block.Right, bottom = block.Bottom;
  if (right == left) return;
  // Turns the chord onto +x, whichever way it runs.
  const float firstTurn = static_cast<float>(std::atan2(static_cast<double>(dy), dx));
  const float blockAngle = static_cast<float>(std::atan((bottom - top) / (right - left)));
  Scales scales{};
  if (!scalesFor(block, chord, scales)) return;

  std::int32_t mask = block.TriangleMode;
  bool firstOfTwoHalves = true;
  for (const TriangleRow& t : kTriangleRows) {
    if (t.nestMode != block.NestMode) continue;
    const bool secondHalf = t.nestMode != nmCrissCross && !firstOfTwoHalves;
    firstOfTwoHalves = false;
    if ((block.TriangleMode & t.bit) == 0) continue;
    const std::int32_t remaining = secondHalf ? 0 : mask - t.bit;
    mask &= ~t.bit;
    plotTrianglePattern(first.x, first.y, t.cornerRight ? right : left,
                        t.cornerBottom ? bottom : top,
                        t.acrossFirst ? scales.across : scales.along,
                        t.acrossFirst ? scales.along : scales.across, t.signX, t.signY,
                        firstTurn, secondTurnOf(t.turn, blockAngle), mode, remaining);
  }
}

void plotTrianglePattern(float x0, float y0, float cornerX, float cornerY, float scaleX,
                         float scaleY, std::int32_t signX, std::int32_t signY, float firstTurn,
                         float secondTurn, std::int32_t mode, std::int32_t remaining) {
  Transform place;
  place.resetTransform();
  place.SetTranslateMatrix(-x0, -y0);
  place.SetRotateMatrix(-firstTurn);
  place.SetScaleMatrix(scaleX * static_cast<float>(signX), scaleY * static_cast<float>(signY));
  place.SetRotateMatrix(secondTurn);
  place.SetTranslateMatrix(cornerX, cornerY);

  const PatternPoint* points = patternPoints.data();
  const std::int32_t count = patternPointCount;
  float px = points[0].x;
  float py = points[0].y;
  place.transformPoint(px, py);
  for (std::int32_t i = 1; i < count; ++i) {
    if (isSeparator(points[i])) {
      if (++i >= count) break;  // a pen-up at the very end ends the pattern
      px = points[i].x;
      py = points[i].y;
      place.transformPoint(px, py);
      outputPenUp(mode);
      continue;
    }
    float nx = points[i].x;
    float ny = points[i].y;
    place.transformPoint(nx, ny);
    outputBlockLine(px, py, nx, ny, mode);
    px = nx;
    py = ny;
  }
  if (remaining > 0) outputPenUp(mode);
}

}  // namespace farnolia
