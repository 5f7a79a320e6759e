#pragma once

// Lengths, directions and turns of straight stitches. Directions are degrees from 0 up to
// 360, measured from the +x axis towards the +y axis (y grows downwards, so 90 points down).

#include <cmath>

#include "common/rounding.h"

namespace farnolia {

inline constexpr double kStitchPi = 3.14159265358979;

inline double getLineLength(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// A line is cut into stitches of the stitch length from its start, and what is left at its end
// is its last stitch. Another stitch is cut only while the rest is longer than a stitch by more
// than the rounding of the arithmetic: the stitch length may be held in single precision and
// the steps are added one by one, so a line of a whole number of stitches can end a hair short
// of (or past) its last step. That hair is no stitch of its own: it goes to the last stitch,
// which is then longer than the others by less than a ten-thousandth of their length.
inline constexpr double kStitchRestRounding = 1e-4;  // of a stitch length

inline bool anotherStitchFits(double rest, double stitchLength) {
  return rest > stitchLength * (1 + kStitchRestRounding);
}

// A row shorter than half a thousandth is a point of the drawing (a vertex given twice, a
// hair of a line), whether or not its two ends happen to round to one thousandth: it is held
// as its start's point, and sews nothing. Were it held as the two thousandths its ends round
// to, it would sew a stitch of a thousandth at a kept corner. The row after it, where it
// starts at that row's end, starts at that point too, so that the path stays joined; it is
// never made a point itself, so that a run of hairs cannot walk the path off the drawing.
// Rows are given one after another in the order they are sewn.
class DrawingRowPoints {
 public:
  // The row from (x1, y1) to (x2, y2) as it is sewn, in place.
  void hold(double& x1, double& y1, double& x2, double& y2);

 private:
  bool heldAsAPoint_ = false;  // the row before
  double endX_ = 0, endY_ = 0;  // the row before's own end
  double pointX_ = 0, pointY_ = 0;  // where it was held
};

// Where the cut points are kept: in steps of `unit` inches, `kept` giving a coordinate as the
// store holds it. Two points the store holds alike are one point to whatever reads the stitches
// back; points more than a step apart in x or in y never are, and need no rounding to tell.
struct StitchStore {
  double unit;
  double (*kept)(double coordinate);

  bool keepsAsOnePoint(double x1, double y1, double x2, double y2) const {
    if (std::fabs(x1 - x2) > unit || std::fabs(y1 - y2) > unit) return false;
    return kept(x1) == kept(x2) && kept(y1) == kept(y2);
  }
};

// The stitch path holds its points in whole thousandths of an inch, halves to even (as
// singleSegment stores them).
inline double keptInThousandths(double inches) { return roundHalfEven(inches * 1000.0); }
inline constexpr StitchStore kThousandthsStore{0.001, keptInThousandths};

// The rule where the cut points are kept by a store: another stitch, from the walk's point to
// (nextX, nextY), is cut only where it fits by the arithmetic above and what it leaves up to
// the line's end is a stitch the store can tell, its two ends held as two points. Otherwise the
// whole rest is the line's last stitch, whatever the rounding: a line never ends in a stitch of
// length 0 once stored, and a kept corner never gets its point twice.
inline bool anotherStitchFits(double rest, double stitchLength, const StitchStore& store,
                              double nextX, double nextY, double endX, double endY) {
  return anotherStitchFits(rest, stitchLength) &&
         !store.keepsAsOnePoint(nextX, nextY, endX, endY);
}

// Cuts the whole stitches of a line from (x, y) towards (endX, endY) by the rule above and
// leaves (x, y) at the end of the last of them; the rest up to the line's end is the line's
// last stitch, for the caller to lay at the junction. `stepFrom(x, y, nextX, nextY)` works out
// where a stitch from (x, y) aimed at the line's end ends, by the caller's own arithmetic;
// `lay(x1, y1, x2, y2)` lays one and answers false to stop the walk, which then answers false.
// A step too short to move on at all ends the walk.
template <typename StepFrom, typename Lay>
bool cutWholeStitches(double& x, double& y, double endX, double endY, double stitchLength,
                      const StitchStore& store, StepFrom stepFrom, Lay lay) {
  for (double rest = getLineLength(x, y, endX, endY); anotherStitchFits(rest, stitchLength);
       rest = getLineLength(x, y, endX, endY)) {
    double nextX = x;
    double nextY = y;
    stepFrom(x, y, nextX, nextY);
    if (nextX == x && nextY == y) return true;
    if (!anotherStitchFits(rest, stitchLength, store, nextX, nextY, endX, endY)) return true;
    if (!lay(x, y, nextX, nextY)) return false;
    x = nextX;
    y = nextY;
  }
  return true;
}

// Direction from the first point to the second, worked out in single precision; 0 for two
// equal points.
float getLineDirection(double x1, double y1, double x2, double y2);

// How far two directions differ, 0 to 180.
double turnAngle(double d1, double d2);

// d1 - d2 brought into -180 .. 180.
double signedTurnAngle(double d1, double d2);

// Lowers minimum to p or q and raises maximum to p or q where they lie outside.
inline void widenRange(double p, double q, double& minimum, double& maximum) {
  if (p < minimum) minimum = p;
  if (q < minimum) minimum = q;
  if (p > maximum) maximum = p;
  if (q > maximum) maximum = q;
}

}  // namespace farnolia
