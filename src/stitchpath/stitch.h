#pragma once

// A single stitch in single precision with its length and slope angle: a lighter record than
// singleSegment for geometry on one stitch at a time (the distance to its end, where its line
// meets a circle).

namespace farnolia {

class Stitch {
 public:
  float X1 = 0, Y1 = 0;
  float X2 = 0, Y2 = 0;
  // The arctangent of the slope, radians in -pi/2 .. pi/2 (a vertical stitch +-pi/2, a stitch
  // of no length 0).
  float Angle = 0;
  float LENGTH = 0;

  // Stores the points and works out the length and the angle.
  void SetV(float x1, float y1, float x2, float y2);
  void GetV(float& x1, float& y1, float& x2, float& y2) const;

  // Distance from the second point to (x, y).
  float DistToEnd(float x, float y) const;

  // Where the stitch's line (extended both ways) meets the circle of the radius about
  // (centreX, centreY). Of the two meeting points the one within the stitch's x and y range is
  // preferred, and of two such (or none) the one further along the stitch. False, with x and y
  // unchanged, when the line misses the circle or the stitch has no length.
  bool FindCircleIntersection(float centreX, float centreY, float radius, float& x,
                              float& y) const;
};

}  // namespace farnolia
