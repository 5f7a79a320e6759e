/*
 * Keeps one line's end points with its length and slope angle, and answers geometry questions
 * about it. SetV works out the length and angle once, while DistToEnd and FindCircleIntersection
 * read only the points, so after a coordinate is assigned directly SetV has to run before LENGTH
 * or Angle is read. Differences are taken in double and rounded to float only when stored or
 * returned.
 */
#include "stitchpath/stitch.h"

#include <algorithm>
#include <cmath>

namespace farnolia {

namespace {

constexpr double kHalfPi = 1.570796326794897;

bool between(double value, double a, double b) {
  return value >= std::min(a, b) && value <= std::max(a, b);
}

}  // namespace

void Stitch::SetV(float x1, float y1, float x2, float y2) {
  X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
  const double dx = double(x2) - x1;
  const double dy = double(y2) - y1;
  LENGTH = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  if (dx != 0) {
    // Opposite directions share an angle: (0, 0) to (1, 1) and back both give about 0.785.
    Angle = static_cast<float>(std::atan(dy / dx));
  } else {
    Angle = static_cast<float>(dy > 0 ? kHalfPi : dy < 0 ? -kHalfPi : 0);
  }
}

void Stitch::GetV(float& x1, float& y1, float& x2, float& y2) const {
  x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
}

float Stitch::DistToEnd(float x, float y) const {
  const double dx = double(x) - X2;
  const double dy = double(y) - Y2;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

bool Stitch::FindCircleIntersection(float centreX, float centreY, float radius, float& x,
                                    float& y) const {
  // Points of the line: (X1, Y1) + t (dx, dy); t = 0 at the first point, 1 at the second.
  const double dx = double(X2) - X1;
  const double dy = double(Y2) - Y1;
  const double fx = double(X1) - centreX;
  const double fy = double(Y1) - centreY;
  const double a = dx * dx + dy * dy;
  const double b = 2 * (fx * dx + fy * dy);
  const double c = fx * fx + fy * fy - double(radius) * radius;
  const double discriminant = b * b - 4 * a * c;
  // Written as a negated >= so that a NaN discriminant is refused too; a == 0 would divide by zero
  // below.
  if (a == 0 || !(discriminant >= 0)) return false;
  const double root = std::sqrt(discriminant);
  const double far = (-b + root) / (2 * a);
  const double near = (-b - root) / (2 * a);
  auto within = [&](double t) {
    return between(X1 + t * dx, X1, X2) && between(Y1 + t * dy, Y1, Y2);
  };
  // For (0, 0) to (10, 0) and radius 5 about (10, 0), far is 1.5 and near 0.5, so near gives (5,
  // 0).
  const double t = within(far) || !within(near) ? far : near;
  x = static_cast<float>(X1 + t * dx);
  y = static_cast<float>(Y1 + t * dy);
  return true;
}

}  // namespace farnolia
