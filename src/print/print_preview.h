#pragma once

// The print wizard's preview: the output blocks at scale with a 0.2 inch margin, a backup of
// its drawing, the print area with its handles dragged by the mouse, the sheet layout over
// the area and the range of sheets to print. Lengths are quilt inches (y down) unless twips
// are named.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/picture.h"

namespace farnolia {

struct OutputBlockRange {
  std::int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};
struct OutputExtents {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0, height = 0;
};
struct PrintArea {
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct SheetLayout {
  float paperWidth = 8.5f, paperLength = 11;
  float pageWidth = 8.5f, pageHeight = 11;
  float tileWidth = 7, tileHeight = 9.5f;
  std::int32_t sheetsAcross = 1, sheetsDown = 1, sheetCount = 1;
};
// The range scroll bars: first and last sheet, both within 1..maximum.
struct SheetRange {
  std::int32_t first = 1, last = 1, maximum = 1;
};

extern OutputBlockRange outputBlockRange;
extern OutputExtents outputExtents;
extern PrintArea printArea;
extern SheetLayout sheetLayout;
extern SheetRange sheetRange;
// Called after the model changed the sheet range, so the window shows it.
extern std::function<void()> sheetRangeChanged;

// The preview picture (picPrintPic) while the wizard is open, else null; its backup
// (picPrintBAK(0)) and the scale origin it was prepared at.
extern Picture* printPreview;
extern Picture printPreviewBackup;
extern double previewOriginLeft, previewOriginTop;

// What a gesture on the preview does: 0 selects patterns, 1 moves the print area, 3 nothing.
extern std::int32_t previewMouseMode;
struct PreviewMouse {
  double pressX = 0, pressY = 0, pointerX = 0, pointerY = 0, lastX = 0, lastY = 0;
  std::int32_t buttonDown = 0;
  // 0 top edge, 1 bottom edge, 2 right edge, 3 left edge, 4 the whole area, 5 none.
  std::int32_t areaHandle = 5;
};
extern PreviewMouse previewMouse;

// The sheet caption for scopes 0 and 1: the file name of the first selected patterned block,
// walking columns then rows; "" when none.
std::string outputSheetCaption();
// outputBlockRange and outputExtents for the output scope (outputAllBlocks).
void computeOutputRange();

// Sizes of the window and the preview in twips for a screen of the given size.
struct PrintWindowSize {
  double previewWidth = 0, previewHeight = 0, previewLeft = 0, previewTop = 200;
  double windowWidth = 0, windowHeight = 0, frameLeft = 0, frameTop = 0;
};
inline constexpr double kPrintFrameWidthTwips = 9375;
inline constexpr double kPrintFrameHeightTwips = 1815;
PrintWindowSize printWindowSize(double screenWidthTwips, double screenHeightTwips);
// The preview scale: the output blocks with a 0.2 inch margin.
void setPreviewScale(Picture& preview);

// Half the side of an area handle: the output width / 160.
double areaHandleSize();

void preparePreview();
void redrawPreviewAndBackup();
void savePreviewImage();
void restorePreviewImage();
void resetPrintArea();
// overlay: drawn on the screen only, not into the preview's kept image.
void drawPrintArea(bool overlay = false);
void drawSheetGrid();
// The sheet layout for the printer's orientation; with reset the range becomes 1..count.
void layoutSheets(bool reset);
void numberSheets();
// What the quilt map page shows: the preview's kept drawing under the print area's outline, the
// sheet grid and the sheet numbers, without the handles that only serve the mouse.
Picture quiltMapPicture();
void pickAreaHandle();
void moveAreaEdge(double dx, double dy);
void drawSelectionBand(double x0, double y0, double x1, double y1);

// The tile of sheet n (from 1): its column and row in the sheet grid.
std::int32_t sheetColumnOf(std::int32_t sheet);
std::int32_t sheetRowOf(std::int32_t sheet);

// The range scroll bars: raising the first above the last raises the last with it, lowering
// the last below the first lowers the first.
void setFirstSheet(std::int32_t value);
void setLastSheet(std::int32_t value);

// Mouse events of the preview, in quilt inches, routed by previewMouseMode.
void previewMouseDown(double x, double y);
void previewMouseMove(double x, double y);
void previewMouseUp(double x, double y);

}  // namespace farnolia
