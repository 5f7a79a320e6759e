#pragma once

#include <cstdint>

namespace farnolia {

// The section (1..sectionCount) whose number marker the Optimize view shows highlighted,
// 0 for none.
extern std::int32_t highlightedMarkerSection;

}  // namespace farnolia
