// Flat lines back into pattern segments: the lines are stitched finely, runs of stitches that
// turn smoothly and evenly are found, and each run becomes one line or one arc.

#include <cmath>
#include <vector>

#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

constexpr double kNormalDiagonal = 10;
constexpr double kOpenArea = 99999;
constexpr double kConversionKeepAngle = 120;
constexpr double kConversionStitchesPerInch = 20;
constexpr double kSmoothCorner = 150;
constexpr double kSameCurvature = 4;
constexpr double kStraightRun = 8;
// First point of the record that announces an arc.
constexpr double kArcMarkerX = -999999;
constexpr double kArcMarkerY = 999999;

bool smoothCorner(double corner) { return std::fabs(corner) > kSmoothCorner; }

// In degrees: after a corner of 160 a corner of 163 still belongs to the same curve, one of 165
// does not.
bool sameCurvature(double corner, double previous) {
  return std::fabs(corner - previous) <= kSameCurvature;
}

// Ends are compared as stored, in thousandths, so no rounding from a conversion can part two
// stitches that meet.
bool stitchesMeet(const singleSegment& first, const singleSegment& second) {
  return first.storedX2() == second.storedX1() && first.storedY2() == second.storedY1();
}

}  // namespace

// Works through the object's own arrays: the rows go to "a", are stitched, gathered into runs in
// "b" and written from there to the segments. What "a" and "b" held before is lost, and the
// sewable area, PreserveAngle and the stitches per inch keep the values set here. Each early
// return gives 0 segments.
std::int32_t plotObject::convertFlatToTpf(const FlatLineTable& rows, std::int32_t rowCount,
                                          PatternBuffers& segments, std::int32_t& segmentCount,
                                          std::int32_t selection) {
  // segmentCount comes in as the room the caller has and goes out as the number written, so the
  // room is saved before the count is cleared.
  const std::int32_t capacity = segmentCount;
  segmentCount = 0;
  loadArea(-kOpenArea, -kOpenArea, kOpenArea, kOpenArea);
  PreserveAngle = kConversionKeepAngle;
  setStitchesPerInch(kConversionStitchesPerInch);

  if (rowCount < 1 || !loadArray(rows, rowCount, -100000).ok()) return 0;
  const double diagonal = std::hypot(a_.sections.Width, a_.sections.Height);
  // Written as a negation so that a NaN is refused along with zero; the scale below divides by
  // this diagonal.
  if (!(diagonal > 0) || !std::isfinite(diagonal)) return 0;
  // Stitch length and angle limits are fixed, so the pattern is brought to one size first: a
  // diagonal of 40 gives a scale of 0.25, and a line of 8 is stitched as one of 2.
  const double scale = kNormalDiagonal / diagonal;
  for (std::int32_t i = 1; i <= a_.count; ++i) {
    singleSegment& entry = a_.entry(i);
    entry.setSegment(entry.x1() * scale, entry.y1() * scale, entry.x2() * scale,
                     entry.y2() * scale, entry.kolor());
  }
  // The entries have just changed size, so their sections are built again before the stitching
  // uses them.
  buildStitchSections(a_, a_.count);
  if (!stitcheTate("a").ok()) return 0;

  // Runs of stitches, measured at the joints 2 .. n - 1.
  const std::int32_t n = stitches_.count;
  std::vector<double> corner(static_cast<std::size_t>(n) + 1, 0);
  for (std::int32_t j = 2; j <= n - 1; ++j) {
    // corner[j] belongs to the joint between stitches j - 1 and j. Going straight on gives 180,
    // and a signed turn of 20 gives 160, still above kSmoothCorner.
    corner[j] =
        180 - signedTurnAngle(stitches_.entry(j - 1).degAngle(), stitches_.entry(j).degAngle());
  }
  std::vector<std::int32_t> runStarts;
  std::int32_t start = 1;
  for (std::int32_t j = 2; j <= n; ++j) {
    const singleSegment& before = stitches_.entry(j - 1);
    const singleSegment& after = stitches_.entry(j);
    // The first joint of a run has no earlier corner within the run to compare with, so only its
    // smoothness counts there. The joint before the last stitch is not measured and ends the run:
    // five smooth stitches give the runs 1 to 4 and 5.
    const bool continues = j <= n - 1 && smoothCorner(corner[j]) && stitchesMeet(before, after) &&
                           before.kolor() == after.kolor() &&
                           (j - 1 == start || sameCurvature(corner[j], corner[j - 1]));
    if (!continues) {
      runStarts.push_back(start);
      start = j;
    }
  }
  if (n >= 1) runStarts.push_back(start);
  // An end mark one past the last stitch, so that each run ends one before the next start.
  runStarts.push_back(n + 1);

  // One record of "b" per line; an arc is a marker record and a record from its middle to its
  // end.
  b_.count = 0;
  // Counts segments, not records: an arc takes two records but one segment.
  std::int32_t segmentsNeeded = 0;
  auto addRecord = [&](double x1, double y1, double x2, double y2, std::int32_t colour) {
    b_.entry(++b_.count).setSegment(x1, y1, x2, y2, colour);
  };
  for (std::size_t r = 0; r + 1 < runStarts.size(); ++r) {
    const std::int32_t first = runStarts[r];
    const std::int32_t last = runStarts[r + 1] - 1;
    const std::int32_t length = last - first + 1;
    const std::int32_t colour = stitches_.entry(first).kolor();
    if (length <= 2) {
      for (std::int32_t i = first; i <= last; ++i) {
        const singleSegment& stitch = stitches_.entry(i);
        addRecord(stitch.x1(), stitch.y1(), stitch.x2(), stitch.y2(), colour);
        ++segmentsNeeded;
      }
      continue;
    }
    // With 5 stitches the middle is the centre of the third; with 4 it is the end of the second,
    // the joint halfway.
    const singleSegment& middle = stitches_.entry(first + (length - 1) / 2);
    const double midX = length % 2 == 1 ? (middle.x1() + middle.x2()) / 2 : middle.x2();
    const double midY = length % 2 == 1 ? (middle.y1() + middle.y2()) / 2 : middle.y2();
    const double startX = stitches_.entry(first).x1();
    const double startY = stitches_.entry(first).y1();
    const double endX = stitches_.entry(last).x2();
    const double endY = stitches_.entry(last).y2();
    // Compares the directions of the two chords, start to middle and middle to end. A small bend
    // between them makes the whole run one straight line.
    const double bend = turnAngle(getLineDirection(startX, startY, midX, midY),
                                  getLineDirection(midX, midY, endX, endY));
    if (bend <= kStraightRun) {
      addRecord(startX, startY, endX, endY, colour);
    } else {
      addRecord(kArcMarkerX, kArcMarkerY, startX, startY, colour);
      addRecord(midX, midY, endX, endY, colour);
    }
    ++segmentsNeeded;
  }

  // Tested before the first segment is written, so a pattern that does not fit leaves the caller's
  // segments as they were.
  if (segmentsNeeded > capacity || segmentsNeeded > kSegmentSlots) return 0;
  const double unscale = 1 / scale;
  for (std::int32_t i = 1; i <= b_.count; ++i) {
    const singleSegment& record = b_.entry(i);
    Segment& segment = segments(selection, segmentCount);
    // The marker is compared in its stored form, the same conversion on both sides. An arc also
    // needs a following record to take its middle and end from.
    const bool arc = record.storedX1() == singleSegment::toThousandths(kArcMarkerX) &&
                     record.storedY1() == singleSegment::toThousandths(kArcMarkerY) &&
                     i < b_.count;
    if (arc) {
      // Moves i past the arc's second record, which would otherwise be read again as a line of its
      // own.
      const singleSegment& rest = b_.entry(++i);
      const double midX = rest.x1() * unscale, midY = rest.y1() * unscale;
      segment.makeSeg(ltArc, record.x2() * unscale, record.y2() * unscale, midX, midY, midX, midY,
                      rest.x2() * unscale, rest.y2() * unscale, record.kolor());
    } else {
      const double x1 = record.x1() * unscale, y1 = record.y1() * unscale;
      const double x2 = record.x2() * unscale, y2 = record.y2() * unscale;
      segment.makeSeg(ltLine, x1, y1, x1, y1, x2, y2, x2, y2, record.kolor());
    }
    ++segmentCount;
  }
  return segmentCount;
}

}  // namespace farnolia
