#pragma once

// Shared by the exchange tests: stitches put into the import/export window's stitch array, and
// file text made of CR LF lines.

#include <cstdint>
#include <string>
#include <vector>

#include "stitchpath/plot_object.h"

namespace farnolia {

struct Stitch {
  double x1, y1, x2, y2;
};

// The stitches become the window's "stitches" array, as after a preview.
inline void setStitches(const std::vector<Stitch>& stitches) {
  plotArray& array = *thePlotObject.findArray("stitches");
  for (std::size_t i = 0; i < stitches.size(); ++i) {
    const Stitch& s = stitches[i];
    array.entry(static_cast<std::int32_t>(i + 1)).setSegment(s.x1, s.y1, s.x2, s.y2, 255);
  }
  array.count = static_cast<std::int32_t>(stitches.size());
}

inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace farnolia
