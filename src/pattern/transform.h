#pragma once

namespace farnolia {

// Two-dimensional affine transform as a 3 x 3 matrix for row vectors: (x', y', 1) = (x, y, 1) M,
// so x' = a x + c y + e and y' = b x + d y + f. Operations compose in call order. The matrix
// elements are kept in single precision after every composition. All zero until resetTransform.
class Transform {
 public:
  void resetTransform();
  void SetTranslateMatrix(double dx, double dy);
  void SetScaleMatrix(double sx, double sy);
  // Turns the +x axis towards the +y axis for a positive angle (radians).
  void SetRotateMatrix(double angle);

  template <typename T>
  void transformPoint(T& x, T& y) const {
    double xOut = 0, yOut = 0;
    transformToNewPoint(static_cast<double>(x), static_cast<double>(y), xOut, yOut);
    x = static_cast<T>(xOut);
    y = static_cast<T>(yOut);
  }

  void transformToNewPoint(double x, double y, double& xOut, double& yOut) const;

  // Elements (row, column), 0-based.
  float element(int row, int column) const { return m_[row][column]; }

 private:
  float m_[3][3] = {};
  double w_[3][3] = {};

  void resetWorkMatrix();
  void applyWorkMatrix();
};

}  // namespace farnolia
