/*
 * Joins the selected pattern pieces into one path and divides that path into stitches of a set
 * length. concatSelectedPatterns takes a list of slot numbers, turns each piece so that it starts
 * near the end of the one before, and writes them to CONCAT.stmp. stitchPatternFile reads a slot's
 * file into segmentBuffer, walks its segments two at a time and writes the stitches to
 * STITCHOUT.stmp. Both results have pattern records of their own, behind the slots they come from.
 */
#include "print/stitch_generator.h"

#include <cmath>
#include <cstdlib>

#include "common/print_form_number.h"
#include "common/rounding.h"
#include "pattern/helpers.h"
#include "print/angle_difference.h"
#include "print/pattern_selection.h"
#include "print/stitch_files.h"
#include "shell/startup.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

std::int32_t concatSlot = 0;
std::int32_t stitchOutSlot = 0;
std::int32_t currentSelectionSlot = 0;
std::int16_t concatFileNumber = 0;
std::int16_t stitchOutFileNumber = 0;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kStitchDecimals = 4;

StitchFileWriter concatFile;
StitchFileWriter stitchOutFile;

double distance(const StitchPoint& a, const StitchPoint& b) { return getDistance(a.x, a.y, b.x, b.y); }
double angle(const StitchPoint& a, const StitchPoint& b) { return getAngle(a.x, a.y, b.x, b.y); }

bool isStitchable(std::int32_t slot) {
  const PatternExtents& record = patternSlot(slot);
  std::error_code error;
  // The error_code form makes a file system error count as a missing file instead of throwing.
  return record.Segments > 0 && std::filesystem::is_regular_file(record.StitchFileName, error);
}

// The list without its slots that hold nothing to stitch (no lines, or no file): they take no
// part in the join, not even in choosing the directions of their neighbours.
std::string stitchableSlotsOf(std::string list) {
  std::string kept;
  for (std::int32_t slot = takeNextSlotNumber(list); slot > 0; slot = takeNextSlotNumber(list)) {
    if (isStitchable(slot)) kept += std::to_string(slot) + " ";
  }
  return kept;
}

void refuseOversizedJoin(const std::string& list) {
  std::string rest = list;
  // Wider than the counts it adds: 9,998 slots of up to 500,000 lines would overflow 32 bits.
  long long total = 0;
  for (std::int32_t slot = takeNextSlotNumber(rest); slot > 0; slot = takeNextSlotNumber(rest)) {
    total += patternSlot(slot).Segments;
  }
  if (total > kSegmentBufferRecords) {
    throw PrintRoadError("Pattern Too Large",
                         "The selected patterns hold more than 500,000 lines together. Select fewer patterns.");
  }
}

void appendSlotToConcat(std::int32_t slot) {
  // Reads in the direction given by the slot's Reverse, so chooseJoinDirections must have settled
  // it first.
  if (!readStitchFile(slot)) return;  // a missing file adds nothing
  const std::int32_t n = patternSlot(slot).Segments;
  for (std::int32_t k = 1; k <= n; ++k) {
    const StitchSegment& s = segmentBuffer(k);
    appendConcatSegment(s.x1, s.y1, s.x2, s.y2);
  }
}

// Values already rounded to `decimals` places.
void writeRoundedStitchOutLine(double x1, double y1, double x2, double y2, int decimals) {
  static std::string line;
  line.clear();
  for (const double value : {x1, y1, x2, y2}) appendPrintFormRounded(line, value, decimals);
  line += "\r\n";
  stitchOutFile.write(line);
}

void writeStitchBetween(StitchPoint& from, StitchPoint& to) { writeStitch(from.x, from.y, to.x, to.y); }

void stitchSegments(std::int32_t n) {
  if (n < 1) return;  // nothing to stitch: the file stays empty
  const StitchSegment& first = segmentBuffer(1);
  StitchPoint p{first.x1, first.y1};
  StitchPoint e{first.x2, first.y2};
  if (n == 1) {
    // A single segment is cut at its middle into two halves, so that it passes through the same
    // junction step as longer paths. From (0,0) to (4,0) the halves are (0,0)-(2,0) and
    // (2,0)-(4,0). The true end is saved in f before e is moved to the middle.
    StitchPoint s{(p.x + e.x) / 2, (p.y + e.y) / 2};
    StitchPoint f = e;
    e = s;
    stitchJunction(p, e, s, f);
  }
  for (std::int32_t i = 2; i <= n; ++i) {
    const StitchSegment& b = segmentBuffer(i);
    StitchPoint s{b.x1, b.y1};
    StitchPoint f{b.x2, b.y2};
    stitchJunction(p, e, s, f);
  }
  // After the last junction, p to e is the piece that has not been stitched yet; without this line
  // the path would stop short of its end.
  writeStitchBetween(p, e);
}

}  // namespace

