#include "print/stitch_files.h"

#include "pattern/flat_lines.h"

namespace farnolia {

double lastFlatX1 = 0;
bool afterSeparator = false;

namespace {

constexpr double kPenUpX = -100000;

bool isFlatLineMode(std::int32_t mode) { return mode == 3 || mode == 5 || mode == 6; }

}  // namespace

void addStitchSegment(double x1, double y1, double x2, double y2, std::int32_t mode,
                      std::int32_t colour) {
  if (!isFlatLineMode(mode)) return;
  if (x1 == kPenUpX) {
    afterSeparator = true;
    return;
  }
  if (afterSeparator && x1 == lastFlatX1) x1 += 0.001;
  addFlatLine(x1, y1, x2, y2, colour);
  lastFlatX1 = x1;
  afterSeparator = false;
}

}  // namespace farnolia
