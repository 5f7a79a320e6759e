// The placement side of the stitch path: the points marked with the carriage, the frames and
// parameters derived from them, the quadrilateral distortion, the margin outline, the border
// outline and the sewable area's drawing.

#include <cmath>
#include <stdexcept>

#include "pattern/flat_lines.h"
#include "pattern/transform.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr std::int32_t kGreen = 65280;
constexpr std::int32_t kRed = 255;
// How far a point is pushed when it would fall on its neighbour; a line between two equal points
// would have no direction.
constexpr double kApart = 0.05;

double toRadians(double degrees) { return degrees * kPi / 180; }

// Translate by -origin, then rotate by -angle: the frame in which the line from origin along
// angle is the +x axis.
Transform frameAt(double originX, double originY, double angle) {
  Transform frame;
  frame.resetTransform();
  // The order matters: the origin has to sit at zero before the turn, or the point would swing
  // around the wrong centre.
  frame.SetTranslateMatrix(-originX, -originY);
  frame.SetRotateMatrix(-toRadians(angle));
  return frame;
}

// The way back out of frameAt: rotate by angle, then translate by origin.
Transform unframeAt(double originX, double originY, double angle) {
  Transform back;
  back.resetTransform();
  back.SetRotateMatrix(toRadians(angle));
  back.SetTranslateMatrix(originX, originY);
  return back;
}

double smallerOf(double a, double b) { return a < b ? a : b; }
double largerOf(double a, double b) { return a > b ? a : b; }

}  // namespace

// Sets the default points from the extents of array "a", according to the placing method and the
// fill. GetExtents fills its arguments by reference, so "a" must hold the pattern before this is
// called.
void plotObject::pointsInit(const std::string& method, const std::string& fill) {
  markedPointCapacity = 1000;
  // Points are counted from 1 and slot 0 stays unused, hence one slot more than the capacity.
  markedPoints.assign(static_cast<std::size_t>(markedPointCapacity) + 1, PlacePoint{});
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
  double centreX = 0, centreY = 0, width = 0, height = 0;
  GetExtents("a", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY, centreX, centreY, width,
             height);
  const double w = maxX - minX;
  auto& p = markedPoints;
  if (method == PLACESINGLE) {
    // The one point lives in slot 2, not 1; addPoint, drawPoints and getPointsParms all look for
    // it there.
    markedPointCount = 1;
    if (fill == FILCENTER) p[2] = {centreX, centreY};
    else if (fill == FILSTARTPOINT) p[2] = {firstX, firstY};
    else if (fill == FILENDPOINT) p[2] = {lastX, lastY};
  } else if (method == PLACETWO) {
    markedPointCount = 2;
    if (fill == FILSTARTPOINT || fill == FILSTRETCH || fill == FILSKEW) {
      p[1] = {firstX, firstY};
      // A level line as wide as the pattern: a first point at (1, 2) and a width of 5 give (1, 2)
      // and (6, 2).
      p[2] = {firstX + w, firstY};
    } else if (fill == FILENDPOINT) {
      p[1] = {lastX, lastY};
      p[2] = {lastX - w, lastY};
    } else if (fill == FILCENTER) {
      p[1] = {minX, centreY};
      p[2] = {maxX, centreY};
    }
  } else if (method == PLACERECT || method == PLACEQUAD || method == PLACETILTED) {
    markedPointCount = 4;
    // The corners go round the box from the smallest x and y: 1 and 2 along the top, 3 and 4 back
    // along the bottom. The rectangle's dragging, the outlines and the quadrilateral's mapping
    // rely on this order.
    p[1] = {minX, minY};
    p[2] = {maxX, minY};
    p[3] = {maxX, maxY};
    p[4] = {minX, maxY};
    if (method == PLACETILTED) {
      // The default block is the pattern's box, upright: what is drawn is what is placed
      // until a corner is marked (the tilt of an earlier block would place it elsewhere).
      tiltedCorners = {p[1], p[2], p[3], p[4]};
      tiltAngle = 0;
      tiltWidth = w;
      tiltHeight = maxY - minY;
      tiltCenter = {centreX, centreY};
    }
  } else if (method == PLACEMULTI) {
    markedPointCount = 0;
  }
}

