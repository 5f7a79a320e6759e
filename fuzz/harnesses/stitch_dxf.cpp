// The DXF stitch-file reader of the import window. Besides what every reader's harness checks,
// each row must lie within the reach of the drawing's own values: an arc, a bulge or an object
// coordinate system must not throw a point far off the drawing, even when that point is still
// a valid coordinate.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/number_text.h"
#include "common/text_file.h"
#include "fuzz/harnesses/stitch_reader.h"

namespace {

using farnolia::ImportedRow;

// How far the drawing's values let a point go: the box of every x and y of the file (and of the
// origin, where a missing value puts a point), widened by the largest radius and by the largest
// bulge's sagitta over the box's diagonal. Every pair of the file counts, whatever entity or
// section holds it: values the reader passes over only widen the reach. When some extrusion
// turns or mirrors an object coordinate system, points are held only to the distance from the
// origin that the box, the heights and the widening allow.
class DrawingReach {
 public:
  explicit DrawingReach(std::string_view bytes) {
    farnolia::TextLineSource lines(bytes);
    std::string_view code, value;
    while (lines.next(code) && lines.next(value)) take(code, value);
  }

  // Whether the row's end (x, y with y down) lies within reach.
  bool holds(double x, double y) const {
    const double fileY = -y;
    const double spread = widening();
    const double slack = 1e-9 * (1 + magnitude() + spread);
    if (turned_) {
      const double across = std::hypot(std::hypot(largestAbs(minX_, maxX_) + spread,
                                                  largestAbs(minY_, maxY_) + spread),
                                       largestHeight_);
      return std::hypot(x, fileY) <= across + slack;
    }
    return x >= minX_ - spread - slack && x <= maxX_ + spread + slack &&
           fileY >= minY_ - spread - slack && fileY <= maxY_ + spread + slack;
  }

  void describe() const {
    std::fprintf(stderr, "drawing: x %g..%g, y %g..%g, height %g, radius %g, bulge %g%s\n", minX_,
                 maxX_, minY_, maxY_, largestHeight_, largestRadius_, largestBulge_,
                 turned_ ? ", turned" : "");
  }

 private:
  static double largestAbs(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

  // A bulge arc lies within its chord's box widened by its sagitta, |bulge| x chord / 2.
  double widening() const {
    const double diagonal = std::hypot(maxX_ - minX_, maxY_ - minY_);
    return largestRadius_ + largestBulge_ * diagonal / 2;
  }
  double magnitude() const {
    return std::max({largestAbs(minX_, maxX_), largestAbs(minY_, maxY_), largestHeight_});
  }

  void take(std::string_view codeLine, std::string_view valueLine) {
    const std::optional<double> code = farnolia::wholeNumber(codeLine);
    const std::optional<double> value = farnolia::wholeNumber(valueLine);
    if (!code || !value || !std::isfinite(*value) || std::fabs(*code) > 1e6) return;
    const double v = *value;
    switch (static_cast<int>(*code)) {
      case 10: case 11: minX_ = std::min(minX_, v), maxX_ = std::max(maxX_, v); break;
      case 20: case 21: minY_ = std::min(minY_, v), maxY_ = std::max(maxY_, v); break;
      case 30: largestHeight_ = std::max(largestHeight_, std::fabs(v)); break;
      case 40: largestRadius_ = std::max(largestRadius_, std::fabs(v)); break;
      case 42: largestBulge_ = std::max(largestBulge_, std::fabs(v)); break;
      case 210: case 220: turned_ |= v != 0; break;
      case 230: turned_ |= !(v > 0); break;
      default: break;
    }
  }

  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double largestHeight_ = 0, largestRadius_ = 0, largestBulge_ = 0;
  bool turned_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const farnolia::StitchFileRead read = farnolia::fuzz::checkStitchRead("DXF", data, size);
  if (read.rows.empty()) return 0;
  const DrawingReach reach(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const ImportedRow& row : read.rows) {
    for (const auto& [x, y] : {std::pair{row.x1, row.y1}, std::pair{row.x2, row.y2}}) {
      if (reach.holds(x, y)) continue;
      std::fprintf(stderr, "DXF: the point (%g, %g) lies off the drawing\n", x, y);
      reach.describe();
      std::abort();
    }
  }
  return 0;
}
