/*
 * Works out the zoom picture's place, size and user scale from the selected blocks. The selection
 * is reduced to a range of cells, the range to a size in quilt units, and that size's
 * height-to-width ratio to the largest picture the room can take. Setting the scale to the same
 * rectangle is what makes drawing in quilt coordinates come out enlarged.
 */
#include "quilt/zoom.h"

#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_window.h"

namespace farnolia {

namespace {

// Room kept free beside and below the zoom picture, and the least room it is fitted into.
constexpr double kSideMargin = 200;
constexpr double kBottomMargin = 300;
constexpr double kLeastRoom = 600;

// Starts turned inside out, minimum above maximum, so the first selected cell sets all four
// bounds. A maxCol still at -1 means that no cell was found.
struct CellRange {
  int minCol = 10000;
  int minRow = 10000;
  int maxCol = -1;
  int maxRow = -1;

  bool empty() const { return maxCol == -1; }
};

CellRange selectedRange() {
  CellRange range;
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      if (blockGrid(column, row).Selected != 1) continue;
      if (row < range.minRow) range.minRow = row;
      if (column < range.minCol) range.minCol = column;
      if (row > range.maxRow) range.maxRow = row;
      if (column > range.maxCol) range.maxCol = column;
    }
  }
  return range;
}

void switchZoomOff() {
  setZoomBox(0);
  askUser("", "There are no selected blocks to zoom in on.", "", "OK", "");
}

// The largest size of the given proportions (height / width) that fits the room: as tall as
// the room unless that is too wide.
void fitIntoRoom(double ratio, double roomWidth, double roomHeight, double& width,
                 double& height) {
  height = roomHeight;
  width = roomHeight / ratio;
  // In a room of 3000 x 1600, ratio 2 gives 800 x 1600, which fits; ratio 0.25 would need a width
  // of 6400 and so becomes 3000 x 750.
  if (width > roomWidth) {
    width = roomWidth;
    height = ratio * roomWidth;
  }
}

}  // namespace

void zoomToSelection() {
  PictureControl& zoom = quiltWindow.picZoom;
  zoom.picture().Cls();
  zoom.Visible = true;

  const CellRange range = selectedRange();
  if (range.empty()) {
    switchZoomOff();
    return;
  }
  zoom.Visible = false;

  const float scaleWidth =
      static_cast<float>(range.maxCol - range.minCol + 1) * theQuilt.BlockWidth;
  const float scaleHeight =
      static_cast<float>(range.maxRow - range.minRow + 1) * theQuilt.BlockHeight;
  double roomWidth = quiltWindow.fraAll.Left - kSideMargin;
  double roomHeight = quiltWindow.fraQuiltCtls.Top - kBottomMargin;
  // Both sides fall back together: a room 5000 wide but 500 high becomes 600 x 600.
  if (roomWidth < kLeastRoom || roomHeight < kLeastRoom) {
    roomWidth = kLeastRoom;
    roomHeight = kLeastRoom;
  }
  const float ratio = scaleHeight / scaleWidth;

  double width = 0;
  double height = 0;
  fitIntoRoom(ratio, roomWidth, roomHeight, width, height);
  const double left = (quiltWindow.fraAll.Left - width) / 2;
  const double top =
      (quiltWindow.fraQuiltCtls.Top - quiltWindow.fraAll.Top - height) / 2 + quiltWindow.fraAll.Top;
  zoom.setPlace(left, top, width, height);

  const Block& corner = blockGrid(range.minCol, range.minRow);
  Picture& picture = zoom.picture();
  picture.ScaleLeft = corner.Left;
  picture.ScaleTop = corner.Top;
  picture.ScaleWidth = scaleWidth;
  picture.ScaleHeight = scaleHeight;
  zoom.Visible = true;
  quiltWindowChanged();
}

}  // namespace farnolia