// Takes a point marked with the carriage. For PLACEMULTI a mark with n equal to 2 appends a point
// and other marks are ignored; for the other methods n names the corner to replace, after which
// neighbours that coincide are pushed apart.
void plotObject::addPoint(const std::string& method, std::int32_t n, double x, double y) {
  if (method == PLACEMULTI) {
    if (n != 2) return;
    // A new point opens the outline again; closeMultiPoints depends on this and sets the flag only
    // after its own call.
    multiFlag = 0;
    ++markedPointCount;
    if (markedPointCount > markedPointCapacity) {
      markedPointCapacity += 100;
      markedPoints.resize(static_cast<std::size_t>(markedPointCapacity) + 1);
    }
    PlacePoint point{x, y};
    if (markedPointCount >= 2) {
      const PlacePoint& before = markedPoints[static_cast<std::size_t>(markedPointCount - 1)];
      // Only the point just before is compared: (3, 4) marked twice running is kept as (3, 4) and
      // (3.05, 4).
      if (before.x == x && before.y == y) point.x = x + kApart;
    }
    markedPoints[static_cast<std::size_t>(markedPointCount)] = point;
    return;
  }
  if (n < 1 || n > 4) return;
  auto& p = markedPoints;
  if (method == PLACESINGLE) {
    p[2] = {x, y};
  } else if (method == PLACETWO || method == PLACEQUAD) {
    p[n] = {x, y};
  } else if (method == PLACERECT) {
    p[n] = {x, y};
    switch (n) {
      // A moved corner takes one neighbour's x and the other's y along, so the sides stay upright
      // and the opposite corner stays put. Corner 1 moved to (1, 2) sets x of corner 4 to 1 and y
      // of corner 2 to 2.
      case 1: p[4].x = x; p[2].y = y; break;
      case 2: p[3].x = x; p[1].y = y; break;
      case 3: p[2].x = x; p[4].y = y; break;
      default: p[1].x = x; p[3].y = y; break;
    }
  } else if (method == PLACETILTED) {
    p[n] = {x, y};
    // buildTiltedBlock reads corners 1, 3 and 4 only, so a mark at corner 2 sets the height
    // through corner 1.
    if (n == 2) p[1] = {x, y};
    buildTiltedBlock();
  } else {
    return;
  }
  // Each check may move the second point of its pair, so the next check sees the moved point. The
  // last pair comes back round to corner 1.
  checkPoints(1, 2);
  checkPoints(2, 3);
  checkPoints(3, 4);
  checkPoints(4, 1);
}

// When the two points are equal, the one after i is moved by kApart in x and y, in a direction
// that depends on i. For the pairs addPoint passes that is j: with i = 4 and j = 1, 4 % 4 + 1 is
// 1, and corner 1 moves by -0.05 both ways.
void plotObject::checkPoints(std::int32_t i, std::int32_t j) {
  if (i < 1 || i > 4 || j < 1 || j > 4) return;
  const PlacePoint& a = markedPoints[static_cast<std::size_t>(i)];
  PlacePoint& b = markedPoints[static_cast<std::size_t>(j)];
  if (a.x != b.x || a.y != b.y) return;
  static constexpr double kMoveX[5] = {0, kApart, kApart, -kApart, -kApart};
  static constexpr double kMoveY[5] = {0, -kApart, kApart, kApart, -kApart};
  PlacePoint& moved = markedPoints[static_cast<std::size_t>(i % 4 + 1)];
  moved.x += kMoveX[i];
  moved.y += kMoveY[i];
}

// Closes the outline by marking the first point once more at the end; up to two points enclose
// nothing and are left as they are. The repeated point is part of markedPointCount, and multiFlag
// lets getPointsParms leave it out again.
void plotObject::closeMultiPoints() {
  if (markedPointCount <= 2) return;
  const PlacePoint first = markedPoints[1];
  addPoint(PLACEMULTI, 2, first.x, first.y);
  multiFlag = 1;
}

