/*
 * Draws a pattern's sections on a borrowed picture, finds the part of a section under a point and
 * lights it. Sections are built from the 1-based rows of flatLines into patternSections, whose
 * record 0 holds the extents of the whole pattern; layout, drawing and hit tests read those
 * records. A changed sequence or direction reaches the rows through a rebuild: rewrite the rows,
 * build the sections, draw. The picture's scale must be set before the pick radius, which sizes
 * the markers and hit areas. Hovering redraws the previous hit plain before lighting the new one.
 */
#include "machinewindow/machine_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "machinewindow/output_extents.h"
#include "sewing/placement.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "patterneditor/tools/sequence_numbers.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

SectionHit viewHover;
std::int32_t machineViewMode = 0;

namespace {

// Borrowed, not owned: whoever sets it must keep the picture alive or set null again. The public
// drawing functions return at once on null; the helpers in this namespace rely on that check.
Picture* viewPicture = nullptr;

// While all sections are drawn: the size of one digit of a label, measured once when the
// font's digits share one width (measuring every label is most of the drawing time).
struct LabelDigitSize {
  bool known = false;
  double width = 0, height = 0;
};
LabelDigitSize labelDigitSize;

// The label disc uses the full radius, a break marker half of it (82.5 twips) and the hit distance
// to a stitched line a third (55 twips).
constexpr double kPickRadiusTwips = 165;
const RgbColor kRed = rgb(255, 0, 0);
const RgbColor kGreen = rgb(0, 255, 0);
const RgbColor kYellow = rgb(255, 255, 0);

// Section numbers start at 1. Record 0 is the whole pattern and must not be drawn as a section.
bool validSection(std::int32_t section) { return section >= 1 && section <= sectionCount; }

// The section's rows drawn as one polyline in stitching order (the same pixels as row by row,
// each point mapped once); false, with nothing drawn, when a row does not start exactly where
// the one before it ends, as rows changed since the sections were built may not.
bool drawSectionAsPolyline(const PatternExtents& s, RgbColor colour) {
  if (s.firstRow() > s.lastRow()) return false;
  static std::vector<UserPoint> points;  // kept: no allocation per section
  points.clear();
  const FlatLine& first = flatLines(s.firstRow());
  points.push_back({first.x1, first.y1});
  for (std::int32_t row = s.firstRow(); row <= s.lastRow(); ++row) {
    const FlatLine& l = flatLines(row);
    // The comparison is exact on purpose: any gap would be bridged by the polyline with a line
    // that no row contains. Nothing has been drawn yet, so the caller can still draw row by row.
    if (l.x1 != points.back().x || l.y1 != points.back().y) return false;
    points.push_back({l.x2, l.y2});
  }
  // Turned round so that the line is drawn from the stitching start, as the row-by-row fallback
  // does.
  if (s.Reverse) std::reverse(points.begin(), points.end());
  viewPicture->Polyline(points, colour);
  return true;
}

// Leaves FillStyle at 1 whatever it was before, and FillColor at the disc's colour.
void filledDisc(Picture& picture, double x, double y, double radius, RgbColor colour) {
  picture.FillStyle = 0;
  picture.FillColor = colour;
  picture.Circle(x, y, radius, colour);
  picture.FillStyle = 1;
}

double distance(double x1, double y1, double x2, double y2) {
  return std::hypot(x2 - x1, y2 - y1);
}

// True when every section is stitched forwards in row order: the rows are already in stitch
// order and a rewrite would change nothing.
bool inRowOrder() {
  for (std::int32_t k = 1; k <= sectionCount; ++k) {
    const PatternExtents& s = patternSections(k);
    if (s.Reverse || s.SequenceNum != k) return false;
  }
  return true;
}

}  // namespace

void setMachineViewPicture(Picture* picture) { viewPicture = picture; }
Picture* machineViewPicture() { return viewPicture; }

bool machinePatternLoaded() {
  // The count is tested first because with no sections the index would be 0, the record of the
  // whole pattern.
  return sectionCount >= 1 && patternSections(sectionCount).lastRow() > 0;
}

