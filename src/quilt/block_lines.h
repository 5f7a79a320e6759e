#pragma once

// Where the clipped lines of a block pattern go: drawn on the main window's stage picture (and
// the zoom picture while zoomed), or handed in stitching order to the print road or the flat
// line table. Also the clipping of one rendered line to the quilt's outer rectangle.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/picture.h"

#include "stitchpath/plot_object.h"

namespace farnolia {

// Render modes of the block renderers: 2 the stage picture (and the zoom picture), 4 the print
// road's stitch files, 3, 5 and 6 the flat line table. Any other mode outputs nothing.
inline constexpr std::int32_t rmStage = 2;
inline constexpr std::int32_t rmFlatLines = 6;
inline constexpr std::int32_t rmPrint = 4;

// The pieces of the line clipped last: [0] beyond the quilt's left edge (moved right by the
// quilt's width when Wrap Rows is on), [1] inside the quilt, [2] beyond its right edge (moved
// left).
extern ClipPieces clipPieces;

// Which clipped pieces exist, and the line's direction (-1 right to left, +1 otherwise, 0 when
// nothing of it is left).
struct ClippedLine {
  int direction = 0;
  int first = 0;
  int second = 0;
  int third = 0;
};

// Clips (x1, y1)-(x2, y2) to the whole quilt (0, 0)-(Width, Height) into clipPieces, wrapping
// the parts beyond the side edges by wrapRowsFlag widths.
ClippedLine clipToQuilt(double x1, double y1, double x2, double y2);

// Draws the pieces in use on picStage and, while zoomOffFlag is 0, on picZoom.
void plotBlockSegment(int direction, int first, int second, int third, std::int32_t colour);

// Passes the pieces in use to addStitchSegment in the order the pen travels: 3, 2, 1 for a
// line running to the left, 1, 2, 3 otherwise.
void emitBlockSegment(int direction, int first, int second, int third, std::int32_t mode,
                      std::int32_t colour);

// Sends one rendered line, clipped to the quilt, where the render mode says.
void outputBlockLine(double x1, double y1, double x2, double y2, std::int32_t mode);

// Points placed in floats, their x values in one array and their y values in another, so that a
// loop over many of them runs on several at once.
struct FloatPoints {
  const float* x = nullptr;
  const float* y = nullptr;
  std::size_t size = 0;
  UserPoint operator[](std::size_t i) const { return {x[i], y[i]}; }
};

// The lines of one block pattern on their way out, as outputBlockLine sends them one by one. On
// the stage, lines that join end to start and lie wholly inside the quilt (which no clipping
// changes) are gathered and drawn as one polyline, with the same pixels in the same order;
// flush draws what is gathered: call it before a pen-up and at the end.
// A fine pattern puts many points on one pixel. While the stage alone is drawn on, a point on
// the pixel of the run's last point takes that point's place, as it adds nothing to the picture
// (see DrawSurface::repeatedPixelsDrawNothing).
class BlockLineRun {
 public:
  explicit BlockLineRun(std::int32_t mode);
  // The lines from each point to the next.
  void path(FloatPoints points);
  void flush();

 private:
  void line(UserPoint from, UserPoint to);
  // The lines from points[k] on while they go on from the run's end, inside the quilt, to
  // near points: without a branch on the pixels, which a fine pattern would mostly
  // mispredict. Gives the index of the point the lines stopped at.
  std::size_t goOnWhileInside(FloatPoints points, std::size_t k);
  // The same a point at a time, wherever the quilt lies on the stage.
  std::size_t goOnNear(FloatPoints points, std::size_t k);
  // The same where the quilt lies right of and below the stage's corner: the pixels of up to 64
  // points at a time are compared at once, and only the points before a change of pixel are
  // written to the run.
  std::size_t goOnRightBelow(FloatPoints points, std::size_t k);
  // As clipToQuilt sees it: a line between two such points comes back whole as the middle piece.
  bool inside(UserPoint p) const { return p.x >= 0 && p.x <= width_ && p.y >= 0 && p.y <= height_; }
  void startRun(UserPoint first);
  void addPoint(UserPoint from, UserPoint to);
  void makeRoom(std::size_t points);

  std::int32_t mode_;
  double width_, height_;  // of the quilt
  // The run is the first count_ points; the rest is room. Beside each, its pixel on grid_
  // (unspecified for a point that is not near), so that a near run is not mapped again.
  std::vector<UserPoint> points_;
  std::vector<QPoint> pixels_;
  std::size_t count_ = 0;
  UserPoint beforeLast_;  // the point the run's last line comes from
  // The pictures the run is drawn on: the stage, and the zoom picture while zoomed.
  Picture* pictures_[2] = {};
  int pictureCount_ = 0;
  // While the stage alone is drawn on and its repeated pixels draw nothing: how it maps points,
  // the pixel of the run's last point there, and whether every point of the run is near, so
  // that no clipping sees their exact places and a point on the last one's pixel may take its
  // place.
  bool repeatsAllowed_ = false;
  DrawSurface::PixelGrid grid_;
  // Every point inside the quilt is near on the stage, right of and below its corner.
  bool quiltRightBelow_ = false;
  // The stage's size in pixels, and the largest pixel column and row of the run's points: with
  // the quilt right of and below the corner, the run is on the stage while they are inside it.
  QPoint stageSize_;
  QPoint farPixel_;
  QPoint lastPixel_;
  bool runNear_ = false;
};

// Tells the render mode's destination that the rendered path breaks here.
void outputPenUp(std::int32_t mode);

}  // namespace farnolia
