// The DXF stitch-file reader of the import window. Besides what every reader's harness checks,
// each row must lie within the reach of the drawing's own values: an arc, a bulge or an object
// coordinate system must not throw a point far off the drawing, even when that point is still
// a valid coordinate. A row so short that the machine may sew it as a stitch of length 0 (its
// ends less than 0.001 in apart in x and in y, a needle drop in the hole it has just made)
// comes only where the drawing has one: a LINE that short, or two polyline vertices that
// close, never from an arc's chords (a chord left over from the rounding of a sweep or a
// bulge, or the chords of an arc too small to stitch). And an ARC is a whole circle where its
// angles lie a whole number of turns apart within the rounding of the angles as written, and
// only there.

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "common/number_text.h"
#include "common/text_file.h"
#include "exchange/dxf_geometry.h"
#include "fuzz/harnesses/stitch_reader.h"

namespace {

using farnolia::ImportedRow;

// The group code of a code line; nullopt for one the reader refuses or takes as no code it knows.
std::optional<int> groupCode(std::string_view codeLine) {
  const std::optional<double> code = farnolia::wholeNumber(codeLine);
  if (!code || std::fabs(*code) > 1e6) return std::nullopt;
  return static_cast<int>(*code);
}

// An entity's name as the reader compares it: without the blanks around it, in upper case.
std::string entityName(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string upper(text);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper;
}

// How far the drawing's values let a point go: the box of every x and y of the file (and of the
// origin, where a missing value puts a point), widened by the largest radius and by the largest
// bulge's sagitta over the box's diagonal. Every pair of the file counts, whatever entity or
// section holds it: values the reader passes over only widen the reach. When some extrusion
// turns or mirrors an object coordinate system, points are held only to the distance from the
// origin that the box, the heights and the widening allow.
class DrawingReach {
 public:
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

  // Some extrusion turns or mirrors an object coordinate system.
  bool turned() const { return turned_; }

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

  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double largestHeight_ = 0, largestRadius_ = 0, largestBulge_ = 0;
  bool turned_ = false;
};

// The x and the y values of the points that the drawing itself names: the ends of its LINEs and
// its VERTEXes (0 for a value an entity lacks). A VERTEX without its x or y within its first
// 100 pairs takes that of the last ARC or VERTEX read, so then the ARC centres count too.
class NamedPoints {
 public:
  void take(std::string_view codeLine, std::string_view valueLine) {
    const std::optional<int> code = groupCode(codeLine);
    if (!code) return;
    const int c = *code;
    if (c == 0) {
      endEntity();
      kind_ = entityName(valueLine);
      return;
    }
    ++pairs_;
    const std::optional<double> value = farnolia::wholeNumber(valueLine);
    if (!value) return;
    if (kind_ == "LINE" && (c == 10 || c == 11)) xs_.insert(*value);
    if (kind_ == "LINE" && (c == 20 || c == 21)) ys_.insert(*value);
    if (kind_ == "VERTEX" && c == 10) xs_.insert(*value), vertexX_ |= pairs_ <= 100;
    if (kind_ == "VERTEX" && c == 20) ys_.insert(*value), vertexY_ |= pairs_ <= 100;
    if (kind_ == "ARC" && c == 10) centreXs_.insert(*value);
    if (kind_ == "ARC" && c == 20) centreYs_.insert(*value);
  }

  void finish() {
    endEntity();
    if (!vertexTakesCentre_) return;
    xs_.insert(centreXs_.begin(), centreXs_.end());
    ys_.insert(centreYs_.begin(), centreYs_.end());
  }

  // Whether (x, y with y down) is such a point.
  bool names(double x, double y) const { return xs_.count(x) != 0 && ys_.count(-y) != 0; }

 private:
  void endEntity() {
    if (kind_ == "VERTEX" && !(vertexX_ && vertexY_)) vertexTakesCentre_ = true;
    pairs_ = 0;
    vertexX_ = vertexY_ = false;
  }