// Builds a true rectangle on the line from corner 4 to corner 3. In the frame of that line corner
// 3 gives the width and corner 1 only its distance from the line; how far corner 1 lies along it
// is dropped. With 4 at (0, 0), 3 at (4, 0) and 1 at (1, -3), the width is 4, the height -3 and
// the centre (2, -1.5).
void plotObject::buildTiltedBlock() {
  const auto& p = markedPoints;
  tiltAngle = getLineDirection(p[4].x, p[4].y, p[3].x, p[3].y);
  const Transform frame = frameAt(p[4].x, p[4].y, tiltAngle);
  double ignored = 0, h = 0, w = 0;
  frame.transformToNewPoint(p[1].x, p[1].y, ignored, h);
  frame.transformToNewPoint(p[3].x, p[3].y, w, ignored);
  const Transform back = unframeAt(p[4].x, p[4].y, tiltAngle);
  back.transformToNewPoint(w / 2, h / 2, tiltCenter.x, tiltCenter.y);
  // In the order of the marked corners 1 to 4, but counted from 0. The height keeps its sign here
  // so that the block lies on the side where corner 1 was marked; the sizes are made positive only
  // at the end.
  const double local[4][2] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    back.transformToNewPoint(local[k][0], local[k][1], tiltedCorners[k].x, tiltedCorners[k].y);
  }
  if (flattenPicture != nullptr) {
    for (int k = 0; k < 4; ++k) {
      const PlacePoint& from = tiltedCorners[k];
      const PlacePoint& to = tiltedCorners[(k + 1) % 4];
      flattenPicture->Line(from.x, from.y, to.x, to.y);
    }
  }
  tiltWidth = std::fabs(w);
  tiltHeight = std::fabs(h);
}

// Turns the marked points into the centre, angle and size of the placement. Methods without a line
// of their own give 1 for the first and last points, and a method not listed leaves the caller's
// values untouched.
void plotObject::getPointsParms(const std::string& method, double& firstX, double& firstY,
                                double& lastX, double& lastY, double& centreX, double& centreY,
                                double& angle, double& height, double& width) {
  const auto& p = markedPoints;
  auto unitFrame = [&] {
    firstX = firstY = lastX = lastY = 1;
  };
  if (method == PLACESINGLE) {
    unitFrame();
    centreX = p[2].x;
    centreY = p[2].y;
    angle = 0;
    height = width = 1;
  } else if (method == PLACETWO) {
    firstX = p[1].x;
    firstY = p[1].y;
    lastX = p[2].x;
    lastY = p[2].y;
    centreX = (p[1].x + p[2].x) / 2;
    centreY = (p[1].y + p[2].y) / 2;
    angle = getLineDirection(p[1].x, p[1].y, p[2].x, p[2].y);
    height = 1;
    width = std::fabs(p[1].x - p[2].x);
  } else if (method == PLACERECT) {
    unitFrame();
    // Two sides are enough, since addPoint keeps the rectangle's opposite sides equal.
    centreX = (p[4].x + p[3].x) / 2;
    centreY = (p[1].y + p[4].y) / 2;
    angle = 0;
    height = std::fabs(p[1].y - p[4].y);
    width = std::fabs(p[4].x - p[3].x);
  } else if (method == PLACETILTED) {
    unitFrame();
    centreX = tiltCenter.x;
    centreY = tiltCenter.y;
    angle = tiltAngle;
    height = tiltHeight;
    width = tiltWidth;
  } else if (method == PLACEQUAD) {
    const double a = getLineDirection(p[4].x, p[4].y, p[3].x, p[3].y);
    const Transform frame = frameAt(p[4].x, p[4].y, a);
    double fx[5] = {}, fy[5] = {};
    for (int k = 1; k <= 4; ++k) frame.transformToNewPoint(p[k].x, p[k].y, fx[k], fy[k]);
    // Fits a rectangle inside the quadrilateral, in the frame of the edge from corner 4 to 3.
    // Above that edge y is negative, so the larger of the top values is the nearer one. Corners 1
    // to 4 at (1, -4), (5, -3), (6, 0) and (0, 0) give left 1, right 5 and top -3: width 4, height
    // 3 and centre (3, -1.5), which is then brought back out of the frame.
    const double left = largerOf(fx[1], fx[4]);
    const double right = smallerOf(fx[2], fx[3]);
    const double top = largerOf(fy[1], fy[2]);
    unframeAt(p[4].x, p[4].y, a).transformToNewPoint((left + right) / 2, top / 2, centreX,
                                                     centreY);
    angle = a;
    height = std::fabs(top);
    width = std::fabs(right - left);
  } else if (method == PLACEMULTI) {
    unitFrame();
    // A closed outline holds its first point twice, which would pull the mean towards it: three
    // points and their closing one count 4, less the flag 3.
    const std::int32_t used = markedPointCount - multiFlag;
    double sumX = 0, sumY = 0;
    for (std::int32_t k = 1; k <= used; ++k) {
      sumX += p[static_cast<std::size_t>(k)].x;
      sumY += p[static_cast<std::size_t>(k)].y;
    }
    centreX = used > 0 ? sumX / used : 0;
    centreY = used > 0 ? sumY / used : 0;
    angle = 0;
    height = width = 1;
  }
}

