// Members of plotObject that serve the machine side's later needs: the floating export in
// motor counts, the export delay, transforming one array into a border array and the scale of
// a ditch border's first side.

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr std::int32_t kStitchesPerDelayStep = 4000;

}  // namespace

void plotObject::exportForSewFloat(FlatLineTable& table, std::int32_t& count, float xScale,
                                   float yScale) {
  const std::int32_t n = stitches_.count;
  for (std::int32_t i = 1; i <= n; ++i) {
    const singleSegment& stitch = stitches_.entry(i);
    FlatLine& row = table(i);
    row.x1 = roundHalfEven(xScale * stitch.x1());
    row.y1 = roundHalfEven(yScale * stitch.y1());
    row.x2 = roundHalfEven(xScale * stitch.x2());
    row.y2 = roundHalfEven(yScale * stitch.y2());
  }
  count = n;
}

void plotObject::exportForExport(std::optional<std::int32_t>& count) { count.reset(); }

void plotObject::setDelay(const std::string& name) {
  if (name == "Stitches") delay_ = stitches_.count / kStitchesPerDelayStep;
}

void plotObject::clearDelay() { delay_ = 0; }

double plotObject::getBorderScale(float xCountsPerInch) const {
  if (ditchMargin == 0 || border1_.count <= 2) return 1;
  for (std::int32_t k = 1; k < border1_.count; ++k) {
    const singleSegment& before = border1_.entry(k);
    const singleSegment& after = border1_.entry(k + 1);
    if (before.LENGTH() <= 0 || after.LENGTH() <= 0) continue;
    const double turn = turnAngle(before.degAngle(), after.degAngle());
    if (turn <= 1) continue;
    const double margin = ditchMargin * xCountsPerInch;
    const double slant = std::fabs(margin) / std::cos((90 - turn / 2) * kPi / 180);
    // At a full turn back the two terms are equal; rounding must not make the root fail.
    const double extension = std::sqrt(std::max(0.0, slant * slant - margin * margin));
    const double length = before.LENGTH();
    return margin > 0 ? length / (length + 2 * extension) : (length + 2 * extension) / length;
  }
  return 1;
}

}  // namespace farnolia
