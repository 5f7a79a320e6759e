#pragma once

// The section walk: rewrites flatLines in stitching order with every section in its sewing
// direction, optionally animating the rows, asking at each break and joining breaks, then
// rebuilds the sections and redraws the machine view.

#include <cstdint>
#include <functional>

#include "pattern/flat_lines.h"

namespace farnolia {

// Walk modes besides n >= 1 (join only the break after the n-th section stitched).
inline constexpr std::int32_t kWalkRewrite = -2;   // order and directions only
inline constexpr std::int32_t kWalkAnimate = -1;   // drawn row by row, breaks asked when checked
inline constexpr std::int32_t kWalkJoinAll = 0;    // every break joined

// The rewritten table keeps at most as many rows as flatLines can hold, so that a walk that
// joins nothing never loses a row.
inline constexpr std::int32_t kMaxWalkRows = kMaxFlatLineCount;

struct SectionWalkOptions {
  bool checkBreaks = false;      // "Check for Breaks": ask at each break (animation only)
  std::int32_t animateSpeed = 0; // the speed slider: 2 * value + 1 rows between pauses
  std::function<void()> showProgress;  // repaints the view before each pause (may be empty)
};

// Returns false when nothing was rewritten (no rows, or the result would pass kMaxWalkRows;
// the latter is told to the user and leaves flatLines as it was).
bool walkSections(std::int32_t mode, const SectionWalkOptions& options = {});

}  // namespace farnolia
