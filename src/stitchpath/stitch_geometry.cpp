/*
 * Turns end points into directions in degrees, measures the turn between two directions, and
 * collapses a tiny row to its start point. DrawingRowPoints::hold carries state from one row to
 * the next, so an object serves one run of rows given in order; the other functions keep nothing
 * between calls. Both turn functions correct by one full circle at most, so they rely on
 * directions within 0 to 360.
 */
#include "stitchpath/stitch_geometry.h"

#include <cmath>

namespace farnolia {

namespace {

bool isAPointOfTheDrawing(double dx, double dy) {
  constexpr double kHalfAThousandth = 0.0005;
  // All but the tiniest rows fail the first test, which needs no square root.
  return std::fabs(dx) < kHalfAThousandth && std::fabs(dy) < kHalfAThousandth &&
         dx * dx + dy * dy < kHalfAThousandth * kHalfAThousandth;
}

}  // namespace

void DrawingRowPoints::hold(double& x1, double& y1, double& x2, double& y2) {
  // Saved before x2 and y2 may be overwritten: the next row's start is compared with the drawn
  // end, not the held point.
  const double ownEndX = x2;
  const double ownEndY = y2;
  const bool joinedToAPoint = heldAsAPoint_ && x1 == endX_ && y1 == endY_;
  if (joinedToAPoint) {
    x1 = pointX_;
    y1 = pointY_;
  }
  heldAsAPoint_ = !joinedToAPoint && isAPointOfTheDrawing(x2 - x1, y2 - y1);
  if (heldAsAPoint_) {
    x2 = pointX_ = x1;
    y2 = pointY_ = y1;
  }
  endX_ = ownEndX;
  endY_ = ownEndY;
}

float getLineDirection(double x1, double y1, double x2, double y2) {
  const float dx = static_cast<float>(x2 - x1);
  const float dy = static_cast<float>(y2 - y1);
  if (dx == 0.0f) {
    if (dy > 0.0f) return 90.0f;
    if (dy < 0.0f) return 270.0f;
    return 0.0f;
  }
  // A level line needs no atan: atan(0) * 180 / pi is 0.
  const double a = dy == 0.0f ? 0.0 : std::atan(std::fabs(static_cast<double>(dy / dx))) * 180.0 / kStitchPi;
  double direction = 180.0;  // dx < 0 and dy = 0
  if (dx > 0.0f && dy >= 0.0f) {
    direction = a;
  } else if (dx < 0.0f && dy > 0.0f) {
    // From (0, 0) to (-1, 1), a is 45 and the direction 135.
    direction = 180.0 - a;
  } else if (dx > 0.0f && dy < 0.0f) {
    direction = 360.0 - a;
  } else if (dx < 0.0f && dy < 0.0f) {
    direction = 180.0 + a;
  }
  return static_cast<float>(direction);
}

double turnAngle(double d1, double d2) {
  const double turn = std::fabs(d1 - d2);
  // Directions 350 and 10 differ by 340 the long way round, so the turn is 20.
  return turn > 180.0 ? std::fabs(360.0 - turn) : turn;
}

double signedTurnAngle(double d1, double d2) {
  double turn = d1 - d2;
  // 10 - 350 is -340, which becomes 20; swapping the arguments gives -20.
  if (turn > 180.0) {
    turn -= 360.0;
  } else if (turn < -180.0) {
    turn += 360.0;
  }
  return turn;
}

}  // namespace farnolia
