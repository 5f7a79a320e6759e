#pragma once

// Where the clipped lines of a block pattern go: drawn on the main window's stage picture (and
// the zoom picture while zoomed), or handed in stitching order to the print road or the flat
// line table. Also the clipping of one rendered line to the quilt's outer rectangle.

#include <cstdint>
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

// The lines of one block pattern on their way out, as outputBlockLine sends them one by one. On
// the stage, lines that join end to start and lie wholly inside the quilt (which no clipping
// changes) are gathered and drawn as one polyline, with the same pixels in the same order;
// flush draws what is gathered: call it before a pen-up and at the end.
class BlockLineRun {
 public:
  explicit BlockLineRun(std::int32_t mode) : mode_(mode) {}
  void line(double x1, double y1, double x2, double y2);
  void flush();

 private:
  std::int32_t mode_;
  std::vector<UserPoint> points_;
};

// Tells the render mode's destination that the rendered path breaks here.
void outputPenUp(std::int32_t mode);

}  // namespace farnolia