std::string listSelectedPatterns(std::int32_t /*order*/) {
  std::string list;
  for (std::int32_t slot = 1; slot <= patternCount; ++slot) {
    if (patternSlot(slot).selectFLAG == 1 && isStitchable(slot)) list += std::to_string(slot) + " ";
  }
  return list;
}

std::int32_t takeNextSlotNumber(std::string& list) {
  const std::size_t blank = list.find(' ');
  // Each number needs a blank after it, the last one too: "3 7 " gives 3, then 7, then -1, while
  // "3 7" would end after 3.
  if (blank == std::string::npos || blank == 0) return -1;
  const std::int32_t number = static_cast<std::int32_t>(std::atol(list.substr(0, blank).c_str()));
  list.erase(0, blank + 1);
  return number;
}

void chooseJoinDirections(std::int32_t a, std::int32_t b, bool firstPair) {
  PatternExtents& slotA = patternSlot(a);
  if (b < 0) {
    // A piece on its own is turned to run from left to right. For the last piece of a longer list
    // there is nothing to choose, as its direction was settled with the piece before it.
    if (firstPair && slotA.xFirst > slotA.xLast) slotA.Reverse = true;
    return;
  }
  PatternExtents& slotB = patternSlot(b);
  // The order is first-first, first-last, last-first, last-last, and the index of the shortest
  // distance decides below.
  const double d[4] = {
      getDistance(slotA.xFirst, slotA.yFirst, slotB.xFirst, slotB.yFirst),
      getDistance(slotA.xFirst, slotA.yFirst, slotB.xLast, slotB.yLast),
      getDistance(slotA.xLast, slotA.yLast, slotB.xFirst, slotB.yFirst),
      getDistance(slotA.xLast, slotA.yLast, slotB.xLast, slotB.yLast),
  };
  if (firstPair) {
    int k = 0;
    for (int i = 1; i < 4; ++i) {
      if (d[i] < d[k]) k = i;
    }
    // A must end where the two meet, so it is reversed when its first point is the near one, and B
    // when its last point is. With A from (0,0) to (10,0) and B from (20,0) to (12,0), the
    // distances are 20, 12, 10 and 2, so k = 3: A stays and B is reversed.
    slotA.Reverse = k < 2;
    slotB.Reverse = k == 1 || k == 3;
    return;
  }
  // A has already been turned for its earlier neighbour and perhaps written, so B alone can adapt.
  // On equal distances B is reversed.
  slotB.Reverse = slotA.Reverse ? !(d[0] < d[1]) : !(d[2] < d[3]);
}

void concatSelectedPatterns(std::string list) {
  list = stitchableSlotsOf(list);
  // Checked before the file is opened, so a refusal leaves the earlier CONCAT.stmp and its record
  // in place.
  refuseOversizedJoin(list);
  std::int32_t a = takeNextSlotNumber(list);
  std::int32_t b = takeNextSlotNumber(list);
  if (a <= 0) return;
  openConcatFile();
  bool firstPair = true;
  while (a > 0) {
    chooseJoinDirections(a, b, firstPair);
    firstPair = false;
    appendSlotToConcat(a);
    a = b;
    b = takeNextSlotNumber(list);
  }
  closeConcatFile();
  patternSlot(concatSlot).selectFLAG = 1;
  patternSlot(concatSlot).Reverse = false;
}

void stitchCurrentPattern() { stitchPatternFile(currentSelectionSlot); }

void stitchPatternFile(std::int32_t slot) {
  // Written as a negation so that a value that is not a number is refused too. With a length of 0,
  // stitchAlongSegment would not move forward.
  if (!(stitchPrepSettings.stitchLength > 0)) {
    throw PrintRoadError("Stitch Length", "The stitch length must be greater than 0.");
  }
  openStitchOutSlot(slot);
  try {
    const bool found = readStitchFile(slot);
    stitchSegments(found ? patternSlot(slot).Segments : 0);
  } catch (...) {
    stitchOutFileNumber = 0;
    // The unfinished file is dropped, and the first error is passed on instead of one from
    // closing.
    stitchOutFile.abandon();
    throw;
  }
  closeStitchOutFile();
  patternSlot(stitchOutSlot).selectFLAG = 1;
  patternSlot(stitchOutSlot).Reverse = false;
  showStitchedSelection(stitchOutSlot);
}

