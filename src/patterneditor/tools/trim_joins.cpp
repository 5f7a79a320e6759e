/*
 * Closes the breaks between sections by moving both neighbouring ends to a shared midpoint. The
 * section records and the row-to-segment table say which segments to change; the joins write only
 * to the segments, so both tables stay usable until applySectionOrder runs once after the last
 * join. The animated variant first collects the user's answers as flags on the sections and joins
 * afterwards.
 */
#include "patterneditor/tools/trim_joins.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/section_order.h"
#include "patterneditor/window/editor_state.h"
#include "platform/clock.h"
#include "platform/picture.h"

namespace farnolia {

namespace {

const RgbColor kAnimationRed = rgb(255, 0, 0);

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Moves one selected vertex of the segment to (mx, my) through MoveSelected, so that an arc
// keeps its handle centred, and unselects it again.
void moveVertexTo(Segment& segment, std::int32_t& selection, float vx, float vy, double mx,
                  double my) {
  // The selection flag must be the one of the vertex at (vx, vy) in the same segment. MoveSelected
  // gets a whole-number distance, so a vertex at 10.3 bound for 12 is given a step of 2.
  selection = nsSelected;
  segment.MoveSelected(static_cast<std::int32_t>(roundHalfEven(mx - vx)),
                       static_cast<std::int32_t>(roundHalfEven(my - vy)));
  selection = nsNone;
}

void joinLastEndToFirstStart() {
  const std::int32_t count = segmentCount();
  if (count < 1) return;
  Segment& first = patternSegment(0);
  Segment& last = patternSegment(count - 1);
  // Rounding goes down for negative values too: ends at -3 and 0 have the midpoint -1.5 and meet
  // at -2.
  const double mx = std::floor((static_cast<double>(last.Vx2) + first.Vx1) / 2);
  const double my = std::floor((static_cast<double>(last.Vy2) + first.Vy1) / 2);
  moveVertexTo(first, first.SelV1, first.Vx1, first.Vy1, mx, my);
  moveVertexTo(last, last.SelV2, last.Vx2, last.Vy2, mx, my);
}

std::vector<Segment> copyOfPattern() {
  std::vector<Segment> copy;
  copy.reserve(static_cast<std::size_t>(segmentCount()));
  for (std::int32_t i = 0; i < segmentCount(); ++i) copy.push_back(patternSegment(i));
  return copy;
}

bool patternIs(const std::vector<Segment>& copy) {
  if (static_cast<std::int32_t>(copy.size()) != segmentCount()) return false;
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    // The comparison covers the whole segment, so a changed selection flag counts as a change of
    // the pattern just as a moved vertex does.
    if (std::memcmp(&copy[i], &patternSegment(i), sizeof(Segment)) != 0) return false;
  }
  return true;
}

}  // namespace

void joinSectionBreak(std::int32_t next, std::int32_t prev) {
  const PatternExtents& before = patternSections(prev);
  const PatternExtents& after = patternSections(next);
  // The midpoint comes from the section records, not from the segments. With xLast 7 and xFirst 10
  // it is 8.5, rounded down to 8.
  const double mx = std::floor((static_cast<double>(before.xLast) + after.xFirst) / 2);
  const double my = std::floor((static_cast<double>(before.yLast) + after.yFirst) / 2);
  // A record knows its rows in the flattened list; flatLineSegments leads from a row back to the
  // segment it was made from.
  Segment& ending = patternSegment(flatLineSegments[static_cast<std::size_t>(before.lastRow())]);
  Segment& starting = patternSegment(flatLineSegments[static_cast<std::size_t>(after.firstRow())]);
  ending.Vx2 = static_cast<float>(mx);
  ending.Vy2 = static_cast<float>(my);
  starting.Vx1 = static_cast<float>(mx);
  starting.Vy1 = static_cast<float>(my);
  ending.MoveSelected(0, 0);
  starting.MoveSelected(0, 0);
}

void joinEndPoints() {
  const std::string answer =
      askUser("End Points", "Do you wish to join the end points?", "Yes", "No", "");
  // These joins run whatever the answer was; it decides only about closing the pattern's last end
  // to its first start. That closing comes before applySectionOrder so that one call covers both
  // changes.
  for (std::int32_t i = 2; i <= sectionCount; ++i) joinSectionBreak(i, i - 1);
  if (lowerCase(answer) == "yes") joinLastEndToFirstStart();
  applySectionOrder();
}

void showPlotOrder() {
  // The copy must be taken before the first wait, as it is the reference for the check after the
  // animation.
  const std::vector<Segment> shown = copyOfPattern();
  const std::int32_t sections = sectionCount;
  // The section count is tested on every turn because the waits let other controls run; a changed
  // count ends the loop before sectionOrder is read with an outdated position.
  for (std::int32_t p = 1; p <= sections && sectionCount == sections; ++p) {
    const std::int32_t s = sectionOrder[p];
    // The first section in the order has no break before it, so the question starts with the
    // second.
    if (p > 1) {
      const std::string answer =
          askUser("Break Found", "Do you wish to remove this trim line?", "Yes", "", "No");
      patternSections(s).setUtilFlag(lowerCase(answer) == "yes" ? 1 : 0);
    }
    animateSection(s);
  }
  // Other controls keep working while the animation waits; the marked breaks belong to the
  // pattern that was shown and are joined only if it is still the pattern.
  if (editorState.EditMode == emOptimize && sectionCount == sections && patternIs(shown)) {
    joinFlaggedBreaks();
  } else {
    askUser("Show Plot Order",
            "The pattern was changed while its plot order was shown; no trim line was removed.",
            "OK", "", "");
  }
  redrawPattern(kCommonPlotMode);
}

void animateSection(std::int32_t i) {
  const PatternExtents& section = patternSections(i);
  // Whole-number division: 500 rows give 4 ms each, and more than 2000 rows give no wait at all.
  const std::int64_t wait = flatLineCount > 0 ? 2000 / flatLineCount : 0;
  const bool backwards = section.Reverse;
  const std::int32_t first = backwards ? section.lastRow() : section.firstRow();
  const std::int32_t last = backwards ? section.firstRow() : section.lastRow();
  const std::int32_t step = backwards ? -1 : 1;
  DrawSurface* view = flattenPicture;
  const int savedWidth = view != nullptr ? view->DrawWidth : 1;
  if (view != nullptr) {
    view->DrawWidth = 2;
    view->FillStyle = 1;
  }
  // Testing for one step past the last row serves both directions: rows 3 to 5 run backwards as 5,
  // 4, 3 and stop at 2. Without a view the loop still waits but draws nothing.
  for (std::int32_t r = first; r != last + step; r += step) {
    if (view != nullptr) {
      const FlatLine& row = flatLines(r);
      view->Line(row.x1, row.y1, row.x2, row.y2, kAnimationRed);
      view->Circle(row.x1, row.y1, pickRadius / 5, kAnimationRed);
    }
    waitUntilTick(tickCount() + wait);
  }
  if (view != nullptr) view->DrawWidth = savedWidth;
}

void joinFlaggedBreaks() {
  // Section i is joined to section i - 1, so the loop starts at 2. The order is applied even when
  // no break was flagged.
  for (std::int32_t i = 2; i <= sectionCount; ++i) {
    if (patternSections(i).utilFlag() == 1) joinSectionBreak(i, i - 1);
  }
  applySectionOrder();
}

}  // namespace farnolia
