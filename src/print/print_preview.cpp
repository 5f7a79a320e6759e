/*
 * Works out which part of the quilt is output, draws the print area and its sheets over the
 * preview, and routes mouse gestures to pattern selection or area changes. computeOutputRange
 * comes first, as the preview scale, the handle size and the initial print area derive from
 * outputExtents. layoutSheets then divides printArea into page tiles, which the grid and the sheet
 * numbers use. The backup image holds the drawing without bands or handles, so restoring it erases
 * those before they are drawn anew.
 */
#include "print/print_preview.h"

#include <algorithm>
#include <cmath>

#include "pattern/flat_lines.h"
#include "print/pattern_selection.h"
#include "print/sheet_printing.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_output.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"

namespace farnolia {

OutputBlockRange outputBlockRange;
OutputExtents outputExtents;
PrintArea printArea;
SheetLayout sheetLayout;
SheetRange sheetRange;
std::function<void()> sheetRangeChanged;
Picture* printPreview = nullptr;
Picture printPreviewBackup;
double previewOriginLeft = 0;
double previewOriginTop = 0;
std::int32_t previewMouseMode = 0;
PreviewMouse previewMouse;

namespace {

constexpr RgbColor kAreaBlue = 0xFF0000;  // RGB(0, 0, 255)
constexpr RgbColor kNumberRed = 0x0000FF;  // RGB(255, 0, 0)

void tellSheetRange() {
  if (sheetRangeChanged) sheetRangeChanged();
}

// Whole number of tiles that cover a length: the next whole number for a fraction.
std::int32_t tilesFor(double length, double tile) {
  // With tiles 7 wide, a length of 14 gives 2, 14.5 gives 2.07 and so 3.
  const double tiles = length / tile;
  // A length a hair past a whole number of tiles (float area edges) still takes that number.
  const double whole = std::round(tiles);
  // The lower limit of 1 keeps a zero length from giving no sheets, which the clamps on the sheet
  // range depend on.
  if (std::fabs(tiles - whole) < 1e-6) return std::max<std::int32_t>(1, static_cast<std::int32_t>(whole));
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(tiles)));
}

void selectedRange() {
  // The starting values lie outside the grid so that the first selected block replaces all four; a
  // lastRow still at -1 afterwards means nothing was selected, and the whole quilt is taken.
  OutputBlockRange range{10000, -1, 10000, -1};
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      if (blockGrid(column, row).Selected != 1) continue;
      range.firstRow = std::min(range.firstRow, row);
      range.lastRow = std::max(range.lastRow, row);
      range.firstColumn = std::min(range.firstColumn, column);
      range.lastColumn = std::max(range.lastColumn, column);
    }
  }
  if (range.lastRow < 0) range = {0, theQuilt.Rows - 1, 0, theQuilt.Columns - 1};
  outputBlockRange = range;
}

void drawAreaOutline(Picture& picture) {
  picture.Box(printArea.left, printArea.top, printArea.right, printArea.bottom, kAreaBlue);
}

void drawSheetGridOn(Picture& picture) {
  const PrintArea& a = printArea;
  const double tw = sheetLayout.tileWidth;
  const double th = sheetLayout.tileHeight;
  // A tile size of zero or less would keep the loops below from ever passing the far edge.
  if (tw <= 0 || th <= 0) return;
  for (int i = 1; a.left + i * tw <= a.right; ++i) picture.Line(a.left + i * tw, a.top, a.left + i * tw, a.bottom, kAreaBlue);
  for (int i = 1; a.top + i * th <= a.bottom; ++i) picture.Line(a.left, a.top + i * th, a.right, a.top + i * th, kAreaBlue);
}