void plotObject::drawAline(double x1, double y1, double x2, double y2, std::int32_t colour) {
  requirePicture().Line(x1, y1, x2, y2, colour);
}

void plotObject::drawPoints(const std::string& method) {
  if (destObj_ == nullptr) return;
  Picture& picture = *destObj_;
  const auto& p = markedPoints;
  auto line = [&](const PlacePoint& a, const PlacePoint& b) {
    picture.Line(a.x, a.y, b.x, b.y, kGreen);
  };
  if (method == PLACESINGLE) {
    plotSingleEndPoint(p[2].x, p[2].y, kGreen, 2.5);
  } else if (method == PLACETWO) {
    line(p[1], p[2]);
    // Marks which of the two ends is the first.
    plotSingleEndPoint(p[1].x, p[1].y, kGreen, 1);
  } else if (method == PLACERECT) {
    picture.Box(p[1].x, p[1].y, p[3].x, p[3].y, kGreen);
  } else if (method == PLACETILTED) {
    for (int k = 0; k < 4; ++k) line(tiltedCorners[k], tiltedCorners[(k + 1) % 4]);
  } else if (method == PLACEQUAD) {
    for (int k = 1; k <= 4; ++k) line(p[k], p[k % 4 + 1]);
  } else if (method == PLACEMULTI) {
    // One point has no line to show, so it gets a mark. A closed outline needs no extra line
    // below, as its last point repeats the first.
    if (markedPointCount == 1) plotSingleEndPoint(p[1].x, p[1].y, kGreen, 2.5);
    for (std::int32_t k = 1; k < markedPointCount; ++k) {
      line(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k + 1)]);
    }
  }
}

// ---- Quadrilateral distortion -------------------------------------------------------------

double plotObject::interpolateLinear(double t, double ta, double tb, double va, double vb) {
  // Equal ends would divide by zero, so the first value stands. Otherwise t = 3 between 2 and 4
  // takes 10 to 20 to 15; a t outside the ends carries the line on.
  if (ta == tb) return va;
  return va + (vb - va) * (t - ta) / (tb - ta);
}

// Crosses the two lines as if they had no ends; u is the share of the way from the first point to
// the second. The line (0, 0) to (4, 0) with (1, -1) to (1, 1) gives d = 8 and u = 0.25, so (1,
// 0). Parallel lines leave x and y as the caller set them.
void plotObject::intersectLines(double x1, double y1, double x2, double y2, double x3, double y3,
                                double x4, double y4, double& x, double& y) {
  const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  if (d == 0) return;
  const double u = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
  x = x1 + u * (x2 - x1);
  y = y1 + u * (y2 - y1);
}

