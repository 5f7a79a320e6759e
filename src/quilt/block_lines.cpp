/*
 * Clips pattern lines to the quilt and either draws them on the stage and zoom pictures or adds
 * them as stitch segments, depending on the mode. Clipping leaves its pieces in the shared
 * clipPieces, which the drawing and emitting functions read, so each clip must be used before the
 * next. BlockLineRun speeds up drawing on the stage: it gathers connected lines that lie inside
 * the quilt and draws them as one polyline on flush, while other lines take the clipping route.
 */
#include "quilt/block_lines.h"

#include <algorithm>
#include <bit>

#include "print/stitch_files.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"
#include "shell/preferences.h"

namespace farnolia {

ClipPieces clipPieces;

namespace {

constexpr double kPenUpX = -100000;

// The piece test of the line output: pieces beyond the sides count only while Wrap Rows is
// exactly 1 (any other value keeps the inside piece alone).
struct PiecesInUse {
  bool first;
  bool second;
  bool third;
};

PiecesInUse piecesInUse(int first, int second, int third) {
  // With the flags 1, 1, 0 the first two pieces are used while wrapFLAG is 1, and the second alone
  // otherwise.
  const bool wrap = wrapFLAG == 1;
  return {first == 1 && wrap, second == 1, third == 1 && wrap};
}

bool nothingClipped(int first, int second, int third) { return first + second + third == 0; }

void drawPieces(Picture& picture, const PiecesInUse& use, std::int32_t colour) {
  const bool used[3] = {use.first, use.second, use.third};
  for (int piece = 0; piece < 3; ++piece) {
    if (!used[piece]) continue;
    const ClipPiece& p = clipPieces[piece];
    picture.Line(p.x1, p.y1, p.x2, p.y2, colour);
  }
}

void emitPiece(int piece, std::int32_t mode, std::int32_t colour) {
  const ClipPiece& p = clipPieces[piece];
  addStitchSegment(p.x1, p.y1, p.x2, p.y2, mode, colour);
}

}  // namespace

ClippedLine clipToQuilt(double x1, double y1, double x2, double y2) {
  ClippedLine line;
  line.direction = thePlotObject.clipBox(x1, y1, x2, y2, 0, 0, theQuilt.Width, theQuilt.Height,
                                         clipPieces, wrapFLAG, line.first, line.second,
                                         line.third);
  return line;
}

// The direction is ignored because the order of the pieces matters only when they become stitch
// segments.
void plotBlockSegment(int /*direction*/, int first, int second, int third, std::int32_t colour) {
  if (nothingClipped(first, second, third)) return;
  const PiecesInUse use = piecesInUse(first, second, third);
  drawPieces(quiltWindow.picStage.picture(), use, colour);
  if (zoomOffFlag != 0) return;
  drawPieces(quiltWindow.picZoom.picture(), use, colour);
}

void emitBlockSegment(int direction, int first, int second, int third, std::int32_t mode,
                      std::int32_t colour) {
  if (nothingClipped(first, second, third)) return;
  const PiecesInUse use = piecesInUse(first, second, third);
  // A negative direction adds the pieces as 2, 1, 0 instead of 0, 1, 2.
  if (direction < 0) {
    if (use.third) emitPiece(2, mode, colour);
    if (use.second) emitPiece(1, mode, colour);
    if (use.first) emitPiece(0, mode, colour);
  } else {
    if (use.first) emitPiece(0, mode, colour);
    if (use.second) emitPiece(1, mode, colour);
    if (use.third) emitPiece(2, mode, colour);
  }
}

void outputBlockLine(double x1, double y1, double x2, double y2, std::int32_t mode) {
  // Clipped before the mode is looked at, so clipPieces changes even for a mode that outputs
  // nothing.
  const ClippedLine line = clipToQuilt(x1, y1, x2, y2);
  if (mode == rmStage) {
    plotBlockSegment(line.direction, line.first, line.second, line.third, farnPATTERNLINECOLOR);
  } else if (mode >= 3 && mode <= 6) {
    emitBlockSegment(line.direction, line.first, line.second, line.third, mode,
                     farnPATTERNLINECOLOR);
  }
}

// The quilt size, the pictures and the zoom state are taken once here and hold for the whole run.
// Outside rmStage no picture is needed, since line() passes everything on to outputBlockLine.
BlockLineRun::BlockLineRun(std::int32_t mode) : mode_(mode), width_(theQuilt.Width), height_(theQuilt.Height) {
  if (mode_ != rmStage) return;
  Picture& stage = quiltWindow.picStage.picture();
  pictures_[pictureCount_++] = &stage;
  if (zoomOffFlag == 0) pictures_[pictureCount_++] = &quiltWindow.picZoom.picture();
  // Pixels are worked out for the stage only. With the zoom picture in use, points sharing a stage
  // pixel could lie apart there, so none may be dropped.
  repeatsAllowed_ = pictureCount_ == 1 && stage.repeatedPixelsDrawNothing();
  grid_ = DrawSurface::PixelGrid(stage);
  // So are the points between two that are, the mapping being monotonic.
  QPoint first, last;
  quiltRightBelow_ = grid_.nearPixel({0, 0}, first) && grid_.nearPixel({width_, height_}, last) &&
                     std::min(first.x(), last.x()) >= 0 && std::min(first.y(), last.y()) >= 0;
  stageSize_ = QPoint(stage.pixelWidth(), stage.pixelHeight());
}

// line() starts a run and handles whatever cannot join it; goOnWhileInside takes the stretch
// between. If only point 4 of 0..5 is outside, line(0, 1) starts the run, points 2 and 3 are taken
// in bulk, line(3, 4) flushes and clips, and line(4, 5) is clipped too.
void BlockLineRun::path(FloatPoints points) {
  std::size_t k = 0;
  while (k + 1 < points.size) {
    if (repeatsAllowed_ && count_ > 0 && points_[count_ - 1].x == points[k].x && points_[count_ - 1].y == points[k].y) {
      k = goOnWhileInside(points, k);
      if (k + 1 >= points.size) break;
    }
    line(points[k], points[k + 1]);
    ++k;
  }
}

std::size_t BlockLineRun::goOnWhileInside(FloatPoints points, std::size_t k) {
  if (quiltRightBelow_) return goOnRightBelow(points, k);
  return goOnNear(points, k);
}

std::size_t BlockLineRun::goOnRightBelow(FloatPoints points, std::size_t k) {
  constexpr std::size_t kBlock = 64;
  // Room for all remaining points at once, because the raw pointers below would not survive a
  // resize.
  makeRoom(points.size - k);
  UserPoint* const run = points_.data();
  QPoint* const runPixels = pixels_.data();
  std::size_t count = count_;
  int blockX[kBlock], blockY[kBlock];
  int farX = farPixel_.x(), farY = farPixel_.y();
  while (k + 1 < points.size) {
    const std::size_t first = k + 1, n = std::min(kBlock, points.size - first);
    std::uint64_t changes = 0;
    const std::size_t inside =
        grid_.pixelChangesInBox(points.x + first, points.y + first, n, {width_, height_}, lastPixel_, changes, blockX, blockY);
    // Also guards the shift below, which needs at least one point.
    if (inside == 0) break;
    // A point stays while the next one moves to another pixel; the last one stays for now.
    const std::uint64_t last = std::uint64_t{1} << (inside - 1);
    // Sets the lowest `inside` bits without shifting by 64 when the block is full.
    std::uint64_t stays = last | (last - 1);
    if (runNear_) {
      count -= (changes & 1) ^ 1;  // the run's last point, on the pixel of the first
      // Point i stays if point i + 1 changes pixel. With three points and changes 100 (binary),
      // stays becomes 110: the first is dropped because the second shares its pixel.
      stays &= (changes >> 1) | last;
    }
    // Visits the set bits from the lowest up, clearing one each round, so the points keep their
    // order.
    for (; stays != 0; stays &= stays - 1) {
      const std::size_t i = static_cast<std::size_t>(std::countr_zero(stays));
      run[count] = points[first + i];
      runPixels[count++] = QPoint(blockX[i], blockY[i]);
      farX = std::max(farX, blockX[i]);
      farY = std::max(farY, blockY[i]);
    }
    k += inside;
    // Taken from the path, not from the run, where this point may have been dropped.
    beforeLast_ = points[k - 1];
    if (inside < n) break;
  }
  count_ = count;
  farPixel_ = QPoint(farX, farY);
  return k;
}

// Tests each point by itself. It leaves farPixel_ alone, which flush reads only when
// quiltRightBelow_ is set.
std::size_t BlockLineRun::goOnNear(FloatPoints points, std::size_t k) {
  makeRoom(points.size - k);
  UserPoint* const run = points_.data();
  QPoint* const runPixels = pixels_.data();
  std::size_t count = count_;
  QPoint lastPixel = lastPixel_;
  const std::size_t repeats = runNear_ ? 1 : 0;
  std::size_t next = k + 1;
  for (; next < points.size; ++next) {
    const UserPoint to = points[next];
    QPoint pixel;
    if (!(inside(to) && grid_.nearPixel(to, pixel))) break;
    // Subtracts 1 or 0 without a branch. The run's first point is not lost, as startRun and
    // addPoint have already put two points in.
    count -= repeats & static_cast<std::size_t>(pixel == lastPixel);  // in the last point's place
    run[count] = to;
    runPixels[count++] = pixel;
    lastPixel = pixel;
  }
  if (next > k + 1) {
    count_ = count;
    lastPixel_ = lastPixel;
    beforeLast_ = points[next - 2];
  }
  // The last point taken, or k itself when none was.
  return next - 1;
}

void BlockLineRun::line(UserPoint from, UserPoint to) {
  // A line that goes on from the end of the run starts inside already.
  const bool goesOn = count_ > 0 && points_[count_ - 1].x == from.x && points_[count_ - 1].y == from.y;
  if (mode_ != rmStage || !inside(to) || !(goesOn || inside(from))) {
    // What has been gathered must be drawn first, to keep the drawing order and because flush
    // writes clipPieces too.
    flush();
    outputBlockLine(from.x, from.y, to.x, to.y, mode_);
    return;
  }
  if (!goesOn) {
    flush();
    startRun(from);
  }
  addPoint(from, to);
}

void BlockLineRun::startRun(UserPoint first) {
  makeRoom(1);
  runNear_ = grid_.nearPixel(first, lastPixel_);
  points_[count_] = first;
  pixels_[count_++] = lastPixel_;
  farPixel_ = lastPixel_;
}

void BlockLineRun::addPoint(UserPoint from, UserPoint to) {
  makeRoom(1);
  // One point without a near pixel makes flush draw the whole run from its coordinates. Its pixel
  // is stored all the same, to keep both arrays in step.
  runNear_ &= grid_.nearPixel(to, lastPixel_);
  points_[count_] = to;
  pixels_[count_++] = lastPixel_;
  farPixel_ = QPoint(std::max(farPixel_.x(), lastPixel_.x()), std::max(farPixel_.y(), lastPixel_.y()));
  beforeLast_ = from;
}

void BlockLineRun::makeRoom(std::size_t points) {
  if (points_.size() - count_ >= points) return;
  // The vector's size serves as capacity and count_ as the used part. With size 100, 90 used and
  // 20 wanted, it grows to max(110, 200) = 200.
  points_.resize(std::max(count_ + points, 2 * points_.size()));
  pixels_.resize(points_.size());
}

void BlockLineRun::flush() {
  const std::span<const UserPoint> run(points_.data(), count_);
  // Only the count is reset; the span still refers to the stored points.
  count_ = 0;
  if (run.size() < 2) return;
  const std::int32_t colour = farnPATTERNLINECOLOR;
  // The pixels kept beside a near run are the stage's own (repeatsAllowed_: the stage alone).
  if (repeatsAllowed_ && runNear_) {
    // farPixel_ holds the largest x and y, so it settles the right and bottom sides, and
    // quiltRightBelow_ settles the left and top.
    const bool onStage = quiltRightBelow_ && farPixel_.x() < stageSize_.x() && farPixel_.y() < stageSize_.y();
    pictures_[0]->Polyline(run, std::span<const QPoint>(pixels_.data(), run.size()), colour, onStage);
  } else {
    for (int p = 0; p < pictureCount_; ++p) pictures_[p]->Polyline(run, colour);
  }
  // Leaves the run's last line as the inside piece. beforeLast_ supplies its start because the
  // run's own second-last point may be an earlier one.
  clipPieces[1] = {beforeLast_.x, beforeLast_.y, run.back().x, run.back().y};
}

// Goes straight to the segments, unclipped, with the same value in all four coordinates.
void outputPenUp(std::int32_t mode) {
  addStitchSegment(kPenUpX, kPenUpX, kPenUpX, kPenUpX, mode, 0);
}

}  // namespace farnolia
