#pragma once

#include <cstdint>
#include <functional>

namespace farnolia {

// The section (1..sectionCount) whose number marker the Optimize view shows highlighted,
// 0 for none.
extern std::int32_t highlightedMarkerSection;

// Repaints the drawing picture for the Optimize mode. The Optimize tool installs it; while none
// is installed the Optimize mode shows nothing but the cleared picture.
extern std::function<void()> drawOptimizeView;

}  // namespace farnolia
