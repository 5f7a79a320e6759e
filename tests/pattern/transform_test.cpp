/*
 * Checks the 3 x 3 matrix behind Transform by composing steps and mapping points through it. Steps
 * apply to a point in the order of the calls, and resetTransform has to come first, because
 * without it the part that multiplies the point stays zero. Elements are stored as float while
 * points are mapped in double, so some results are compared exactly and others within a tolerance.
 */
#include "pattern/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace farnolia {
namespace {

constexpr double kHalfPi = 1.5707963267948966;

struct Mapped {
  double x, y;
};

// Passes the outputs as separate variables, so the given point is not overwritten.
Mapped map(const Transform& t, double x, double y) {
  Mapped out{0, 0};
  t.transformToNewPoint(x, y, out.x, out.y);
  return out;
}

TEST(TransformTest, ComposesInCallOrder) {
  struct Row {
    const char* name;
    void (*compose)(Transform&);
    double x, y, expectedX, expectedY;
  };
  // Translating first gives (1 + 10) x 2 = 22, scaling first gives 1 x 2 + 10 = 12. About the
  // centre (5, 5), the point (6, 5) goes to (1, 0), turns to (0, 1) and returns to (5, 6). The
  // lambdas capture nothing, so they convert to plain function pointers.
  const Row rows[] = {
      {"identity", [](Transform&) {}, 3.5, -7.25, 3.5, -7.25},
      {"rotate +x to +y", [](Transform& t) { t.SetRotateMatrix(kHalfPi); }, 1, 0, 0, 1},
      {"rotate +y to -x", [](Transform& t) { t.SetRotateMatrix(kHalfPi); }, 0, 1, -1, 0},
      {"translate then scale",
       [](Transform& t) {
         t.SetTranslateMatrix(10, 0);
         t.SetScaleMatrix(2, 2);
       },
       1, 1, 22, 2},
      {"scale then translate",
       [](Transform& t) {
         t.SetScaleMatrix(2, 2);
         t.SetTranslateMatrix(10, 0);
       },
       1, 1, 12, 2},
      {"rotate about a centre",
       [](Transform& t) {
         t.SetTranslateMatrix(-5, -5);
         t.SetRotateMatrix(kHalfPi);
         t.SetTranslateMatrix(5, 5);
       },
       6, 5, 5, 6},
  };
  for (const Row& row : rows) {
    Transform t;
    t.resetTransform();
    row.compose(t);
    const Mapped out = map(t, row.x, row.y);
    EXPECT_NEAR(out.x, row.expectedX, 1e-6) << row.name;
    EXPECT_NEAR(out.y, row.expectedY, 1e-6) << row.name;
  }
}

TEST(TransformTest, TransformPointMatchesTransformToNewPoint) {
  Transform t;
  t.resetTransform();
  t.SetRotateMatrix(0.7);
  t.SetScaleMatrix(1.5, -2);
  t.SetTranslateMatrix(3, 4);
  const double x = 2.25, y = -1.5;
  double xOut = 0, yOut = 0;
  double inX = x, inY = y;
  t.transformToNewPoint(inX, inY, xOut, yOut);
  EXPECT_EQ(inX, x);
  EXPECT_EQ(inY, y);
  double px = x, py = y;
  t.transformPoint(px, py);  // y' is computed from the x given, not from x'
  EXPECT_EQ(px, xOut);
  EXPECT_EQ(py, yOut);
}

TEST(TransformTest, NeverResetMapsEveryPointToTheComposedTranslation) {
  Transform t;
  t.SetTranslateMatrix(7, -3);
  t.SetRotateMatrix(1.0);
  t.SetScaleMatrix(4, 4);
  // Two unrelated points are mapped to show that the input has no effect: both land on the
  // matrix's translation row.
  const Mapped a = map(t, 100, 200);
  const Mapped b = map(t, -5, 0.5);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.x, t.element(2, 0));
  EXPECT_EQ(a.y, t.element(2, 1));
  // Rotating (7, -3) by one radian gives x = 7 cos 1 + 3 sin 1, and the scale then multiplies it
  // by 4.
  EXPECT_NEAR(a.x, 4 * (7 * std::cos(1.0) + 3 * std::sin(1.0)), 1e-5);
  EXPECT_NEAR(a.y, 4 * (7 * std::sin(1.0) - 3 * std::cos(1.0)), 1e-5);
}

TEST(TransformTest, MatrixIsKeptInSinglePrecision) {
  Transform t;
  t.resetTransform();
  t.SetScaleMatrix(1.0 / 3.0, 0.1);
  EXPECT_EQ(t.element(0, 0), static_cast<float>(1.0 / 3.0));
  // The float nearest to one third is slightly larger than it, so three times that value in double
  // is not exactly 1.
  EXPECT_EQ(map(t, 3, 0).x, 3.0 * static_cast<float>(1.0 / 3.0));
  EXPECT_NE(map(t, 3, 0).x, 1.0);

  Transform turn;
  turn.resetTransform();
  // This is a third of a full turn in radians. Three of them bring the rotation part back to the
  // identity, apart from float rounding.
  const double third = 2.0943951023931957;
  for (int i = 0; i < 3; ++i) turn.SetRotateMatrix(third);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      EXPECT_NEAR(turn.element(row, column), row == column ? 1.0 : 0.0, 1e-6);
    }
  }
  EXPECT_EQ(turn.element(2, 2), 1.0f);
  EXPECT_EQ(turn.element(0, 2), 0.0f);
}

}  // namespace
}  // namespace farnolia