  std::string kind_;
  int pairs_ = 0;
  bool vertexX_ = false, vertexY_ = false, vertexTakesCentre_ = false;
  std::set<double> xs_{0.0}, ys_{0.0}, centreXs_, centreYs_;
};

// How far an angle written as `text` (wholly a number) may lie from the angle it was rounded
// from: half a unit of its last decimal, the exponent counted; an angle of 3 decimals or fewer
// is taken as one written to 3.
long double writtenRounding(std::string_view text) {
  const std::string number = entityName(text);  // trimmed, in upper case
  const std::size_t exponent = std::min(number.find('E'), number.size());
  const std::size_t point = number.find('.');
  long double places = point < exponent ? static_cast<long double>(exponent - point - 1) : 0;
  if (exponent < number.size()) places -= std::strtold(number.c_str() + exponent + 1, nullptr);
  return std::min(5e-4L, 0.5L * std::pow(10.0L, -places));
}

// The angles of each ARC, its groups 50 and 51 (a value it lacks is the ARC's before it, as the
// reader takes it), against the sweep the reader draws it with. Worked out here in long doubles
// from the angles as written, not brought into one turn.
class ArcAngles {
 public:
  void take(std::string_view codeLine, std::string_view valueLine) {
    const std::optional<int> code = groupCode(codeLine);
    if (!code) return;
    if (*code == 0) {
      checkArc();
      kind_ = entityName(valueLine);
      return;
    }
    const std::optional<double> value = farnolia::wholeNumber(valueLine);
    if (kind_ != "ARC" || !value || !std::isfinite(*value)) return;
    if (*code == 50) start_ = *value, startRounding_ = writtenRounding(valueLine);
    if (*code == 51) end_ = *value, endRounding_ = writtenRounding(valueLine);
  }

  void finish() { checkArc(); }

 private:
  // A whole circle where the end lies a whole number of turns (other than none) from the start
  // within the rounding of the two angles as written, or at the same place within one turn;
  // elsewhere only where the end lies a rounding before the start (an arc short of a turn by
  // next to nothing).
  void checkArc() const {
    if (kind_ != "ARC") return;
    const long double rounding = startRounding_ + endRounding_;
    const bool circle =
        farnolia::arcSweepDegrees(start_, end_, static_cast<double>(rounding)) == 360;
    // The reader's doubles against these long doubles.
    const long double slack =
        4 * static_cast<long double>(DBL_EPSILON) * (std::fabs(start_) + std::fabs(end_) + 360);
    const long double apart = static_cast<long double>(end_) - start_;
    const long double turns = std::nearbyint(apart / 360);
    const long double off = apart - turns * 360;  // of the end from whole turns, signed
    const bool turnsApart = turns != 0 && std::fabs(off) <= rounding + slack;
    const bool atOrBeforeStart = off <= slack && off >= -rounding - slack;
    const bool mustBeCircle = (turns != 0 && std::fabs(off) <= rounding - slack) ||
                              farnolia::degreesWithinTurn(start_) ==
                                  farnolia::degreesWithinTurn(end_);
    if (circle ? turnsApart || atOrBeforeStart : !mustBeCircle) return;
    std::fprintf(stderr, "DXF: an ARC from %.17g to %.17g degrees is %s\n", start_, end_,
                 circle ? "a whole circle" : "no whole circle");
    std::abort();
  }

  std::string kind_;
  double start_ = 0, end_ = 0;
  long double startRounding_ = 5e-4L, endRounding_ = 5e-4L;  // as for angles written "0"
};

// Whether the machine may sew the row as a stitch of length 0: its ends less than a stitch
// apart in x and in y.
bool shorterThanAStitch(const ImportedRow& row) {
  return std::fabs(row.x2 - row.x1) < farnolia::kShortestStitch &&
         std::fabs(row.y2 - row.y1) < farnolia::kShortestStitch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const farnolia::StitchFileRead read = farnolia::fuzz::checkStitchRead("DXF", data, size);
  DrawingReach reach;
  NamedPoints named;
  ArcAngles arcs;
  farnolia::TextLineSource lines(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::string_view code, value; lines.next(code) && lines.next(value);) {
    reach.take(code, value);
    named.take(code, value);
    arcs.take(code, value);
  }
  named.finish();
  arcs.finish();
  for (const ImportedRow& row : read.rows) {
    // An object coordinate system moves the named points; those drawings are not held to it.
    if (shorterThanAStitch(row) && !reach.turned() &&
        !(named.names(row.x1, row.y1) && named.names(row.x2, row.y2))) {
      std::fprintf(stderr,
                   "DXF: a row shorter than a stitch from (%.17g, %.17g) to (%.17g, %.17g), "
                   "whose ends the drawing does not name\n",
                   row.x1, row.y1, row.x2, row.y2);
      std::abort();
    }
    for (const auto& [x, y] : {std::pair{row.x1, row.y1}, std::pair{row.x2, row.y2}}) {
      if (reach.holds(x, y)) continue;
      std::fprintf(stderr, "DXF: the point (%g, %g) lies off the drawing\n", x, y);
      reach.describe();
      std::abort();
    }
  }
  return 0;
}
