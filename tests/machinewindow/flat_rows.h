#pragma once

#include <vector>

#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"

namespace farnolia {

// The rows as the pattern in flatLines, with its sections built.
inline void loadRows(const std::vector<FlatLine>& rows) {
  clearFlatLines();
  for (const FlatLine& r : rows) addFlatLine(r.x1, r.y1, r.x2, r.y2, r.colour);
  buildFlatSections();
}

}  // namespace farnolia
