/*
 * Builds up an affine transform one step at a time. Each Set call fills the work matrix w_ with a
 * single translation, scaling or rotation and multiplies it onto the running matrix m_, which the
 * point functions then apply.
 */
#include "pattern/transform.h"

#include <cmath>

namespace farnolia {

void Transform::resetTransform() {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      m_[row][column] = row == column ? 1.0f : 0.0f;
    }
  }
}

void Transform::resetWorkMatrix() {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      w_[row][column] = row == column ? 1.0 : 0.0;
    }
  }
}

void Transform::SetTranslateMatrix(double dx, double dy) {
  resetWorkMatrix();
  w_[2][0] = dx;
  w_[2][1] = dy;
  applyWorkMatrix();
}

void Transform::SetScaleMatrix(double sx, double sy) {
  resetWorkMatrix();
  w_[0][0] = sx;
  w_[1][1] = sy;
  applyWorkMatrix();
}

void Transform::SetRotateMatrix(double angle) {
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  resetWorkMatrix();
  w_[0][0] = cosine;
  w_[0][1] = sine;
  w_[1][0] = -sine;
  w_[1][1] = cosine;
  applyWorkMatrix();
}

void Transform::applyWorkMatrix() {
  // All elements are copied out first, because m_ is overwritten while the products still need its
  // old values.
  const double a = m_[0][0], b = m_[0][1], c = m_[1][0], d = m_[1][1], e = m_[2][0], f = m_[2][1];
  const double aw = w_[0][0], bw = w_[0][1], cw = w_[1][0], dw = w_[1][1], ew = w_[2][0],
               fw = w_[2][1];
  m_[0][0] = static_cast<float>(a * aw + b * cw);
  m_[0][1] = static_cast<float>(a * bw + b * dw);
  m_[1][0] = static_cast<float>(c * aw + d * cw);
  m_[1][1] = static_cast<float>(c * bw + d * dw);
  // The earlier offset goes through the new step too: a translation by 10 followed by a scaling by
  // 2 gives e = 10 * 2 + 0 = 20.
  m_[2][0] = static_cast<float>(e * aw + f * cw + ew);
  m_[2][1] = static_cast<float>(e * bw + f * dw + fw);
  m_[0][2] = 0.0f;
  m_[1][2] = 0.0f;
  m_[2][2] = 1.0f;
}

void Transform::transformToNewPoint(double x, double y, double& xOut, double& yOut) const {
  const double a = m_[0][0], b = m_[0][1], c = m_[1][0], d = m_[1][1], e = m_[2][0], f = m_[2][1];
  xOut = a * x + c * y + e;
  yOut = b * x + d * y + f;
}

}  // namespace farnolia
