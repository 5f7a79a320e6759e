#pragma once

// What every stitch-file reader harness checks: any bytes give either a refusal without rows,
// or rows that fit the flat line table and the coordinate range. The read is handed back for
// the checks of one format.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "exchange/stitch_readers.h"
#include "fuzz/support/fuzz_support.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"

namespace farnolia::fuzz {

inline StitchFileRead checkStitchRead(std::string_view format, const std::uint8_t* data,
                                      std::size_t size) {
  prepareProcess();
  static const bool flattenerReady = [] {
    theArcFlattener.initFlattener();
    return true;
  }();
  (void)flattenerReady;
  const StitchFileRead read =
      readStitchFileBytes(format, std::string_view(reinterpret_cast<const char*>(data), size));
  if (read.refused()) {
    if (!read.rows.empty()) {
      std::fprintf(stderr, "%s: a refused read kept %zu rows\n", format.data(), read.rows.size());
      std::abort();
    }
    return read;
  }
  if (read.rows.size() > static_cast<std::size_t>(kMaxFlatLineCount)) std::abort();
  for (const ImportedRow& row : read.rows) {
    for (const double v : {row.x1, row.y1, row.x2, row.y2}) {
      if (!std::isfinite(v) || std::fabs(v) > kMaxImportedCoordinate) {
        std::fprintf(stderr, "%s: coordinate %g passed\n", format.data(), v);
        std::abort();
      }
    }
  }
  return read;
}

}  // namespace farnolia::fuzz
