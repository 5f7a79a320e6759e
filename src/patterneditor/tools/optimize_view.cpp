#include "patterneditor/tools/optimize_view.h"

#include <cmath>
#include <string>

#include "common/number_text.h"
#include "documents/undo_snapshots.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "patterneditor/tools/section_order.h"
#include "patterneditor/tools/trim_joins.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

std::int32_t highlightedMarkerSection = 0;
std::function<void()> drawOptimizeView;

namespace {

const RgbColor kHighlightRed = rgb(255, 0, 0);
const RgbColor kMarkerYellow = rgb(255, 255, 0);
const RgbColor kStartGreen = rgb(0, 255, 0);

// How far from a row's line a point may lie and still pick it, in pattern units.
constexpr double kLineTolerance = 5;

struct ViewPoint {
  double x = 0;
  double y = 0;
};

ViewPoint firstPointOf(const PatternExtents& section) { return {section.xFirst, section.yFirst}; }
ViewPoint lastPointOf(const PatternExtents& section) { return {section.xLast, section.yLast}; }

ViewPoint stitchStartOf(std::int32_t i) {
  const PatternExtents& section = patternSections(i);
  return section.Reverse ? lastPointOf(section) : firstPointOf(section);
}
ViewPoint stitchEndOf(std::int32_t i) {
  const PatternExtents& section = patternSections(i);
  return section.Reverse ? firstPointOf(section) : lastPointOf(section);
}
ViewPoint middleOf(ViewPoint a, ViewPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// A filled disc; the picture is left without fill.
void drawDisc(DrawSurface& view, ViewPoint centre, double radius, RgbColor colour) {
  view.FillStyle = 0;
  view.FillColor = colour;
  view.Circle(centre.x, centre.y, radius, colour);
  view.FillStyle = 1;
}

void clearToBackColour(DrawSurface& view) {
  const auto* picture = dynamic_cast<const Picture*>(&view);
  const RgbColor back = picture != nullptr ? picture->BackColor : kWhite;
  view.FilledBox(view.ScaleLeft, view.ScaleTop, view.ScaleLeft + view.ScaleWidth,
                 view.ScaleTop + view.ScaleHeight, back);
  view.CurrentX = 0;
  view.CurrentY = 0;
}

bool insideGrownBox(const PatternExtents& section, double x, double y) {
  return section.minX - kLineTolerance <= x && x <= section.maxX + kLineTolerance &&
         section.minY - kLineTolerance <= y && y <= section.maxY + kLineTolerance;
}

// The point's distance from the row's line, d1 x sin of the turn between the row and the way to
// the point, worked out from the cross product so that whole-unit points at exactly the
// tolerance are not pushed beyond it by rounded angles.
double distanceFromRowLine(const FlatLine& row, double x, double y) {
  const double dx = row.x2 - row.x1;
  const double dy = row.y2 - row.y1;
  const double length = std::hypot(dx, dy);
  if (length == 0) return getDistance(x, y, row.x1, row.y1);
  return std::fabs(dx * (y - row.y1) - dy * (x - row.x1)) / length;
}

// The junction before stitch position p (2..sectionCount): the middle of its trim line.
ViewPoint junctionBefore(std::int32_t p) {
  return middleOf(stitchEndOf(sectionOrder[p - 1]), stitchStartOf(sectionOrder[p]));
}

}  // namespace

void paintOptimizeView() {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  clearToBackColour(*view);
  for (std::int32_t i = 1; i <= sectionCount; ++i) drawSectionLines(i);
  drawOptimizeNumbers(sectionCount);
  drawSectionEnds();
  drawTrimLineMarks();
}

void drawSectionLines(std::int32_t i) {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  const PatternExtents& section = patternSections(i);
  const bool highlighted = section.hiLiteFlag == 1;
  for (std::int32_t r = section.firstRow(); r <= section.lastRow(); ++r) {
    const FlatLine& row = flatLines(r);
    view->DrawWidth = 2;
    if (highlighted) {
      view->Line(row.x1, row.y1, row.x2, row.y2, kHighlightRed);
    } else {
      view->Line(row.x1, row.y1, row.x2, row.y2, kWhite);
      view->DrawWidth = 1;
      view->Line(row.x1, row.y1, row.x2, row.y2, kBlack);
    }
  }
  view->DrawWidth = 1;
}

void drawOptimizeNumbers(std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) {
    if (patternSections(i).selectFLAG == 1) drawSectionNumberLabel(i);
  }
}

void drawSectionNumberLabel(std::int32_t i) {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  const PatternExtents& section = patternSections(i);
  drawDisc(*view, {section.cx, section.cy}, pickRadius, kMarkerYellow);
  const std::string number = formatInteger(section.SequenceNum);
  const RgbColor textColour = view->ForeColor;
  view->CurrentX = section.cx - view->TextWidth(number) / 2;
  view->CurrentY = section.cy - view->TextHeight(number) / 2;
  view->ForeColor = markerRed;
  view->Print(number);
  view->ForeColor = textColour;
}

