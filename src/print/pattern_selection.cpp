/*
 * Draws the pattern slots on the print preview and turns a finished drag into a change of their
 * selection. selectPatternsInDrag takes a small drag as a click on one pattern and a larger one as
 * a band; both paths keep the choice in the slot's selectFLAG and redraw through drawPatternFile.
 * The preview's backup is saved after that, because later restores copy from it.
 */
#include "print/pattern_selection.h"

#include <cmath>
#include <utility>

#include "pattern/helpers.h"
#include "print/print_preview.h"
#include "print/stitch_files.h"
#include "shell/preferences.h"

namespace farnolia {

bool showStitchesTicked = true;
std::int32_t previewLineToggle = 0;

namespace {

constexpr RgbColor kAreaOutlineGrey = 0x404040;  // RGB(64, 64, 64)
constexpr double kClickSize = 0.25;

void drawAreaOutline(Picture& picture) {
  picture.Box(printArea.left, printArea.top, printArea.right, printArea.bottom, kAreaOutlineGrey);
}

void toggleSlot(std::int32_t slot) {
  PatternExtents& record = patternSlot(slot);
  record.selectFLAG = record.selectFLAG != 0 ? 0 : 1;
  drawPatternFile(slot, 0);
}

// Works in two passes: the first marks touched slots in OverLap and selects the unselected ones,
// the second uses those marks to unselect. With slots 1 and 2 touched and just 1 selected, the
// first pass selects 2 and returns; the same band again unselects both.
void selectInBand(double x0, double y0, double x1, double y1) {
  clearOverlapMarks();
  bool newlySelected = false;
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    PatternExtents& record = patternSlot(slot);
    record.OverLap = boxesOverlap(x0, y0, x1, y1, record.minX, record.minY, record.maxX, record.maxY);
    if (record.OverLap == 1 && record.selectFLAG != 1) {
      record.selectFLAG = 1;
      drawPatternFile(slot, 0);
      newlySelected = true;
    }
  }
  if (newlySelected) return;
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    PatternExtents& record = patternSlot(slot);
    if (record.OverLap != 1) continue;
    record.selectFLAG = 0;
    drawPatternFile(slot, 0);
  }
}

}  // namespace

void selectAllPatterns(std::int32_t flag) {
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) patternSlot(slot).selectFLAG = flag;
}

void redrawPatternPreview() {
  if (!printPreview) return;
  printPreview->Cls();
  printPreview->AutoRedraw = true;
  drawAreaOutline(*printPreview);
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) drawPatternFile(slot, 0);
}

void drawPatternFile(std::int32_t slot, std::int32_t mode) {
  if (!printPreview) return;
  Picture& picture = *printPreview;
  drawAreaOutline(picture);
  const PatternExtents& record = patternSlot(slot);
  RgbColor a = printLineLight;
  RgbColor b = printLineLight;
  if (record.selectFLAG != 0) {
    a = prexLINECOLOR;
    // With stitches shown, a stays dark and b turns light, so successive lines of a selected
    // pattern differ; otherwise both are equal and the toggle has no visible effect.
    b = mode == 1 && showStitchesTicked ? printLineLight : prexLINECOLOR;
  }
  forEachStitchLine(record.StitchFileName, [&](double x1, double y1, double x2, double y2) {
    RgbColor colour = b;
    if (previewLineToggle == 1) {
      previewLineToggle = 0;
      colour = a;
    } else {
      previewLineToggle = 1;
    }
    picture.Line(x1, y1, x2, y2, colour);
  });
}

void showStitchedSelection(std::int32_t slot) {
  if (!printPreview) return;
  printPreview->Cls();
  drawPatternFile(slot, 1);
}

std::int32_t findPatternAt(double x, double y) {
  double best = 1000000;
  std::int32_t found = -1;
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    const PatternExtents& r = patternSlot(slot);
    if (!(r.minX < x && x < r.maxX && r.minY < y && y < r.maxY)) continue;
    const double d = std::hypot(x - r.cx, y - r.cy);
    // The strict comparison keeps the lower slot when two centres are equally near.
    if (d < best) {
      best = d;
      found = slot;
    }
  }
  return found;
}

std::int32_t boxesOverlap(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                          double bx2, double by2) {
  // Boxes that merely share an edge count as overlapping: a band ending at x = 3 touches a pattern
  // starting at 3.
  const bool apart = ax1 > bx2 || ax2 < bx1 || ay1 > by2 || ay2 < by1;
  return apart ? 0 : 1;
}

void selectPatternsInDrag(double x0, double y0, double x1, double y1) {
  // The size test and boxesOverlap need ordered corners; a drag up and to the left would otherwise
  // give negative sizes and pass for a click.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (x1 - x0 < kClickSize && y1 - y0 < kClickSize) {
    const std::int32_t slot = findPatternAt(x0, y0);
    if (slot > 0) toggleSlot(slot);
  } else {
    selectInBand(x0, y0, x1, y1);
  }
  clearOverlapMarks();
  savePreviewImage();
}

void clearOverlapMarks() {
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) patternSlot(slot).OverLap = 0;
}

}  // namespace farnolia