MachineViewLayout layoutMachineView(const MachineViewMetrics& m) {
  PatternExtents& whole = patternSections(0);
  MachineViewLayout out;
  const double frameHeight = m.frameHeight + 150;
  const double availableWidth = m.screenWidth - m.controlsWidth - m.frameWidth;
  const double availableHeight = m.screenHeight - frameHeight - 700;
  // Half a unit is added on each side, so a pattern with no width or height still gets an area of
  // one unit: x from 3 to 3 gives left 2.5 and w 1.
  const double left = whole.minX - 0.5;
  const double top = whole.minY - 0.5;
  double w = (whole.maxX + 0.5) - left;
  double h = (whole.maxY + 0.5) - top;
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  // The full height is tried first, and the width limits it if the result is too wide. With w 10,
  // h 5 and 9000 by 6000 available, the width would be 12000, so the picture becomes 9000 by 4500.
  out.pictureHeight = availableHeight;
  out.pictureWidth = availableHeight * w / h;
  if (out.pictureWidth > availableWidth) {
    out.pictureWidth = availableWidth;
    out.pictureHeight = availableWidth * h / w;
  }
  out.controlsLeft = out.pictureWidth + m.frameWidth / 2;
  out.windowWidth = m.frameWidth + m.controlsWidth + out.pictureWidth;
  out.windowHeight = frameHeight + std::max(out.pictureHeight, m.controlsHeight);
  out.windowTop = 50;
  out.windowLeft = std::floor((m.screenWidth - out.windowWidth) / 2);
  out.pictureLeft = 40;
  out.pictureTop = 40;
  // The margin is 5% of the shorter side, half of it before the pattern and half after. For 10 by
  // 5 it is 0.25, so the scale spans 10.25 by 5.25 and starts 0.125 before left and top.
  const double margin = 0.05 * (h < w ? h : w);
  out.scaleWidth = w + margin;
  out.scaleHeight = h + margin;
  out.scaleLeft = left - margin / 2;
  out.scaleTop = top - margin / 2;
  return out;
}

void applyMachineViewScale(const MachineViewLayout& layout) {
  if (!viewPicture) return;
  viewPicture->ScaleLeft = layout.scaleLeft;
  viewPicture->ScaleTop = layout.scaleTop;
  viewPicture->ScaleWidth = layout.scaleWidth;
  viewPicture->ScaleHeight = layout.scaleHeight;
  // Comes after the four scale values because the pick radius in view units follows from them.
  setFlattenDisplay(*viewPicture, 0, kPickRadiusTwips);
}

namespace {

// The traced path's extents as its output area: the reference point is the centre of the
// extents, measured from their corner of smallest x and y.
void takeOutputAreaFromTracedPath() {
  if (!machinePatternLoaded()) return;
  const PatternExtents& whole = patternSections(0);
  // The centre is relative to the area's own corner, not a pattern coordinate: x from 2 to 10
  // gives a width of 8 and a reference x of 4, not 6.
  outputAreaWidth = whole.maxX - whole.minX;
  outputAreaHeight = whole.maxY - whole.minY;
  outputCentreX = outputAreaWidth / 2;
  outputCentreY = outputAreaHeight / 2;
}

}  // namespace

void showMachinePattern(const MachineViewLayout& layout) {
  // Set before the sections are built, since the build places the labels by this fraction.
  markerFraction = 0.2f;
  buildFlatSections();
  applyMachineViewScale(layout);
  // Freshly built sections are in row order, so the rebuild (rebuildSectionView) would find
  // nothing to rewrite and build the same sections again: they are drawn as they are.
  drawAllSections();
  // Must come before the copy below, or the placement would get the output area left from earlier.
  if (machineViewMode == 2) takeOutputAreaFromTracedPath();
  // The Block Corner placement takes the corner of this output area.
  machineOutputExtents = {outputCentreX, outputCentreY, outputAreaWidth, outputAreaHeight};
}

void redrawMachineView() {
  if (!viewPicture) return;
  setFlattenDisplay(*viewPicture, 0, kPickRadiusTwips);
  drawAllSections();
}

// Afterwards the row ranges in patternSections no longer describe the table, so buildFlatSections
// has to follow before anything is drawn or hit-tested, as rebuildSectionView does.
void reorderMailSegments() {
  rebuildSequenceOrder();
  // The rows are gathered in a copy because the source table is also the target. With rows 1-3 in
  // section 1, reversed and stitched second, and rows 4-5 in section 2, the new order is 4, 5, 3,
  // 2, 1, the last three with their ends swapped.
  std::vector<FlatLine> scratch;
  scratch.reserve(static_cast<std::size_t>(std::max(flatLineCount, 0)));
  for (std::int32_t p = 1; p <= sectionCount; ++p) {
    const PatternExtents& s = patternSections(sectionOrder.at(static_cast<std::size_t>(p)));
    if (!s.Reverse) {
      for (std::int32_t row = s.firstRow(); row <= s.lastRow(); ++row) scratch.push_back(flatLines(row));
    } else {
      for (std::int32_t row = s.lastRow(); row >= s.firstRow(); --row) {
        FlatLine line = flatLines(row);
        std::swap(line.x1, line.x2);
        std::swap(line.y1, line.y2);
        scratch.push_back(line);
      }
    }
  }
  // Keeps the copy back within the table if the section ranges add up to more rows than it has.
  const std::int32_t rows = std::min<std::int32_t>(flatLineCount, static_cast<std::int32_t>(scratch.size()));
  for (std::int32_t row = 1; row <= rows; ++row) flatLines(row) = scratch[static_cast<std::size_t>(row - 1)];
}

