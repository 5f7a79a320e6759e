#include "quilt/block_lines.h"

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
  const ClippedLine line = clipToQuilt(x1, y1, x2, y2);
  if (mode == rmStage) {
    plotBlockSegment(line.direction, line.first, line.second, line.third, farnPATTERNLINECOLOR);
  } else if (mode >= 3 && mode <= 6) {
    emitBlockSegment(line.direction, line.first, line.second, line.third, mode,
                     farnPATTERNLINECOLOR);
  }
}

void BlockLineRun::line(double x1, double y1, double x2, double y2) {
  const Quilt& quilt = theQuilt;
  // Inside as clipToQuilt sees it: such a line comes back whole as the middle piece.
  const auto inside = [&](double x, double y) { return x >= 0 && x <= quilt.Width && y >= 0 && y <= quilt.Height; };
  // A line that goes on from the end of the run starts inside already.
  const bool goesOn = !points_.empty() && points_.back().x == x1 && points_.back().y == y1;
  if (mode_ != rmStage || !inside(x2, y2) || !(goesOn || inside(x1, y1))) {
    flush();
    outputBlockLine(x1, y1, x2, y2, mode_);
    return;
  }
  if (!goesOn) {
    flush();
    points_.push_back({x1, y1});
  }
  points_.push_back({x2, y2});
}

void BlockLineRun::flush() {
  if (points_.size() < 2) {
    points_.clear();
    return;
  }
  const std::int32_t colour = farnPATTERNLINECOLOR;
  quiltWindow.picStage.picture().Polyline(points_, colour);
  if (zoomOffFlag == 0) quiltWindow.picZoom.picture().Polyline(points_, colour);
  const UserPoint& from = points_[points_.size() - 2];
  const UserPoint& to = points_.back();
  clipPieces[1] = {from.x, from.y, to.x, to.y};
  points_.clear();
}

void outputPenUp(std::int32_t mode) {
  addStitchSegment(kPenUpX, kPenUpX, kPenUpX, kPenUpX, mode, 0);
}

}  // namespace farnolia
