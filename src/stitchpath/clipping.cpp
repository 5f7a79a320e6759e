// Clipping of lines to a rectangle, shared by the stitch path and the block rendering.

#include "stitchpath/plot_object.h"

namespace farnolia {

// The rectangle is kept as a segment between two corners. clipThenAddToStitches takes the first as
// left and top and the second as right and bottom, so the smaller coordinates must come first.
void plotObject::loadArea(double x1, double y1, double x2, double y2) {
  sewableArea_.setSegment(x1, y1, x2, y2, 0);
}

// Tells on which side of one edge the two ends lie: bit 1 for the first end and bit 2 for the
// second, set when that end is on the side of larger coordinates. Only codes 1 and 2 mean a
// crossing; with 0 and 3 crossX and crossY keep what they held. Left and top test with >=, right
// and bottom with >, so a point exactly on an edge counts as inside at all four.
int plotObject::clipSeg(int edge, double edgeValue, double x1, double y1, double x2, double y2,
                        double& crossX, double& crossY) {
  int code = 0;
  switch (edge) {
    case 0:
      code = (x1 >= edgeValue ? 1 : 0) | (x2 >= edgeValue ? 2 : 0);
      break;
    case 1:
      code = (x1 > edgeValue ? 1 : 0) | (x2 > edgeValue ? 2 : 0);
      break;
    case 2:
      code = (y1 >= edgeValue ? 1 : 0) | (y2 >= edgeValue ? 2 : 0);
      break;
    default:
      code = (y1 > edgeValue ? 1 : 0) | (y2 > edgeValue ? 2 : 0);
      break;
  }
  if (code == 1 || code == 2) {
    if (edge <= 1) {
      crossX = edgeValue;
      // The ends lie on different sides here, so the divisor is not zero. From (0, 0) to (10, 5)
      // with the edge at 4, crossY is 0 + 4 * 5 / 10 = 2.
      crossY = y1 + (edgeValue - x1) * (y2 - y1) / (x2 - x1);
    } else {
      crossY = edgeValue;
      crossX = x1 + (edgeValue - y1) * (x2 - x1) / (y2 - y1);
    }
  }
  return code;
}

// Cuts the line at top, bottom, left and right in turn, each cut working on what the one before
// left. Parts above and below are dropped; parts to the left and right go to pieces 0 and 2, moved
// by the wrap, and piece 1 is what lies inside. The present flags tell which pieces are valid: a
// line wholly to the left returns 0 even when its wrapped piece is there.
int plotObject::clipBox(double x1, double y1, double x2, double y2, double left, double top,
                        double right, double bottom, ClipPieces& pieces, int wrapFactor,
                        int& present1, int& present2, int& present3) {
  present1 = 0;
  present2 = 0;
  present3 = 0;
  const int direction = x2 < x1 ? -1 : 1;
  // With a box from 0 to 10 and a wrap of 1, the shift is 10: a part from -3 to 0 on the left
  // lands at 7 to 10.
  const double shift = wrapFactor * (right - left);
  double crossX = 0;
  double crossY = 0;

  switch (clipSeg(2, top, x1, y1, x2, y2, crossX, crossY)) {
    case 0:  // wholly above
      clipFlags_ |= kClipTop;
      return 0;
    case 1:
      clipFlags_ |= kClipTop;
      x2 = crossX;
      y2 = crossY;
      break;
    case 2:
      clipFlags_ |= kClipTop;
      x1 = crossX;
      y1 = crossY;
      break;
    default:
      break;
  }

  switch (clipSeg(3, bottom, x1, y1, x2, y2, crossX, crossY)) {
    case 3:  // wholly below
      clipFlags_ |= kClipBottom;
      return 0;
    case 1:
      clipFlags_ |= kClipBottom;
      x1 = crossX;
      y1 = crossY;
      break;
    case 2:
      clipFlags_ |= kClipBottom;
      x2 = crossX;
      y2 = crossY;
      break;
    default:
      break;
  }

  switch (clipSeg(0, left, x1, y1, x2, y2, crossX, crossY)) {
    case 0:  // wholly left
      clipFlags_ |= kClipLeft;
      if (wrapFactor != 0) {
        pieces[0] = {x1 + shift, y1, x2 + shift, y2};
        present1 = 1;
      }
      return 0;
    case 1:
      // The outer piece must be stored before the end is overwritten with the crossing, or its far
      // end would be lost.
      pieces[0] = {crossX + shift, crossY, x2 + shift, y2};
      present1 = 1;
      x2 = crossX;
      y2 = crossY;
      clipFlags_ |= kClipLeft;
      break;
    case 2:
      pieces[0] = {x1 + shift, y1, crossX + shift, crossY};
      present1 = 1;
      x1 = crossX;
      y1 = crossY;
      clipFlags_ |= kClipLeft;
      break;
    default:
      break;
  }

  switch (clipSeg(1, right, x1, y1, x2, y2, crossX, crossY)) {
    case 0:
      pieces[1] = {x1, y1, x2, y2};
      present2 = 1;
      break;
    case 1:
      pieces[1] = {crossX, crossY, x2, y2};
      pieces[2] = {x1 - shift, y1, crossX - shift, crossY};
      present2 = 1;
      present3 = 1;
      clipFlags_ |= kClipRight;
      break;
    case 2:
      pieces[1] = {x1, y1, crossX, crossY};
      pieces[2] = {crossX - shift, crossY, x2 - shift, y2};
      present2 = 1;
      present3 = 1;
      clipFlags_ |= kClipRight;
      break;
    default:  // wholly right
      pieces[2] = {x1 - shift, y1, x2 - shift, y2};
      present3 = 1;
      clipFlags_ |= kClipRight;
      break;
  }
  return direction;
}

void plotObject::clipThenAddToStitches(double x1, double y1, double x2, double y2,
                                       std::int32_t colour) {
  const double left = sewableArea_.x1(), top = sewableArea_.y1();
  const double right = sewableArea_.x2(), bottom = sewableArea_.y2();
  // Wholly inside, by the very tests of clipBox's four edges: the stitch as it is.
  if (y1 >= top && y2 >= top && !(y1 > bottom) && !(y2 > bottom) && x1 >= left && x2 >= left &&
      !(x1 > right) && !(x2 > right)) {
    clipPieces_[1] = {x1, y1, x2, y2};
    addStitch(x1, y1, x2, y2, colour);
    return;
  }
  int present1 = 0, present2 = 0, present3 = 0;
  // A wrap of 0 leaves the outer pieces where they are; only the inside piece becomes a stitch.
  clipBox(x1, y1, x2, y2, left, top, right, bottom, clipPieces_, 0, present1, present2, present3);
  if (present2 == 1) {
    const ClipPiece& inside = clipPieces_[1];
    addStitch(inside.x1, inside.y1, inside.x2, inside.y2, colour);
  }
}

// The flags gather over all lines clipped since the last call. Asking clears them, so a second
// call straight after gives 0.
std::int16_t plotObject::clipOK() {
  const int flags = clipFlags_;
  clipFlags_ = 0;
  return static_cast<std::int16_t>(flags);
}

}  // namespace farnolia