void numberSheetsOn(Picture& picture) {
  if (sheetLayout.sheetCount <= 1) return;
  drawSheetGridOn(picture);
  const RgbColor kept = picture.ForeColor;
  picture.ForeColor = kNumberRed;
  for (std::int32_t n = 1; n <= sheetLayout.sheetCount; ++n) {
    // Labels sit a tenth of a tile inside their sheet: with 3 sheets across and tiles 7 wide,
    // sheet 4 is in column 0 of row 1 and its number starts 0.7 right of the area's left edge.
    picture.CurrentX = printArea.left + sheetColumnOf(n) * sheetLayout.tileWidth + 0.1 * sheetLayout.tileWidth;
    picture.CurrentY = printArea.top + sheetRowOf(n) * sheetLayout.tileHeight + 0.1 * sheetLayout.tileHeight;
    picture.Print(std::to_string(n));
  }
  picture.ForeColor = kept;
}

void drawHandles(Picture& picture) {
  const double r = areaHandleSize();
  const double midX = (printArea.left + printArea.right) / 2.0;
  const double midY = (printArea.top + printArea.bottom) / 2.0;
  const double centres[4][2] = {{midX, printArea.top}, {printArea.left, midY}, {printArea.right, midY}, {midX, printArea.bottom}};
  for (const auto& c : centres) picture.FilledBox(c[0] - r, c[1] - r, c[0] + r, c[1] + r, kAreaBlue);
}

}  // namespace

std::string outputSheetCaption() {
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      const Block& block = blockGrid(column, row);
      if (block.Selected == 1 && !block.Pattern.empty()) return fileNameOf(block.Pattern);
    }
  }
  return "";
}

// Scope 2 outputs the clipboard cell alone, 1 the whole quilt, and other values the rectangle
// around the selected blocks, which may include unselected ones.
void computeOutputRange() {
  if (outputAllBlocks == 2) {
    outputBlockRange = {kClipboardRow, kClipboardRow, kClipboardCol, kClipboardCol};
  } else if (outputAllBlocks == 1) {
    outputBlockRange = {0, theQuilt.Rows - 1, 0, theQuilt.Columns - 1};
  } else {
    selectedRange();
  }
  const OutputBlockRange& r = outputBlockRange;
  OutputExtents& e = outputExtents;
  // First and last are both included, hence the + 1 in the sizes. Columns 2 to 4 with blocks 7
  // wide and a side border of 0.5 give x0 = 14.5, width = 21 and x1 = 35.5.
  e.x0 = r.firstColumn * static_cast<double>(theQuilt.BlockWidth) + theQuilt.BorderSide;
  e.width = (r.lastColumn - r.firstColumn + 1) * static_cast<double>(theQuilt.BlockWidth);
  e.y0 = r.firstRow * static_cast<double>(theQuilt.BlockHeight) + theQuilt.BorderTop;
  e.height = (r.lastRow - r.firstRow + 1) * static_cast<double>(theQuilt.BlockHeight);
  e.x1 = e.x0 + e.width;
  e.y1 = e.y0 + e.height;
}

// Fits the output's proportions to the screen width, then to 0.9 of its height if too tall. For a
// square output on a 15360 x 11520 screen, h starts at 15360 and is cut to 10368, w follows to
// 10368, and k = 0.8 leaves a preview of 8294.4 each way.
PrintWindowSize printWindowSize(double screenWidthTwips, double screenHeightTwips) {
  PrintWindowSize size;
  double w = screenWidthTwips;
  // An output of no width gets height 0 instead of a division by zero; the previewHeight test
  // further down then skips the second division.
  double h = outputExtents.width > 0 ? outputExtents.height * screenWidthTwips / outputExtents.width : 0;
  double k = 0.95;
  if (h > 0.9 * screenHeightTwips) {
    w = screenWidthTwips * 0.9 * screenHeightTwips / h;
    h = 0.9 * screenHeightTwips;
    k = 0.8;
  }
  size.previewWidth = w * k;
  size.previewHeight = h * k;
  size.windowWidth = std::max(w, kPrintFrameWidthTwips);
  size.previewLeft = (size.windowWidth - size.previewWidth) / 2;
  size.previewTop = 200;
  size.frameTop = size.previewHeight + 240;
  size.frameLeft = (size.windowWidth - kPrintFrameWidthTwips) / 2;
  size.windowHeight = kPrintFrameHeightTwips + 800 + size.previewHeight;
  // On a low screen the preview gives up height so that the wizard's controls stay on it.
  const double overrun = size.windowHeight - screenHeightTwips;
  if (overrun > 0 && size.previewHeight > 0) {
    // Width and height shrink by the same factor to keep the proportions: a height of 8000 with an
    // overrun of 2000 keeps 0.75 of both. An overrun larger than the preview leaves it at 0, not
    // negative.
    const double kept = std::max(0.0, size.previewHeight - overrun) / size.previewHeight;
    size.previewWidth *= kept;
    size.previewHeight *= kept;
    size.previewLeft = (size.windowWidth - size.previewWidth) / 2;
    size.frameTop = size.previewHeight + 240;
    size.windowHeight = kPrintFrameHeightTwips + 800 + size.previewHeight;
  }
  return size;
}

