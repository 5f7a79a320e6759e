#include "patterneditor/tools/section_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/number_text.h"
#include "documents/undo_snapshots.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/sequence_numbers.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

namespace {

std::int32_t firstSegmentOf(std::int32_t section) {
  return static_cast<std::int32_t>(patternSections(section).FirstPrimitive);
}
std::int32_t lastSegmentOf(std::int32_t section) {
  return static_cast<std::int32_t>(patternSections(section).LastPrimitive);
}

// Gives each section the segments its rows came from. Rows never break inside a segment, so
// each section starts at the segment of its first row; segments without rows stay with the
// section of the segment before them, and those before the first row go with section 1.
void assignSectionSegments() {
  const std::int32_t count = segmentCount();
  for (std::int32_t s = 1; s <= sectionCount; ++s) {
    const std::int32_t first =
        s == 1 ? 0 : flatLineSegments[static_cast<std::size_t>(patternSections(s).firstRow())];
    patternSections(s).FirstPrimitive = static_cast<float>(first);
    if (s > 1) patternSections(s - 1).LastPrimitive = static_cast<float>(first - 1);
  }
  if (sectionCount > 0) patternSections(sectionCount).LastPrimitive = static_cast<float>(count - 1);
}

// True when the segment ranges of sections 1..sectionCount, in index order, cover the pattern's
// segments once each and in order.
bool sectionsCoverPattern() {
  std::int32_t next = 0;
  for (std::int32_t s = 1; s <= sectionCount; ++s) {
    if (firstSegmentOf(s) != next || lastSegmentOf(s) < next) return false;
    next = lastSegmentOf(s) + 1;
  }
  return next == segmentCount();
}

// Sections in stitch order. sectionOrder when it names every section once; otherwise the
// sections ordered by their numbers (equal numbers by index), written back to sectionOrder.
std::vector<std::int32_t> stitchOrder() {
  const std::int32_t n = sectionCount;
  std::vector<std::int32_t> order;
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  bool complete = static_cast<std::int32_t>(sectionOrder.size()) > n;
  for (std::int32_t p = 1; complete && p <= n; ++p) {
    const std::int32_t s = sectionOrder[p];
    complete = s >= 1 && s <= n && !seen[s];
    if (complete) {
      seen[s] = true;
      order.push_back(s);
    }
  }
  if (complete) return order;
  order.resize(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](std::int32_t a, std::int32_t b) {
    return patternSections(a).SequenceNum < patternSections(b).SequenceNum;
  });
  if (static_cast<std::int32_t>(sectionOrder.size()) <= n) sectionOrder.resize(n + 1);
  for (std::int32_t p = 1; p <= n; ++p) sectionOrder[p] = order[p - 1];
  return order;
}

}  // namespace

void toggleSectionReverse(std::int32_t i) {
  PatternExtents& section = patternSections(i);
  section.Reverse = !section.Reverse;
}

void reverseSectionOrder() {
  const std::int32_t n = sectionCount;
  reverseSequenceNumbers(n);
  for (std::int32_t i = 1; i <= n; ++i) toggleSectionReverse(i);
  rebuildSequenceOrder();
  applySectionOrder();
}

bool reorderSegmentsBySequence() {
  if (sectionCount < 1 || !sectionsCoverPattern()) return false;
  rebuildSequenceOrder();
  SegmentRebuild rebuild;
  for (const std::int32_t s : stitchOrder()) {
    const std::int32_t first = firstSegmentOf(s);
    const std::int32_t last = lastSegmentOf(s);
    if (patternSections(s).Reverse) {
      for (std::int32_t j = last; j >= first; --j) rebuild.appendReversed(patternSegment(j));
    } else {
      for (std::int32_t j = first; j <= last; ++j) rebuild.append(patternSegment(j));
    }
  }
  rebuild.finish();
  return true;
}

void sectionPattern() {
  flattenPattern();
  if (flatLineCount < 1) {
    sectionCount = 0;
    return;
  }
  buildFlatSections();
  assignSectionSegments();
}

void reflattenPattern() {
  sectionPattern();
  redrawPattern(kCommonPlotMode);
}

void applySectionOrder() {
  reorderSegmentsBySequence();
  reflattenPattern();
  writePatternUndo();
}

void stepSectionNumber(double d) {
  double value = leadingNumber(editorState.lblSectNumber) + d;
  if (value < 1) value = 1;
  if (value > sectionCount) value = sectionCount;
  editorState.lblSectNumber = formatGeneral(value);
}

OptimizeEntry enterOptimizeMode() {
  if (segmentCount() == 0) return OptimizeEntry::NoSegments;
  flattenPattern(false);
  if (flatLinesDropped) {
    askUser("Optimize",
            "This pattern flattens into more than 499999 lines, too many to set its stitch "
            "order. Simplify the pattern first.",
            "OK", "", "");
    return OptimizeEntry::TooManyRows;
  }
  editorState.EditMode = emOptimize;
  editorState.lblSectNumber = std::string("1");
  reflattenPattern();
  return OptimizeEntry::Entered;
}

}  // namespace farnolia
