#pragma once

// The active block and selecting blocks with the mouse on the quilt picture: the XOR rubber
// band, the hit test of a point to a block, and the margin rules for points beside the blocks.
// All coordinates are quilt inches in the picture's scale (y down).

#include <cstdint>
#include <string>

namespace farnolia {

struct BlockCell {
  std::int16_t col = 0;
  std::int16_t row = 0;
};

// The active block of the quilt.
extern BlockCell activeBlock;
// The Pattern of the block last passed to setActiveBlock.
extern std::string activeBlockPatternPath;

struct RubberBand {
  std::int16_t active = 0;
  float startX = 0;
  float startY = 0;
  float cornerX = 0;  // the corner of the box drawn last
  float cornerY = 0;
  std::int16_t firstCol = 0;
  std::int16_t firstRow = 0;
  std::int16_t lastCol = 0;
  std::int16_t lastRow = 0;
};
extern RubberBand rubberBand;

// The last mouse-down and mouse-up points on the quilt picture; block merging reads them.
struct DragPoints {
  float downX = 0;
  float downY = 0;
  float upX = 0;
  float upY = 0;
};
extern DragPoints quiltDragPoints;

// The last point that hit a block of the quilt; (0, 0) before the first.
extern BlockCell lastClickedBlock;

// Starts a band at a point inside the blocks area (unless one is active); a point outside drops
// an active band.
void beginRubberBand(float x, float y);
// Moves the band's corner, clamped to the picture.
void dragRubberBand(float x, float y);
// Takes the last box off and draws the new one in XOR, and notes the cells under it.
void drawRubberBand(float startX, float startY, float x, float y);
// Takes an active band off the picture and ends it without selecting anything.
void cancelRubberBand();

// The block under the point (a merged range answers with its anchor); beside the blocks -1
// before the first column or row and the column or row count or more beyond the last.
BlockCell hitTestBlock(float x, float y);

// Selects by the point: on a block that block, beside the blocks a row or column, in the four
// margin corners all, none, a checker board or the opposite.
void selectAtPoint(float x, float y);

// Makes (column, row) the active block when it lies in the quilt, shows its settings in the
// main window and notes its pattern path.
void setActiveBlock(int column, int row);

// Ends a mouse selection: an active band selects its blocks; otherwise, unless the window asked
// to skip this one (suppressSelectFlag), mode 1 unselects every block and mode 0 selects by the
// place of (column, row) as hitTestBlock gives it. Redraws the outlines.
void finishMouseSelection(int mode, int column = 0, int row = 0);

}  // namespace farnolia