void rebuildSectionView() {
  if (!machinePatternLoaded()) return;
  // The rewrite has to precede the build: freshly built sections are numbered in row order and run
  // forwards, so building first would lose the chosen sequence and directions.
  if (!inRowOrder()) reorderMailSegments();
  buildFlatSections();
  drawAllSections();
}

void moveMachineSectionNumbers(std::int32_t value) {
  static const float fractions[] = {0.2f, 0.35f, 0.5f, 0.65f, 0.8f};
  // The value is 1-based, so 3 picks 0.5. A value out of range keeps the present fraction, but the
  // view is still rebuilt.
  if (value >= 1 && value <= 5) markerFraction = fractions[value - 1];
  rebuildSectionView();
}

void sectionStitchEnds(std::int32_t section, double& startX, double& startY, double& endX,
                       double& endY) {
  const PatternExtents& s = patternSections(section);
  startX = s.xFirst;
  startY = s.yFirst;
  endX = s.xLast;
  endY = s.yLast;
  if (s.Reverse) {
    std::swap(startX, endX);
    std::swap(startY, endY);
  }
}

// The next section is the one numbered section + 1, so the argument must be below sectionCount;
// the callers here check that. An end at (4, 0) and a next start at (6, 2) give the midpoint (5,
// 1).
void getBreakPoints(std::int32_t section, double& midX, double& midY, double& nextStartX,
                    double& nextStartY, double& endX, double& endY) {
  double startX = 0, startY = 0, nextEndX = 0, nextEndY = 0;
  sectionStitchEnds(section, startX, startY, endX, endY);
  sectionStitchEnds(section + 1, nextStartX, nextStartY, nextEndX, nextEndY);
  midX = (nextStartX + endX) / 2;
  midY = (nextStartY + endY) / 2;
}

void drawAllSections() {
  if (!viewPicture) return;
  viewPicture->Cls();
  // Separate passes put the labels over the lines of all sections and the break markers over both.
  for (std::int32_t k = 1; k <= sectionCount; ++k) drawViewSection(k, false);
  const double digitWidth = viewPicture->TextWidth("0");
  // Only a font whose digits share one width lets a label's width follow its digit count.
  const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); };
  // The ten-digit text checks the remaining digits and their spacing together: a digit width of
  // 100 must give 1000.
  labelDigitSize = {same(viewPicture->TextWidth("1"), digitWidth) &&
                        same(viewPicture->TextWidth("1234567890"), 10 * digitWidth),
                    digitWidth, viewPicture->TextHeight("0")};
  for (std::int32_t k = 1; k <= sectionCount; ++k) drawViewLabel(k, false);
  // The size holds for this pass only; a label drawn alone later measures its own text.
  labelDigitSize.known = false;
  for (std::int32_t k = 1; k < sectionCount; ++k) drawViewBreak(k, false);
}

void drawViewSection(std::int32_t section, bool highlight) {
  if (!viewPicture || !validSection(section)) return;
  const PatternExtents& s = patternSections(section);
  const RgbColor colour = highlight ? kRed : kBlack;
  if (!drawSectionAsPolyline(s, colour)) {
    if (!s.Reverse) {
      for (std::int32_t row = s.firstRow(); row <= s.lastRow(); ++row) {
        const FlatLine& l = flatLines(row);
        viewPicture->Line(l.x1, l.y1, l.x2, l.y2, colour);
      }
    } else {
      for (std::int32_t row = s.lastRow(); row >= s.firstRow(); --row) {
        const FlatLine& l = flatLines(row);
        viewPicture->Line(l.x2, l.y2, l.x1, l.y1, colour);
      }
    }
  }
  // Drawn after the lines, which would otherwise run over the discs.
  drawViewSectionEnds(section);
}

void drawViewSectionEnds(std::int32_t section) {
  if (!viewPicture || !validSection(section)) return;
  double startX = 0, startY = 0, endX = 0, endY = 0;
  sectionStitchEnds(section, startX, startY, endX, endY);
  // The larger red disc goes first, so where a closed section starts and ends at one point the
  // green disc leaves a red rim showing.
  filledDisc(*viewPicture, endX, endY, pickRadius / 2.5, kRed);
  filledDisc(*viewPicture, startX, startY, pickRadius / 3, kGreen);
}

