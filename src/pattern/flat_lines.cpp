/*
 * Flattens pattern segments into straight rows and holds the table's shared state. flattenPattern
 * empties the table and passes segments one by one to flattenSegment; curves are first turned into
 * points in curvePoints, then joined into rows through addFlatLine, which enforces the row limit.
 * Since curves share that one point list, a curve's rows must be stored before the next curve is
 * worked out. Alongside the rows, flattenPattern records connected runs and the segment behind
 * each row.
 */
#include "pattern/flat_lines.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/rounding.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/optimize_view.h"
#include "platform/picture.h"

namespace farnolia {

FlatLineTable flatLines;
std::int32_t flatLineCount = 0;
bool flatLinesDropped = false;
std::vector<std::int32_t> flatLineSegments;
DrawSurface* flattenPicture = nullptr;
double pickRadius = 0;

namespace {

constexpr int kFlattenSteps = 50;

// The flattener's output list; one for the whole module, so nothing is allocated per curve.
PointList curvePoints;

// Joins neighbouring points, so 51 points make 50 rows and a count below 2 adds nothing.
void addPointRows(std::int16_t pointCount, std::int32_t colour) {
  for (int i = 1; i < pointCount; ++i) {
    addFlatLine(curvePoints[i - 1].x, curvePoints[i - 1].y, curvePoints[i].x, curvePoints[i].y,
                colour);
  }
}

// Must name the same line types as flattenSegment handles; otherwise a full table would report
// drops wrongly.
bool givesRows(std::int32_t linetype) {
  return linetype == ltLine || linetype == ltSpline || linetype == ltArc ||
         linetype == ltParabola;
}

// Exact comparison without tolerance: even a tiny gap between end and start vertex begins a new
// run.
bool startsNewRun(const Segment& previous, const Segment& current) {
  return current.Vx1 != previous.Vx2 || current.Vy1 != previous.Vy2;
}

// Answers 0 for modes without a fixed unit, which setFlattenDisplay takes as the sign to use the
// surface's own scale.
double twipsPerUnit(int scaleMode, const DrawSurface& surface) {
  switch (scaleMode) {
    case 1: return 1;
    case 2: return 20;
    case 3: return surface.twipsPerPixel();
    case 4: return 120;
    case 5: return kTwipsPerInch;
    case 6: return kTwipsPerInch / 25.4;
    case 7: return kTwipsPerInch / 2.54;
    default: return 0;
  }
}

}  // namespace

std::int32_t FlatLineTable::checked(std::int32_t row) {
  if (row < 0 || row > kFlatLineRows) {
    throw std::out_of_range("flat line row " + std::to_string(row) + " is outside 1.." +
                            std::to_string(kFlatLineRows));
  }
  return row;
}

void clearFlatLines() {
  flatLineCount = 0;
  flatLinesDropped = false;
}

void addFlatLine(double x1, double y1, double x2, double y2, std::int32_t colour) {
  if (flatLineCount >= kMaxFlatLineCount) {
    flatLinesDropped = true;
    return;
  }
  // Raised before the row is fetched, as rows count from 1. The row's length is not touched here,
  // so a reused row carries its old one until buildFlatSections runs.
  ++flatLineCount;
  FlatLine& row = flatLines(flatLineCount);
  row.x1 = x1;
  row.y1 = y1;
  row.x2 = x2;
  row.y2 = y2;
  row.colour = colour;
}

bool reportDroppedFlatLines() {
  if (!flatLinesDropped) return false;
  askUser("Too Many Lines",
          "The pattern has more lines than can be handled; the lines past 499999 were left out.",
          "OK", "", "");
  return true;
}

void flattenLine(const Segment& segment) {
  addFlatLine(segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2, segment.getColor(0));
}

void flattenSpline(const Segment& segment) {
  const std::int16_t n =
      theArcFlattener.getSplinePoints(curvePoints, fmPoints, segment, kFlattenSteps);
  addPointRows(n, segment.getColor(0));
}

void flattenArc(const Segment& segment) {
  const std::int16_t n = theArcFlattener.getArc(curvePoints, fmPoints, segment, kFlattenSteps);
  addPointRows(n, segment.getColor(0));
}

void flattenSegment(const Segment& segment) {
  switch (segment.linetype) {
    case ltLine: flattenLine(segment); break;
    case ltSpline:
    case ltParabola: flattenSpline(segment); break;
    case ltArc: flattenArc(segment); break;
    default: break;
  }
}

void flattenPattern(bool reportDropped) {
  clearFlatLines();
  // One entry more than the rows, so that a row number serves directly as index. Entries past
  // flatLineCount may stem from an earlier pattern.
  flatLineSegments.resize(kFlatLineRows + 1);
  std::int32_t section = 1;
  patternSections(1).FirstPrimitive = 0;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const Segment& segment = patternSegment(i);
    // If segments 0..2 connect and 3 starts elsewhere, section 1 gets 0..2 and section 2 begins at
    // 3.
    if (i > 0 && startsNewRun(patternSegment(i - 1), segment)) {
      patternSections(section).LastPrimitive = static_cast<float>(i - 1);
      ++section;
      patternSections(section).FirstPrimitive = static_cast<float>(i);
    }
    // Stands after the run bookkeeping, so skipped segments still belong to their run.
    if (flatLineCount >= kMaxFlatLineCount && givesRows(segment.linetype)) {
      // Every row of this segment would be dropped; no need to work its points out.
      flatLinesDropped = true;
      continue;
    }
    const std::int32_t firstRow = flatLineCount + 1;
    flattenSegment(segment);
    // With 3 rows stored, a segment that adds 50 marks entries 4..53. If it added none, the range
    // is empty.
    std::fill(flatLineSegments.begin() + firstRow, flatLineSegments.begin() + flatLineCount + 1, i);
  }
  // Closes the run still open after the loop; an empty pattern leaves 0 and -1, an empty range.
  patternSections(section).LastPrimitive = static_cast<float>(count - 1);
  highlightedMarkerSection = 0;
  if (reportDropped) reportDroppedFlatLines();
}

void setFlattenDisplay(DrawSurface& surface, int scaleMode, double sizeTwips) {
  // Only the address is kept, so the surface must outlive the use of flattenPicture.
  flattenPicture = &surface;
  const double size = toInt16(sizeTwips);
  const double perUnit = twipsPerUnit(scaleMode, surface);
  // For example, 100 twips in mode 2 (20 twips per unit) give a radius of 5.
  pickRadius = perUnit > 0 ? size / perUnit : surface.twipsToUserX(size);
}

}  // namespace farnolia