void setPreviewScale(Picture& preview) {
  preview.Scale(outputExtents.x0 - 0.2, outputExtents.y0 - 0.2, outputExtents.x1 + 0.2, outputExtents.y1 + 0.2);
  setFlattenDisplay(preview, 0, 165);
}

double areaHandleSize() { return (outputExtents.x1 - outputExtents.x0) / 160; }

// The slots are selected before the redraw so that they appear selected from the start. The origin
// is read from the preview's scale, so setPreviewScale has to run earlier.
void preparePreview() {
  if (printPreview) printPreview->Cls();
  selectAllPatterns(1);
  redrawPreviewAndBackup();
  if (printPreview) {
    previewOriginLeft = printPreview->ScaleLeft;
    previewOriginTop = printPreview->ScaleTop;
  }
}

void redrawPreviewAndBackup() {
  redrawPatternPreview();
  savePreviewImage();
}

void savePreviewImage() {
  if (!printPreview) return;
  printPreviewBackup.setImage(printPreview->image());
}

void restorePreviewImage() {
  if (!printPreview) return;
  // A backup of another size does not match the present preview, so the current drawing is left
  // alone.
  if (printPreviewBackup.image().size() != printPreview->image().size()) return;
  printPreview->copyFrom(printPreviewBackup);
}

// The area is kept in float while the extents are double, so edges can be off by a rounding error;
// tilesFor allows for that.
void resetPrintArea() {
  printArea.left = static_cast<float>(outputExtents.x0);
  printArea.top = static_cast<float>(outputExtents.y0);
  printArea.right = static_cast<float>(outputExtents.x1);
  printArea.bottom = static_cast<float>(outputExtents.y1);
}

// Restoring the backup first removes the outline, handles and grid of the previous call. The
// backup itself is not updated here, so it keeps the plain pattern drawing for the next one.
void drawPrintArea(bool overlay) {
  if (!printPreview) return;
  Picture& picture = *printPreview;
  restorePreviewImage();
  picture.AutoRedraw = !overlay;
  drawAreaOutline(picture);
  drawHandles(picture);
  drawSheetGrid();
  picture.AutoRedraw = true;
}

void drawSheetGrid() {
  if (printPreview) drawSheetGridOn(*printPreview);
}

