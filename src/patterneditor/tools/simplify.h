#pragma once

// Simplify ("Remove un-needed nodes"): straight segments that continue the line before them in
// almost the same direction are merged into it. Also the review of the raw segment order with a
// question at each gap, which no control offers yet.

#include <cstdint>

namespace farnolia {

// Merges each line that starts exactly at the end of the preceding output line and runs within
// 2 whole degrees of it (plain difference, no wrap-around) into that line. Writes the other
// buffer, makes it current and redraws; the window writes the undo snapshot.
void simplifyPattern();

// Animates the segments in list order and asks at each gap whether to close it.
void reviewPlotOrder();

// For segment k > 0: 0 when it starts where segment k - 1 ends (within 0.001) or the user keeps
// the gap, 1 when the user closed it at the midpoint, -1 when the user cancelled.
std::int32_t confirmTrimLine(std::int32_t k);

}  // namespace farnolia