// Maps array "a" onto the marked quadrilateral into "b", then draws "b" in towards its centre by
// the margin. Only the ends of each line are mapped, so a line stays straight. False means that
// the margin leaves no room, and "b" is then empty.
bool plotObject::doDistortion() {
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
  double centreX = 0, centreY = 0, width = 0, height = 0;
  GetExtents("a", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY, centreX, centreY, width,
             height);
  const auto& p = markedPoints;
  // Finds the point's share of the width on the top and bottom edges and its share of the height
  // on the two sides, then crosses the two joining lines. In a box of 0 to 10 whose corner 3 is
  // pulled out to (20, 10), the point (5, 5) joins (5, 0) to (10, 10) and (0, 5) to (15, 5), and
  // lands at (7.5, 5).
  auto mapPoint = [&](double& x, double& y) {
    const double tx = interpolateLinear(x, minX, maxX, p[1].x, p[2].x);
    const double ty = interpolateLinear(tx, p[1].x, p[2].x, p[1].y, p[2].y);
    const double bx = interpolateLinear(x, minX, maxX, p[4].x, p[3].x);
    const double by = interpolateLinear(bx, p[4].x, p[3].x, p[4].y, p[3].y);
    const double ly = interpolateLinear(y, minY, maxY, p[1].y, p[4].y);
    const double lx = interpolateLinear(ly, p[1].y, p[4].y, p[1].x, p[4].x);
    const double ry = interpolateLinear(y, minY, maxY, p[2].y, p[3].y);
    const double rx = interpolateLinear(ry, p[2].y, p[3].y, p[2].x, p[3].x);
    intersectLines(tx, ty, bx, by, lx, ly, rx, ry, x, y);
  };
  b_.count = a_.count;
  for (std::int32_t i = 1; i <= a_.count; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t colour = 0;
    a_.entry(i).getSegment(x1, y1, x2, y2, colour);
    mapPoint(x1, y1);
    mapPoint(x2, y2);
    b_.entry(i).setSegment(x1, y1, x2, y2, colour);
  }
  if (b_.count < 1) return true;
  evaluateAry("b");
  // This overwrites the extents of "a", which mapPoint holds by reference, so no point may be
  // mapped after it.
  GetExtents("b", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY, centreX, centreY, width,
             height);
  // Drawing in by half the size or more would fold the pattern over onto itself.
  const bool noRoom = (width != 0 && width <= 2 * patternMargin) ||
                      (height != 0 && height <= 2 * patternMargin);
  if (noRoom) {
    b_.count = 0;
    b_.sections.clear();
    return false;
  }
  // A width of 10 with a margin of 1 gives 0.8: a point 5 from the centre comes to 4. A pattern
  // without width or height keeps its scale of 1 that way, avoiding a division by zero.
  const double sx = width != 0 ? (width - 2 * patternMargin) / width : 1;
  const double sy = height != 0 ? (height - 2 * patternMargin) / height : 1;
  for (std::int32_t i = 1; i <= b_.count; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t colour = 0;
    b_.entry(i).getSegment(x1, y1, x2, y2, colour);
    b_.entry(i).setSegment(centreX + sx * (x1 - centreX), centreY + sy * (y1 - centreY),
                           centreX + sx * (x2 - centreX), centreY + sy * (y2 - centreY), colour);
  }
  return true;
}

// ---- Margin outline, border outline, sewable area -------------------------------------------