void drawViewLabel(std::int32_t section, bool highlight) {
  if (!viewPicture || !validSection(section)) return;
  const PatternExtents& s = patternSections(section);
  // Redrawing the disc at the same radius also covers a red ring left by a highlight.
  filledDisc(*viewPicture, s.cx, s.cy, pickRadius, kYellow);
  if (highlight) viewPicture->Circle(s.cx, s.cy, pickRadius, kRed);
  const RgbColor savedText = viewPicture->ForeColor;
  const std::string number = formatInteger(s.SequenceNum);
  viewPicture->ForeColor = kRed;
  const bool measured = labelDigitSize.known;
  const double width = measured ? labelDigitSize.width * static_cast<double>(number.size())
                                : viewPicture->TextWidth(number);
  const double height = measured ? labelDigitSize.height : viewPicture->TextHeight(number);
  // Print starts at the text's top left corner, so half the size is taken off to centre it: a
  // width of 0.2 starts 0.1 left of cx.
  viewPicture->CurrentX = s.cx - width / 2;
  viewPicture->CurrentY = s.cy - height / 2;
  viewPicture->Print(number);
  viewPicture->ForeColor = savedText;
  viewPicture->FillColor = kWhite;
}

void drawViewBreak(std::int32_t section, bool highlight) {
  if (!viewPicture || section < 1 || section >= sectionCount) return;
  double midX = 0, midY = 0, nextX = 0, nextY = 0, endX = 0, endY = 0;
  getBreakPoints(section, midX, midY, nextX, nextY, endX, endY);
  const RgbColor trim = ltvoTRIMLINECOLOR;
  viewPicture->Line(nextX, nextY, endX, endY, trim);
  filledDisc(*viewPicture, midX, midY, pickRadius / 2, trim);
  if (highlight) viewPicture->Circle(midX, midY, pickRadius / 2, kRed);
}

std::int32_t hitViewBreak(std::int32_t section, double x, double y) {
  if (section < 1 || section >= sectionCount) return kHitNothing;
  double midX = 0, midY = 0, nextX = 0, nextY = 0, endX = 0, endY = 0;
  getBreakPoints(section, midX, midY, nextX, nextY, endX, endY);
  // The same radius as the drawn marker, so the whole disc responds.
  return distance(x, y, midX, midY) <= pickRadius / 2 ? kHitBreak : kHitNothing;
}

std::int32_t hitViewLabel(std::int32_t section, double x, double y) {
  const PatternExtents& s = patternSections(section);
  return distance(x, y, s.cx, s.cy) < pickRadius ? kHitLabel : kHitNothing;
}

std::int32_t hitViewSection(std::int32_t section, double x, double y) {
  const PatternExtents& s = patternSections(section);
  // The extents reject most sections cheaply, before their rows are walked.
  if (x < s.minX || x > s.maxX || y < s.minY || y > s.maxY) return kHitNothing;
  for (std::int32_t row = s.firstRow(); row <= s.lastRow(); ++row) {
    const FlatLine& l = flatLines(row);
    if (distanceFromLine(x, y, l.x1, l.y1, l.x2, l.y2, pickRadius / 3) >= 0) return kHitPath;
  }
  return kHitNothing;
}

SectionHit findSectionAtPoint(double x, double y) {
  SectionHit hit;
  for (std::int32_t p = 1; p <= sectionCount; ++p) {
    const std::int32_t s = sectionOrder.at(static_cast<std::size_t>(p));
    hit.section = s;
    // Within a section the break wins over the label and the label over the path, but an earlier
    // section in stitch order wins over a later one, even with its path against the other's label.
    hit.code = hitViewBreak(s, x, y);
    if (hit.code == kHitNothing) hit.code = hitViewLabel(s, x, y);
    if (hit.code == kHitNothing) hit.code = hitViewSection(s, x, y);
    if (hit.code != kHitNothing) return hit;
  }
  return hit;
}

namespace {

// Draws what the hit points at, lit or plain: a break or a label alone, or a section with its
// label and break plain.
void drawViewHit(const SectionHit& hit, bool lit) {
  // Skips the initial (0, 0) and also a miss, which carries a section number but code 0.
  if (hit.section <= 0 || hit.code <= 0) return;
  if (hit.code == kHitBreak) {
    drawViewBreak(hit.section, lit);
  } else if (hit.code == kHitLabel) {
    drawViewLabel(hit.section, lit);
  } else {
    drawViewSection(hit.section, lit);
    // The section's lines may have run over its own label and break marker, so both are put back
    // on top.
    drawViewLabel(hit.section, false);
    drawViewBreak(hit.section, false);
  }
}

}  // namespace

void clearViewHighlight(const SectionHit& hit) {
  // An unchanged hit needs no plain redraw. Successive misses compare equal too, as each carries
  // the last section tried.
  if (hit == viewHover) return;
  drawViewHit(viewHover, false);
  viewHover = hit;
}

void showViewHighlight(const SectionHit& hit) { drawViewHit(hit, true); }

void hoverSection(double x, double y) {
  const SectionHit hit = findSectionAtPoint(x, y);
  // Clearing comes first, since the plain redraw of the old item could cover part of a new
  // highlight that overlaps it.
  clearViewHighlight(hit);
  showViewHighlight(hit);
}

}  // namespace farnolia