void drawSectionEnds() {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  for (std::int32_t i = 1; i <= sectionCount; ++i) {
    drawDisc(*view, stitchEndOf(i), 0.4 * pickRadius, kHighlightRed);
    drawDisc(*view, stitchStartOf(i), 0.25 * pickRadius, kStartGreen);
  }
}

void drawTrimLineMarks() {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  for (std::int32_t i = 2; i <= sectionCount; ++i) {
    const ViewPoint from = stitchEndOf(i - 1);
    const ViewPoint to = stitchStartOf(i);
    view->Line(from.x, from.y, to.x, to.y, ltvoTRIMLINECOLOR);
    drawDisc(*view, middleOf(from, to), pickRadius / 2, ltvoTRIMLINECOLOR);
  }
}

void highlightSectionNumber(std::int32_t i) {
  if (i == highlightedMarkerSection) return;
  DrawSurface* view = flattenPicture;
  if (view != nullptr) {
    if (i != 0) {
      const PatternExtents& section = patternSections(i);
      view->Circle(section.cx, section.cy, pickRadius, kHighlightRed);
    }
    const std::int32_t previous = highlightedMarkerSection;
    if (previous > 0 && previous <= sectionCount) {
      const PatternExtents& section = patternSections(previous);
      view->Circle(section.cx, section.cy, pickRadius, kMarkerYellow);
    }
  }
  highlightedMarkerSection = i;
}

void highlightOptimizeSection(std::int32_t i) {
  for (std::int32_t j = 1; j <= sectionCount; ++j) {
    PatternExtents& section = patternSections(j);
    const bool turnOn = i != 0 && j == i && section.hiLiteFlag == 0;
    const bool turnOff = section.hiLiteFlag == 1 && j != i;
    if (!turnOn && !turnOff) continue;
    section.hiLiteFlag = turnOn ? 1 : 0;
    drawSectionLines(j);
    drawSectionNumberLabel(j);
  }
}

void highlightOptimizeItem(double x, double y) {
  hitJunction(x, y, false);
  const std::int32_t number = hitSectionNumber(x, y);
  if (number != 0) {
    highlightSectionNumber(number);
    highlightOptimizeSection(0);
  } else {
    highlightSectionNumber(0);
    highlightOptimizeSection(hitSectionLine(x, y));
  }
}

std::int32_t hitSectionNumber(double x, double y) {
  for (std::int32_t i = 1; i <= sectionCount; ++i) {
    const PatternExtents& section = patternSections(i);
    if (getDistance(x, y, section.cx, section.cy) < pickRadius) return i;
  }
  return 0;
}

std::int32_t hitSectionLine(double x, double y) {
  for (std::int32_t i = 1; i <= sectionCount; ++i) {
    // The box is grown by the line tolerance: a straight horizontal or vertical section has a
    // box of no height or width and could otherwise only be hit exactly on its line.
    if (insideGrownBox(patternSections(i), x, y) && distanceToSection(i, x, y) != 0) return i;
  }
  return 0;
}

std::int32_t distanceToSection(std::int32_t i, double x, double y) {
  const PatternExtents& section = patternSections(i);
  for (std::int32_t r = section.firstRow(); r <= section.lastRow(); ++r) {
    const FlatLine& row = flatLines(r);
    const double length = row.length;
    const double d1 = getDistance(x, y, row.x1, row.y1);
    const double d2 = getDistance(x, y, row.x2, row.y2);
    if (!(d1 < length && d2 < length)) continue;
    if (distanceFromRowLine(row, x, y) <= kLineTolerance) return r;
  }
  return 0;
}

bool hitJunction(double x, double y, bool join) {
  DrawSurface* view = flattenPicture;
  bool hit = false;
  for (std::int32_t p = 2; p <= sectionCount; ++p) {
    const ViewPoint middle = junctionBefore(p);
    const bool under = getDistance(x, y, middle.x, middle.y) <= pickRadius / 2;
    if (view != nullptr) {
      view->Circle(middle.x, middle.y, pickRadius / 2, under ? kHighlightRed : ltvoTRIMLINECOLOR);
    }
    if (!under) continue;
    hit = true;
    if (join) {
      // One join per click: the rest of the loop would read the sections of the old pattern.
      joinSectionBreak(sectionOrder[p], sectionOrder[p - 1]);
      reorderSegmentsBySequence();
      reflattenPattern();
      writePatternUndo();
      return true;
    }
  }
  return hit;
}

std::int32_t hitTestOptimize(double x, double y, std::int32_t& section) {
  if (hitJunction(x, y, true)) return ohJunction;
  section = hitSectionNumber(x, y);
  if (section != 0) return ohNumberMarker;
  section = hitSectionLine(x, y);
  if (section != 0) return ohSectionLine;
  return ohNothing;
}

}  // namespace farnolia