// Here p to e is the unstitched rest of the current segment and s to f the next one. On return p
// and e describe what is left of the next segment, ready for another call.
void stitchJunction(StitchPoint& p, StitchPoint& e, StitchPoint& s, StitchPoint& f) {
  const bool gapOpen = distance(e, s) > stitchPrepSettings.smallestGapKept;
  if (!gapOpen) joinAtMidpoint(e.x, e.y, s.x, s.y);
  // Both angles are taken after the ends may have been moved together and before stitching moves
  // p, when only a short rest might be left to measure.
  const double alpha = angle(p, e);
  const double beta = angle(s, f);
  stitchAlongSegment(p, e);
  if (gapOpen || angleDifference(beta, alpha) > stitchPrepSettings.cornerLimit) {
    // At an open gap or a sharp corner the rest is stitched right up to e, so a stitch ends there.
    // After a gap, stitching resumes at s and nothing is written across it.
    writeStitchBetween(p, e);
  } else {
    s = p;  // the rest of A is carried into B: the stitching cuts the corner
  }
  stitchAlongSegment(s, f);
  p = s;
  e = f;
}

void stitchAlongSegment(StitchPoint& p, const StitchPoint& t) {
  const double length = stitchPrepSettings.stitchLength;
  while (anotherStitchFits(distance(p, t), length)) {
    // The direction is worked out afresh for each stitch, because p has been rounded to four
    // decimals; aiming at t again keeps the rounding from adding up.
    const double theta = angle(p, t) * kPi / 180;
    StitchPoint next{p.x + length * std::cos(theta), p.y + length * std::sin(theta)};
    writeStitchBetween(p, next);
    p = next;
  }
}

// Rounds the caller's own variables, so the next stitch starts exactly where this one ends in the
// file. A length of 0.1 at 45 degrees gives 0.0707107, stored and carried on as 0.0707.
void writeStitch(double& x1, double& y1, double& x2, double& y2) {
  x1 = roundToDecimals(x1, kStitchDecimals);
  y1 = roundToDecimals(y1, kStitchDecimals);
  x2 = roundToDecimals(x2, kStitchDecimals);
  y2 = roundToDecimals(y2, kStitchDecimals);
  writeRoundedStitchOutLine(x1, y1, x2, y2, kStitchDecimals);
  updateSlotExtents(stitchOutSlot, x1, y1, x2, y2);
  ++patternSlot(stitchOutSlot).Segments;
}

void joinAtMidpoint(double& x1, double& y1, double& x2, double& y2) {
  x1 = (x1 + x2) / 2;
  y1 = (y1 + y2) / 2;
  x2 = x1;
  y2 = y1;
}

void openConcatFile() {
  // With 5 pattern slots the join takes record 6, and stitching it puts the stitches in record 7.
  concatSlot = patternCount + 1;
  resetPatternSlot(concatSlot);
  PatternExtents& record = patternSlot(concatSlot);
  record.StitchFileName = tmpFilePath("CONCAT.stmp");
  concatFile.open(record.StitchFileName);
  concatFileNumber = 1;
}

void appendConcatSegment(double x1, double y1, double x2, double y2) {
  // The values come from single precision, where 0.1 would be written as 0.100000001490116 with 15
  // digits; 7 digits give back 0.1.
  concatFile.write(stitchFileLine(x1, y1, x2, y2, 7));
  updateSlotExtents(concatSlot, x1, y1, x2, y2);
  ++patternSlot(concatSlot).Segments;
}

void closeConcatFile() {
  concatFileNumber = 0;
  concatFile.close();
}

void openStitchOutSlot(std::int32_t stitchedSlot) {
  stitchOutSlot = stitchedSlot + 1;
  resetPatternSlot(stitchOutSlot);
  patternSlot(stitchOutSlot).StitchFileName = tmpFilePath("STITCHOUT.stmp");
  openStitchOutFile();
}

void openStitchOutFile() {
  stitchOutFile.open(tmpFilePath("STITCHOUT.stmp"));
  stitchOutFileNumber = 1;
}

// Writes to the file alone: the slot's extents and Segments do not change, unlike with
// writeStitch. The caller's values are not rounded either.
void writeStitchOutLine(double x1, double y1, double x2, double y2, int decimals) {
  writeRoundedStitchOutLine(roundToDecimals(x1, decimals), roundToDecimals(y1, decimals),
                            roundToDecimals(x2, decimals), roundToDecimals(y2, decimals), decimals);
}

void closeStitchOutFile() {
  stitchOutFileNumber = 0;
  stitchOutFile.close();
}

}  // namespace farnolia