void plotObject::getPointsScale(const std::string& method, double margin) {
  const std::int32_t n = markedPointCount;
  insetCorners.assign(static_cast<std::size_t>(n > 0 ? n : 0) + 1, PlacePoint{});
  if (n < 1) return;
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0, cx = 0, cy = 0, angle = 0, h = 0, w = 0;
  // Only the centre is used below; it is what the edges are drawn in towards.
  getPointsParms(method, firstX, firstY, lastX, lastY, cx, cy, angle, h, w);
  // Wraps round past the last point: with 4 points, 5 is point 1 and 6 is point 2.
  auto point = [&](std::int32_t k) { return markedPoints[static_cast<std::size_t>((k - 1) % n + 1)]; };
  // The edge from a to b moved parallel to itself so that its distance from the centre
  // shrinks by the margin.
  auto movedEdge = [&](PlacePoint a, PlacePoint b, PlacePoint& outA, PlacePoint& outB) {
    const double theta = getLineDirection(a.x, a.y, b.x, b.y);
    double ignored = 0, d = 0;
    frameAt(cx, cy, theta).transformToNewPoint(a.x, a.y, ignored, d);
    // d is the edge's signed distance from the centre. A distance of 5 with a margin of 1 gives a
    // factor of 0.8; an edge through the centre stays where it is.
    const double f = d != 0 ? std::fabs((std::fabs(d) - margin) / d) : 1;
    // In the frame along the edge only y is scaled, so the edge moves without turning; then the
    // frame is undone by the turn and the shift back, in that order.
    Transform move = frameAt(cx, cy, theta);
    move.SetScaleMatrix(1, f);
    move.SetRotateMatrix(toRadians(theta));
    move.SetTranslateMatrix(cx, cy);
    move.transformToNewPoint(a.x, a.y, outA.x, outA.y);
    move.transformToNewPoint(b.x, b.y, outB.x, outB.y);
  };
  PlacePoint corner;
  for (std::int32_t i = 1; i <= n; ++i) {
    PlacePoint a1, b1, a2, b2;
    movedEdge(point(i), point(i + 1), a1, b1);
    movedEdge(point(i + 1), point(i + 2), a2, b2);
    intersectLines(a1.x, a1.y, b1.x, b1.y, a2.x, a2.y, b2.x, b2.y, corner.x, corner.y);
    // Edges i and i + 1 meet at corner i + 1, and the last pair meets at corner 1.
    insetCorners[static_cast<std::size_t>(i == n ? 1 : i + 1)] = corner;
  }
  if (destObj_ == nullptr) return;
  for (std::int32_t k = 1; k <= n; ++k) {
    const PlacePoint& from = insetCorners[static_cast<std::size_t>(k)];
    const PlacePoint& to = insetCorners[static_cast<std::size_t>(k % n + 1)];
    destObj_->Line(from.x, from.y, to.x, to.y);
  }
}

// Writes the marked outline into border1_ as lines and returns how many; fewer than two points
// give an empty border. A tilted block takes its computed corners, not the points as marked.
std::int32_t plotObject::convertPointsToBorder(const std::string& method) {
  const std::int32_t n = markedPointCount;
  if (n <= 1) {
    border1_.resize(0);
    border1_.count = 0;
    return 0;
  }
  const bool tilted = method == PLACETILTED;
  const bool closed = method == PLACERECT || tilted || method == PLACEQUAD;
  auto corner = [&](std::int32_t k) {
    return tilted ? tiltedCorners[static_cast<std::size_t>((k - 1) % 4)]
                  : markedPoints[static_cast<std::size_t>(k)];
  };
  // Four corners of a block give 4 lines. Points of an open run give one line fewer than points,
  // and a closed PLACEMULTI outline already ends on its first point.
  const std::int32_t lines = closed ? n : n - 1;
  border1_.resize(lines);
  for (std::int32_t i = 1; i <= lines; ++i) {
    const PlacePoint from = corner(i);
    const PlacePoint to = corner(i == n ? 1 : i + 1);
    border1_.entry(i).setSegment(from.x, from.y, to.x, to.y, 0);
  }
  // The count is set before the border is evaluated, since resizing and filling the entries is
  // done by then.
  border1_.count = lines;
  evaluateAry("border1");
  return lines;
}

void plotObject::plotArea() {
  if (destObj_ == nullptr) return;
  const singleSegment& area = sewableArea_;
  destObj_->Box(area.x1(), area.y1(), area.x2(), area.y2(), kRed);
}

// Draws one side of the sewable area thickly: 0 is the left, 1 the bottom, 2 the right and 3 the
// top. Another number draws nothing.
void plotObject::plotBoldLine(int side) {
  if (destObj_ == nullptr) return;
  Picture& picture = *destObj_;
  const singleSegment& r = sewableArea_;
  const double sides[4][4] = {{r.x1(), r.y2(), r.x1(), r.y1()},
                              {r.x2(), r.y2(), r.x1(), r.y2()},
                              {r.x2(), r.y1(), r.x2(), r.y2()},
                              {r.x1(), r.y1(), r.x2(), r.y1()}};
  if (side >= 0 && side <= 3) {
    picture.DrawWidth = 4;
    const double* s = sides[side];
    picture.Line(s[0], s[1], s[2], s[3], kRed);
  }
  // The width belongs to the picture, so it is put back to 1 or later lines would come out thick
  // as well.
  picture.DrawWidth = 1;
}

}  // namespace farnolia
