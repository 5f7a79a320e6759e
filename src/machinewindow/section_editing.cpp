/*
 * Turns clicks and the two whole-pattern commands into changes of section order and direction. A
 * hit on a break, path or label joins, toggles or renumbers. Except for the path toggle, each edit
 * ends in a rebuild, so section numbers held from before it may no longer fit.
 */
#include "machinewindow/section_editing.h"

#include <algorithm>
#include <array>

#include "machinewindow/machine_view.h"
#include "machinewindow/section_walk.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "patterneditor/tools/sequence_numbers.h"

namespace farnolia {

void sectionClick(double x, double y, std::int32_t& targetNumber) {
  const SectionHit hit = findSectionAtPoint(x, y);
  switch (hit.code) {
    case kHitBreak:
      walkSections(hit.section);
      break;
    case kHitPath:
      patternSections(hit.section).Reverse = !patternSections(hit.section).Reverse;
      drawAllSections();
      break;
    case kHitLabel:
      renumberSection(hit.section, targetNumber);
      break;
    default:
      return;
  }
  // Joining a break can lower sectionCount, so the hit's number may now lie past the end.
  if (hit.section > 0 && hit.section <= sectionCount) {
    clearViewHighlight(hit);
    showViewHighlight(hit);
  }
}

void renumberSection(std::int32_t section, std::int32_t& targetNumber) {
  // A target past the section count (breaks were removed since it was set) names no section:
  // the order stays, pending reversals are still folded in.
  if (targetNumber >= 1 && targetNumber <= sectionCount) {
    swapSequenceNumbers(targetNumber, patternSections(section).SequenceNum, sectionCount);
  }
  rebuildSectionView();
  // With 5 sections, a target of 5 stays 5 and a stale 9 becomes 5; the inner max keeps clamp's
  // upper bound from falling below 1.
  targetNumber = std::clamp(targetNumber + 1, 1, std::max(sectionCount, 1));
}

void reverseAllSections() {
  const std::int32_t n = sectionCount;
  if (n < 1) return;
  for (std::int32_t k = 1; k <= n; ++k) patternSections(k).Reverse = !patternSections(k).Reverse;
  std::reverse(sectionOrder.begin() + 1, sectionOrder.begin() + 1 + n);
  walkSections(kWalkRewrite);
}

void pairSectionDirections(std::int32_t a, std::int32_t b, bool first) {
  PatternExtents& sa = patternSections(a);
  PatternExtents& sb = patternSections(b);
  const std::array<float, 4> d = {
      getDistance(sa.xFirst, sa.yFirst, sb.xFirst, sb.yFirst),
      getDistance(sa.xFirst, sa.yFirst, sb.xLast, sb.yLast),
      getDistance(sa.xLast, sa.yLast, sb.xFirst, sb.yFirst),
      getDistance(sa.xLast, sa.yLast, sb.xLast, sb.yLast),
  };
  if (first) {
    std::size_t k = 0;
    for (std::size_t i = 1; i < d.size(); ++i) {
      if (d[i] < d[k]) k = i;
    }
    sa.Reverse = k < 2;              // 0, 1: a ends at its first point
    sb.Reverse = k == 1 || k == 3;   // b starts at its last point
    return;
  }
  // A reversed a ends at its first point, so only d[0] and d[1] count, else d[2] and d[3]; a tie
  // reverses b.
  sb.Reverse = sa.Reverse ? !(d[0] < d[1]) : !(d[2] < d[3]);
}

void autoReverseSections() {
  for (std::int32_t p = 1; p < sectionCount; ++p) {
    // Only the first pair may turn a: later, a is the previous pair's b, and turning it would undo
    // that match.
    pairSectionDirections(sectionOrder.at(static_cast<std::size_t>(p)),
                          sectionOrder.at(static_cast<std::size_t>(p + 1)), p == 1);
  }
  rebuildSectionView();
}

}  // namespace farnolia
