#pragma once

// Random lines across the edges of a sewable area, from a seeded generator of its own (the same
// lines on every platform): lines going out of the area, lines coming into it and zigzags
// crossing an edge back and forth, over each of the four edges, at 8 to 18 stitches per inch.
// Their points lie on whole thousandths, as the stitch path stores them; the area is one as the
// calibration leaves it, whole thousandths in single precision.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace farnolia {

enum class EdgeCrossing { goingOut, comingIn, zigzag };

struct CrossingPath {
  double perInch = 8;
  // The polyline's vertices, x then y.
  std::vector<double> vertices;
};

struct CrossingArea {
  double left = 0, top = 0;
  double right = static_cast<float>(24.379);
  double bottom = static_cast<float>(12.503);
};

class EdgeCrossingLines {
 public:
  explicit EdgeCrossingLines(std::uint32_t seed) : random_(seed) {}

  CrossingPath next(EdgeCrossing kind) {
    CrossingPath path;
    const double densities[] = {8, 10, 12, 18};
    path.perInch = densities[random_() % 4];
    const int edge = static_cast<int>(random_() % 4);
    const int vertices = kind == EdgeCrossing::zigzag ? 6 : 2;
    const bool startInside = kind != EdgeCrossing::comingIn;
    const double along = unit();
    for (int k = 0; k < vertices; ++k) {
      addVertex(path, edge, (k % 2 == 0) == startInside, along + 0.1 * (unit() - 0.5));
    }
    return path;
  }

  static const CrossingArea& area() {
    static const CrossingArea kArea;
    return kArea;
  }

 private:
  // 0 .. 1, from the generator's own bits.
  double unit() { return random_() / 4294967296.0; }
  static double onTheThousandths(double inches) { return std::round(inches * 1000) / 1000; }

  // A point up to 2 in inside or outside the edge (0 left, 1 right, 2 top, 3 bottom), at the
  // fraction `along` of the edge's length (past its ends at a corner).
  void addVertex(CrossingPath& path, int edge, bool inside, double along) {
    const CrossingArea& a = area();
    const double depth = (0.01 + 1.99 * unit()) * (inside ? 1 : -1);
    double x = 0, y = 0;
    if (edge <= 1) {
      x = edge == 0 ? a.left + depth : a.right - depth;
      y = a.top + (a.bottom - a.top) * along;
    } else {
      y = edge == 2 ? a.top + depth : a.bottom - depth;
      x = a.left + (a.right - a.left) * along;
    }
    path.vertices.push_back(onTheThousandths(x));
    path.vertices.push_back(onTheThousandths(y));
  }

  std::mt19937 random_;
};

}  // namespace farnolia