// Needs a current printArea, and has to run before the grid or the numbers are drawn. Orientation
// 2 swaps the paper's sides.
void layoutSheets(bool reset) {
  SheetLayout& s = sheetLayout;
  readPaperSize(s.paperWidth, s.paperLength);
  if (printerOrientation() == 2) {
    s.pageWidth = s.paperLength;
    s.pageHeight = s.paperWidth;
  } else {
    s.pageWidth = s.paperWidth;
    s.pageHeight = s.paperLength;
  }
  // Tiles are 1.5 inches smaller than the page each way: 8.5 x 11 gives 7 x 9.5. An area of 21 x
  // 21 then takes 3 across and 3 down, as 21 / 9.5 = 2.21 rounds up, making 9 sheets.
  s.tileWidth = s.pageWidth - 1.5f;
  s.tileHeight = s.pageHeight - 1.5f;
  s.sheetsAcross = tilesFor(static_cast<double>(printArea.right) - printArea.left, s.tileWidth);
  s.sheetsDown = tilesFor(static_cast<double>(printArea.bottom) - printArea.top, s.tileHeight);
  s.sheetCount = s.sheetsAcross * s.sheetsDown;
  sheetRange.maximum = s.sheetCount;
  if (reset) {
    sheetRange.first = 1;
    sheetRange.last = s.sheetCount;
  }
  // Without a reset the chosen range survives, but a smaller area or larger paper may have lowered
  // the count: a range of 2 to 9 becomes 2 to 4 when 4 sheets remain.
  sheetRange.first = std::clamp(sheetRange.first, 1, sheetRange.maximum);
  sheetRange.last = std::clamp(sheetRange.last, 1, sheetRange.maximum);
  tellSheetRange();
}

void numberSheets() {
  if (printPreview) numberSheetsOn(*printPreview);
}

Picture quiltMapPicture() {
  if (!printPreview) return printPreviewBackup;
  Picture map = *printPreview;
  map.AutoRedraw = true;
  // drawPrintArea puts handles into the preview but not into the backup, so the backup's image is
  // used here when it fits.
  if (printPreviewBackup.image().size() == map.image().size()) map.setImage(printPreviewBackup.image());
  drawAreaOutline(map);
  drawSheetGridOn(map);
  numberSheetsOn(map);
  return map;
}

// The tests run in sequence and a later match replaces an earlier one, so where handles overlap in
// a small area the side handles win over top and bottom. Moving the whole area is considered when
// no handle was hit.
void pickAreaHandle() {
  const double x = previewMouse.pressX;
  const double y = previewMouse.pressY;
  const double r = areaHandleSize();
  const PrintArea& a = printArea;
  const double midX = (a.left + a.right) / 2.0;
  const double midY = (a.top + a.bottom) / 2.0;
  std::int32_t handle = 5;
  if (std::fabs(x - midX) <= r && std::fabs(y - a.top) <= r) handle = 0;
  if (std::fabs(x - midX) <= r && std::fabs(y - a.bottom) <= r) handle = 1;
  if (std::fabs(x - a.left) <= r && std::fabs(y - midY) <= r) handle = 3;
  if (std::fabs(x - a.right) <= r && std::fabs(y - midY) <= r) handle = 2;
  if (handle == 5 && a.left <= x && x <= a.right && a.top <= y && y <= a.bottom) handle = 4;
  previewMouse.areaHandle = handle;
}

// A step that would reach the output's edge, or bring an edge within one handle size of the
// opposite one, is dropped whole instead of being cut short. This keeps the area inside the
// extents and from turning inside out.
void moveAreaEdge(double dx, double dy) {
  PrintArea& a = printArea;
  const OutputExtents& e = outputExtents;
  const double r = areaHandleSize();
  switch (previewMouse.areaHandle) {
    case 3: {
      const double left = a.left + dx;
      if (e.x0 < left && left < a.right - r) a.left = static_cast<float>(left);
      break;
    }
    case 2: {
      const double right = a.right + dx;
      if (a.left + r < right && right < e.x1) a.right = static_cast<float>(right);
      break;
    }
    case 0: {
      const double top = a.top + dy;
      if (e.y0 < top && top < a.bottom - r) a.top = static_cast<float>(top);
      break;
    }
    case 1: {
      const double bottom = a.bottom + dy;
      if (a.top + r < bottom && bottom < e.y1) a.bottom = static_cast<float>(bottom);
      break;
    }
    case 4:
      // The two directions are tested apart, so an area blocked sideways can still slide up or
      // down. An area that fills the output has no room to move until an edge has been pulled in.
      if (e.x0 < a.left + dx && a.right + dx < e.x1) {
        a.left = static_cast<float>(a.left + dx);
        a.right = static_cast<float>(a.right + dx);
      }
      if (e.y0 < a.top + dy && a.bottom + dy < e.y1) {
        a.top = static_cast<float>(a.top + dy);
        a.bottom = static_cast<float>(a.bottom + dy);
      }
      break;
    default:
      break;
  }
}

