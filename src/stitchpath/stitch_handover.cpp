// The stitch path leaves the stitch path: to the sewing run in motor counts, to the exporters
// as flat lines, and as counts and totals for the windows.

#include <algorithm>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

// Only the answer of roundInto matters here; the converted count is dropped.
bool fitsMotorCounts(double inches, float scale) {
  std::int32_t counts = 0;
  return roundInto(inches * static_cast<double>(scale), counts);
}

// Narrows without a range check of its own, so exportForSew has allWithinMotorReach pass every
// stitch before it calls this.
std::int32_t motorCounts(double inches, float scale) {
  return static_cast<std::int32_t>(roundHalfEven(inches * static_cast<double>(scale)));
}

}  // namespace

// Whether every point of stitches first .. last converts to motor counts. The conversion keeps
// the order of the stored thousandths, so only the smallest and largest of each axis are tried.
bool plotObject::allWithinMotorReach(std::int32_t first, std::int32_t last, float xScale,
                                     float yScale) {
  // An empty range passes, which also keeps entry(first) from being read when there are no
  // stitches.
  if (last < first) return true;
  const singleSegment& start = stitches_.entry(first);
  // A stitch may run either way along an axis, so both of its ends are compared.
  std::int32_t minX = std::min(start.storedX1(), start.storedX2());
  std::int32_t maxX = std::max(start.storedX1(), start.storedX2());
  std::int32_t minY = std::min(start.storedY1(), start.storedY2());
  std::int32_t maxY = std::max(start.storedY1(), start.storedY2());
  for (std::int32_t i = first + 1; i <= last; ++i) {
    const singleSegment& stitch = stitches_.entry(i);
    minX = std::min({minX, stitch.storedX1(), stitch.storedX2()});
    maxX = std::max({maxX, stitch.storedX1(), stitch.storedX2()});
    minY = std::min({minY, stitch.storedY1(), stitch.storedY2()});
    maxY = std::max({maxY, stitch.storedY1(), stitch.storedY2()});
  }
  // Stored values are thousandths of an inch: 2500 is tried as 2.5 inches, which at a scale of 400
  // makes 1000 counts.
  return fitsMotorCounts(minX / 1000.0, xScale) && fitsMotorCounts(maxX / 1000.0, xScale) &&
         fitsMotorCounts(minY / 1000.0, yScale) && fitsMotorCounts(maxY / 1000.0, yScale);
}

StitchResult plotObject::exportForSew(SewStitchTable& table, std::int32_t& count, float& xScale,
                                      float& yScale) {
  // Stays 0 through every refusal below and is set to n only once all rows are filled, so a caller
  // never gets a count for a half-written table.
  count = 0;
  const std::int32_t n = stitches_.count;
  if (!allWithinMotorReach(1, n, xScale, yScale)) {
    // The quick check over the whole path only says that some stitch fails. Trying them one at a
    // time finds the first one, whose number goes into the message.
    for (std::int32_t i = 1; i <= n; ++i) {
      if (!allWithinMotorReach(i, i, xScale, yScale)) {
        return stitchProblem(StitchOutcome::badCoordinates, "Cannot Sew",
                             "Stitch " + std::to_string(i) +
                                 " lies outside the reach of the machine's motors.");
      }
    }
  }
  table.adviseLargePagesForRows(n);
  // Speeds are set before any coordinate column is written, and a refusal here returns at once.
  // The loop below leaves columns 5 and 6 alone.
  if (StitchResult speeds = setSpeedNew(table, stitches_, n); !speeds.ok()) return speeds;

  for (std::int32_t i = 1; i <= n; ++i) {
    const singleSegment& stitch = stitches_.entry(i);
    table(i, 1) = motorCounts(stitch.x1(), xScale);
    table(i, 2) = motorCounts(stitch.y1(), yScale);
    table(i, 3) = motorCounts(stitch.x2(), xScale);
    table(i, 4) = motorCounts(stitch.y2(), yScale);
    // The length is taken from the inches, not the motor counts, so the two axis scales do not
    // distort it: (0, 0) to (0.003, 0.004) gives 5 thousandths.
    table(i, 7) = static_cast<std::int32_t>(
        roundHalfEven(getLineLength(stitch.x1(), stitch.y1(), stitch.x2(), stitch.y2()) * 1000));
  }
  count = n;
  return stitchSuccess();
}

void plotObject::exportStitches(FlatLineTable& table, std::int32_t& count) {
  // Brings the sections and extents into line with the stitches being handed out; for an empty
  // path it returns without touching them.
  buildStitchSections(stitches_, stitches_.count);
  for (std::int32_t i = 1; i <= stitches_.count; ++i) {
    const singleSegment& stitch = stitches_.entry(i);
    FlatLine& row = table(i);
    row.x1 = stitch.x1();
    row.y1 = stitch.y1();
    row.x2 = stitch.x2();
    row.y2 = stitch.y2();
    row.colour = stitch.kolor();
  }
  count = stitches_.count;
}

// Names must match exactly. An unknown name gives no value rather than 0, so it can be told from
// an empty array.
std::optional<std::int32_t> plotObject::getArraySize(const std::string& name) const {
  if (name == "a") return a_.count;
  if (name == "b") return b_.count;
  if (name == "stitches") return stitches_.count;
  return std::nullopt;
}

void plotObject::stitchReport(std::array<std::string, 4>& texts) {
  const sectionInfo& sections = stitches_.sections;
  // The sections may be left over from an earlier path when there are no stitches, so the count
  // decides first.
  const std::int32_t sectionTotal = stitches_.count > 0 ? sections.totalSections() : 0;
  float thousandths = 0;
  // Sums section by section, so the sections must have been built for the present stitches. The
  // sum is kept in single precision and divided by 1000 once at the end: 12500 is reported as
  // 12.5.
  for (std::int32_t s = 1; s <= sectionTotal; ++s) {
    for (std::int32_t i = sections.first(s); i <= sections.Last(s); ++i) {
      thousandths += static_cast<float>(stitches_.entry(i).LENGTH());
    }
  }
  // Entry 0 is left as the caller had it.
  texts[1] = formatGeneral(stitches_.count);
  texts[2] = formatGeneral(sectionTotal);
  texts[3] = formatGeneral(roundToDecimals(thousandths / 1000.0f, 2));
}

}  // namespace farnolia
