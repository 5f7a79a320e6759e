#pragma once

// The weight and angle tables that the pattern code shares, and the drawing of one segment and
// of one mirror line. Drawing goes through workSegment: copy the segment there first.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pattern/segment.h"
#include "platform/picture.h"

namespace farnolia {

// bernsteinTable[i][k] for t = i / 100: k = 0..3 the cubic weights (1-t)^3, 3t(1-t)^2,
// 3t^2(1-t), t^3; k = 4..6 the quadratic weights (1-t)^2, 2t(1-t), t^2.
using BernsteinTable = std::array<std::array<float, 7>, 101>;
extern BernsteinTable bernsteinTable;
// Cosine and sine of each whole degree 0..360, taken with the pattern code's degree factor.
extern std::array<float, 361> cosTable;
extern std::array<float, 361> sinTable;

void initPlotTables();

// Draws workSegment by its line type in its colour chosen by drawColorIndex, with the line
// width setting; leaves the picture's line width at 1. Node markers go to the editor's drawing
// picture when "Show Nodes" is checked and hideNodes is 0. The plot mode is not used.
void drawSegment(DrawSurface& picture, int plotMode);
// Draws workSegment as drawSegment does, one segment after another; straight segments that join
// end to start in one colour, with no node markers to draw between them, are gathered and drawn
// as one polyline (the same pixels in the same order). flush draws what is gathered: call it
// before anything else is drawn on the picture.
class SegmentRun {
 public:
  explicit SegmentRun(DrawSurface& picture) : picture_(picture) {}
  void draw(int plotMode);
  // draw gathers a straight segment while gathering() holds (no selected-only drawing, no node
  // markers to draw); drawing a segment alone leaves that as it is.
  static bool gathering();
  static bool isStraight(const Segment& segment) {
    return segment.linetype == ltLine || segment.linetype == ltBoxSide;
  }
  // Gathers a straight segment, from its drawn start to its drawn end in `colour`, while
  // gathering() holds (inline: the mirror images of a redraw gather millions).
  void drawStraight(UserPoint start, UserPoint end, std::int32_t colour) {
    if (!points_.empty() && (colour != colour_ || start.x != points_.back().x || start.y != points_.back().y)) {
      flush();
    }
    if (points_.empty()) {
      points_.push_back(start);
      colour_ = colour;
    }
    points_.push_back(end);
  }
  // Gathers the straight segments from each point to the next (at least two points), all in
  // `colour` and each starting where the one before ends.
  void drawStroke(std::span<const UserPoint> points, std::int32_t colour) {
    drawStraight(points[0], points[1], colour);
    points_.insert(points_.end(), points.begin() + 2, points.end());
  }
  void flush();

 private:
  DrawSurface& picture_;
  std::vector<UserPoint> points_;
  std::int32_t colour_ = 0;
};

// Draws mirror line `index` as a straight line; mirror 0 wider and in the first-mirror colour.
void drawMirrorLine(DrawSurface& picture, std::int32_t index, int unused = 0);
void drawSplineSegment(DrawSurface& picture, int unused = 0);
void drawArcSegment(DrawSurface& picture, int unused = 1);

}  // namespace farnolia