// Restoring the backup wipes the band of the previous mouse event; AutoRedraw is off while drawing
// so that the band stays out of the kept image.
void drawSelectionBand(double x0, double y0, double x1, double y1) {
  if (!printPreview || previewMouse.buttonDown != 1) return;
  restorePreviewImage();
  printPreview->AutoRedraw = false;
  printPreview->Box(x0, y0, x1, y1, kAreaBlue);
  printPreview->AutoRedraw = true;
}

// Sheets are numbered along rows: with 3 across, sheet 5 gives column 4 % 3 = 1 and row 4 / 3 = 1.
// The lower limit of 1 prevents a division by zero here and in sheetRowOf.
std::int32_t sheetColumnOf(std::int32_t sheet) {
  return (sheet - 1) % std::max<std::int32_t>(1, sheetLayout.sheetsAcross);
}

std::int32_t sheetRowOf(std::int32_t sheet) {
  return (sheet - 1) / std::max<std::int32_t>(1, sheetLayout.sheetsAcross);
}

// With 9 sheets and a range of 2 to 4, a first sheet of 6 makes the range 6 to 6, so first never
// exceeds last when the listener is told.
void setFirstSheet(std::int32_t value) {
  value = std::clamp(value, 1, sheetRange.maximum);
  if (value > sheetRange.last) sheetRange.last = value;
  sheetRange.first = value;
  tellSheetRange();
}

void setLastSheet(std::int32_t value) {
  value = std::clamp(value, 1, sheetRange.maximum);
  if (value < sheetRange.first) sheetRange.first = value;
  sheetRange.last = value;
  tellSheetRange();
}

void previewMouseDown(double x, double y) {
  if (previewMouseMode == 3) return;
  previewMouse.pressX = previewMouse.pointerX = previewMouse.lastX = x;
  previewMouse.pressY = previewMouse.pointerY = previewMouse.lastY = y;
  // Set before the band is drawn, because drawSelectionBand does nothing while the button counts
  // as up.
  previewMouse.buttonDown = 1;
  if (previewMouseMode == 0) {
    drawSelectionBand(x, y, x, y);
  } else if (previewMouseMode == 1) {
    pickAreaHandle();
  }
}

void previewMouseMove(double x, double y) {
  if (previewMouseMode == 3) return;
  previewMouse.pointerX = x;
  previewMouse.pointerY = y;
  if (previewMouseMode == 0) {
    drawSelectionBand(previewMouse.pressX, previewMouse.pressY, x, y);
  } else if (previewMouseMode == 1 && previewMouse.buttonDown == 1 && previewMouse.areaHandle != 5) {
    // moveAreaEdge takes the distance since the previous event, not since the press, which is why
    // lastX and lastY are updated at the end of each handled move.
    moveAreaEdge(x - previewMouse.lastX, y - previewMouse.lastY);
    drawPrintArea(true);
  }
  previewMouse.lastX = x;
  previewMouse.lastY = y;
}

void previewMouseUp(double x, double y) {
  if (previewMouseMode == 3) return;
  previewMouse.pointerX = x;
  previewMouse.pointerY = y;
  if (previewMouseMode == 0 && previewMouse.buttonDown == 1) {
    selectPatternsInDrag(previewMouse.pressX, previewMouse.pressY, x, y);
    // selectPatternsInDrag has just saved the redrawn patterns, so this restore shows the new
    // selection.
    restorePreviewImage();
  } else if (previewMouseMode == 1) {
    drawPrintArea();
    // A changed area changes the sheet count, so the range is reset to all sheets; the second
    // drawing then shows the grid of the new layout before the numbers go on top.
    layoutSheets(true);
    drawPrintArea();
    numberSheets();
  }
  previewMouse.buttonDown = 0;
}

}  // namespace farnolia
