#include "patterneditor/tools/optimize_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// Junction outlines: the positions drawn red by the last call of hitJunction, and the areas
// drawn over since then (section lines, number markers, their outlines), where an outline in
// the trim-line colour must be drawn again. A full repaint leaves every outline plain.
struct DirtyBox {
  double minX, minY, maxX, maxY;
};
std::vector<std::int32_t> redJunctions;
std::vector<DirtyBox> drawnOverJunctions;

void markDrawnOver(double minX, double minY, double maxX, double maxY) {
  drawnOverJunctions.push_back({minX, minY, maxX, maxY});
}

bool outlineDrawnOver(ViewPoint middle) {
  const double reach = pickRadius / 2;
  for (const DirtyBox& box : drawnOverJunctions) {
    if (middle.x + reach >= box.minX && middle.x - reach <= box.maxX &&
        middle.y + reach >= box.minY && middle.y - reach <= box.maxY) {
      return true;
    }
  }
  return false;
}

// The rows of section i: red and 2 wide when highlighted, else black over a white line of
// width 2 that erases an earlier highlight (not needed on a freshly cleared picture).
void drawSectionRows(std::int32_t i, bool eraseFirst) {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  const PatternExtents& section = patternSections(i);
  const bool highlighted = section.hiLiteFlag == 1;
  for (std::int32_t r = section.firstRow(); r <= section.lastRow(); ++r) {
    const FlatLine& row = flatLines(r);
    view->DrawWidth = 2;
    if (highlighted) {
      view->Line(row.x1, row.y1, row.x2, row.y2, kHighlightRed);
      continue;
    }
    if (eraseFirst) view->Line(row.x1, row.y1, row.x2, row.y2, kWhite);
    view->DrawWidth = 1;
    view->Line(row.x1, row.y1, row.x2, row.y2, kBlack);
  }
  view->DrawWidth = 1;
  markDrawnOver(section.minX, section.minY, section.maxX, section.maxY);
}

// The size of number texts on the view, measured once per drawing of many markers: the
// height of a line and the width of each digit and of the minus sign.
class NumberMeasure {
 public:
  explicit NumberMeasure(const DrawSurface& view) : height_(view.TextHeight("0")) {
    for (int d = 0; d < 10; ++d) widths_[d] = view.TextWidth(std::string(1, static_cast<char>('0' + d)));
    widths_[10] = view.TextWidth("-");
  }
  double height() const { return height_; }
  double width(const std::string& text) const {
    double sum = 0;
    for (const char c : text) sum += c == '-' ? widths_[10] : widths_[c - '0'];
    return sum;
  }

 private:
  double height_;
  double widths_[11] = {};
};

// A filled yellow disc of radius R with the section's number centred on it in the number
// colour; the text colour is restored.
void drawNumberLabel(DrawSurface& view, std::int32_t i, const NumberMeasure& measure) {
  const PatternExtents& section = patternSections(i);
  drawDisc(view, {section.cx, section.cy}, pickRadius, kMarkerYellow);
  const std::string number = formatInteger(section.SequenceNum);
  const RgbColor textColour = view.ForeColor;
  view.CurrentX = section.cx - measure.width(number) / 2;
  view.CurrentY = section.cy - measure.height() / 2;
  view.ForeColor = markerRed;
  view.Print(number);
  view.ForeColor = textColour;
  markDrawnOver(section.cx - pickRadius, section.cy - pickRadius, section.cx + pickRadius,
                section.cy + pickRadius);
}

void drawMarkerOutline(DrawSurface& view, const PatternExtents& section, RgbColor colour) {
  view.Circle(section.cx, section.cy, pickRadius, colour);
  markDrawnOver(section.cx - pickRadius, section.cy - pickRadius, section.cx + pickRadius,
                section.cy + pickRadius);
}

// Every junction outline as it must now be seen: those in `under` red, the others in the
// trim-line colour. Outlines that are already right and were not drawn over are left alone,
// so that a pointer move over a large pattern draws only what changed.
void outlineJunctions(const std::vector<std::int32_t>& under) {
  DrawSurface* view = flattenPicture;
  if (view != nullptr) {
    const double radius = pickRadius / 2;
    auto isUnder = [&](std::int32_t p) {
      return std::find(under.begin(), under.end(), p) != under.end();
    };
    for (const std::int32_t p : redJunctions) {
      if (p <= sectionCount && !isUnder(p)) {
        const ViewPoint middle = junctionBefore(p);
        view->Circle(middle.x, middle.y, radius, ltvoTRIMLINECOLOR);
      }
    }
    if (!drawnOverJunctions.empty()) {
      for (std::int32_t p = 2; p <= sectionCount; ++p) {
        const ViewPoint middle = junctionBefore(p);
        if (!isUnder(p) && outlineDrawnOver(middle)) {
          view->Circle(middle.x, middle.y, radius, ltvoTRIMLINECOLOR);
        }
      }
    }
    for (const std::int32_t p : under) {
      const ViewPoint middle = junctionBefore(p);
      view->Circle(middle.x, middle.y, radius, kHighlightRed);
    }
  }
  redJunctions = under;
  drawnOverJunctions.clear();
}

}  // namespace

void paintOptimizeView() {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  clearToBackColour(*view);
  for (std::int32_t i = 1; i <= sectionCount; ++i) drawSectionRows(i, false);
  drawOptimizeNumbers(sectionCount);
  drawSectionEnds();
  drawTrimLineMarks();
  // The trim-line discs lie on top of everything, their edges in the trim-line colour.
  redJunctions.clear();
  drawnOverJunctions.clear();
}

void drawSectionLines(std::int32_t i) { drawSectionRows(i, true); }

void drawOptimizeNumbers(std::int32_t n) {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  const NumberMeasure measure(*view);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (patternSections(i).selectFLAG == 1) drawNumberLabel(*view, i, measure);
  }
}

void drawSectionNumberLabel(std::int32_t i) {
  DrawSurface* view = flattenPicture;
  if (view == nullptr) return;
  drawNumberLabel(*view, i, NumberMeasure(*view));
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
    if (i != 0) drawMarkerOutline(*view, patternSections(i), kHighlightRed);
    const std::int32_t previous = highlightedMarkerSection;
    if (previous > 0 && previous <= sectionCount) {
      drawMarkerOutline(*view, patternSections(previous), kMarkerYellow);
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
  std::vector<std::int32_t> under;
  for (std::int32_t p = 2; p <= sectionCount; ++p) {
    const ViewPoint middle = junctionBefore(p);
    if (getDistance(x, y, middle.x, middle.y) <= pickRadius / 2) under.push_back(p);
  }
  outlineJunctions(under);
  if (under.empty() || !join) return !under.empty();
  // One join per click: the rest of the junctions belong to the sections of the old pattern.
  const std::int32_t p = under.front();
  joinSectionBreak(sectionOrder[p], sectionOrder[p - 1]);
  reorderSegmentsBySequence();
  reflattenPattern();
  writePatternUndo();
  return true;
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
