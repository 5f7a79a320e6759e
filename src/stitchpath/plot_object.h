#pragma once

// The stitch path of one pattern, quilt output or border: five named stitch arrays, the
// settings of stitch generation, drawing and the speed profile, the placement transform,
// clipping to the sewable area and the hand-over of stitches to the sewing run and exporters.

#include <array>
#include <cstdint>

namespace farnolia {

// One piece of a clipped line, in the orientation of the line as passed.
struct ClipPiece {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

// The three pieces of a clipped line: [0] the part left of the rectangle (piece 1), [1] the
// part inside it (piece 2), [2] the part right of it (piece 3). clipBox writes only the pieces
// it produces; the others keep what an earlier call left.
using ClipPieces = std::array<ClipPiece, 3>;

// Edges a clip cut, ORed into clipFlags.
inline constexpr int kClipTop = 1;
inline constexpr int kClipRight = 2;
inline constexpr int kClipBottom = 4;
inline constexpr int kClipLeft = 8;

class plotObject {
 public:
  // Clips the line (x1, y1)-(x2, y2) to the rectangle left..right, top..bottom (y grows
  // downwards; requires left <= right and top <= bottom). Parts above the top or below the
  // bottom are dropped; the part left of the rectangle goes to piece 1 shifted right by
  // wrapFactor widths (a line wholly left of it only when wrapFactor is not 0), the part inside
  // to piece 2, the part right of it to piece 3 shifted left by wrapFactor widths. The presence
  // flags say which pieces were written (0 or 1). Returns -1 when x2 < x1, +1 otherwise, and 0
  // when the line lies wholly above, below or left of the rectangle. ORs the edges that cut the
  // line into clipFlags.
  int clipBox(double x1, double y1, double x2, double y2, double left, double top, double right,
              double bottom, ClipPieces& pieces, int wrapFactor, int& present1, int& present2,
              int& present3);

  // Cuts (x1, y1)-(x2, y2) against one edge: 0 left, 1 right, 2 top, 3 bottom. Bit 1 of the
  // result is the first point, bit 2 the second: for left and top a bit means inside
  // (x >= left, y >= top), for right and bottom outside (x > right, y > bottom). With one point
  // on each side (1 or 2) the crossing point is written; otherwise it is left as it was.
  int clipSeg(int edge, double edgeValue, double x1, double y1, double x2, double y2,
              double& crossX, double& crossY);

  // The edges cut since the last stitch generation or clipOK; clears them.
  std::int16_t clipOK();

 private:
  int clipFlags_ = 0;
};

extern plotObject thePlotObject;

}  // namespace farnolia
