/*
 * Puts the loaded pattern into stitching order, once as a centred point list and once as a preview
 * cut into stitches. recomputeStitchPreview runs the preview: the pattern's lines go into
 * stitchSegments, are cut into stitches written to a file, and the file is read back over the same
 * table and drawn. The table therefore holds lines before the reading and stitches after it, so
 * the cutting has to be finished first. SewParameters.TotalStitches changes its meaning along with
 * the table, and previewStitchCounter carries the written count from one stage to the other.
 */
#include "machinewindow/stitch_out_preview.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/rounding.h"
#include "common/text_file.h"
#include "documents/work_folders.h"
#include "shell/file_helpers.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "platform/picture.h"
#include "print/angle_difference.h"
#include "print/stitch_generator.h"
#include "print/stitch_out_file.h"
#include "shell/startup.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

std::vector<SewPoint> sewPointList;
bool stitchPreviewTruncated = false;

namespace {

constexpr double kPi = 3.14159265358979;

// Calls take(x1, y1, x2, y2) for every row (rowAt(row), a FlatLine) in stitching order; stops
// when take returns false.
template <typename RowAt, typename Take>
void walkStitchingOrder(RowAt rowAt, Take take) {
  // Sections count from 1; entry 0 of patternSections holds the extents of the whole pattern, as
  // buildSewPointList uses it.
  for (std::int32_t p = 1; p <= sectionCount; ++p) {
    const PatternExtents& s = patternSections(sectionOrder.at(static_cast<std::size_t>(p)));
    if (!s.Reverse) {
      for (std::int32_t row = s.firstRow(); row <= s.lastRow(); ++row) {
        const FlatLine& l = rowAt(row);
        if (!take(l.x1, l.y1, l.x2, l.y2)) return;
      }
    } else {
      // A reversed section is sewn from its far end: the rows run backwards and each has its ends
      // swapped, so A-B, B-C comes out as C-B, B-A.
      for (std::int32_t row = s.lastRow(); row >= s.firstRow(); --row) {
        const FlatLine& l = rowAt(row);
        if (!take(l.x2, l.y2, l.x1, l.y1)) return;
      }
    }
  }
}

const FlatLine& drawnRow(std::int32_t row) { return flatLines(row); }

// The drawing's rows as the stitch path sews them: it loads them in the table's order and holds
// a row under half a thousandth as a point (DrawingRowPoints). Only the rows that changes are
// kept apart.
class RowsAsSewn {
 public:
  // The points held carry over from row to row, so the rows must pass through in table order,
  // whatever order the sections are sewn in.
  RowsAsSewn() {
    DrawingRowPoints points;
    for (std::int32_t row = 1; row <= flatLineCount; ++row) {
      // A copy, because hold changes the ends in place and the drawing must keep its own.
      FlatLine line = flatLines(row);
      points.hold(line.x1, line.y1, line.x2, line.y2);
      const FlatLine& drawn = flatLines(row);
      if (line.x1 != drawn.x1 || line.y1 != drawn.y1 || line.x2 != drawn.x2 ||
          line.y2 != drawn.y2) {
        changed_.emplace(row, line);
      }
    }
  }
  // The reference stays good as long as this object does, since the map is not changed after
  // construction.
  const FlatLine& operator()(std::int32_t row) const {
    const auto found = changed_.find(row);
    return found != changed_.end() ? found->second : flatLines(row);
  }

 private:
  std::unordered_map<std::int32_t, FlatLine> changed_;
};

bool writePreviewStitch(double x1, double y1, double x2, double y2) {
  // Tested before the write, so that the file does not outgrow the table it is read back into. The
  // flag tells this stop from a failed write, which also answers false.
  if (stitchOutLineCount >= kStitchSegmentEntries) {
    stitchPreviewTruncated = true;
    return false;
  }
  return writePreviewStitchLine(x1, y1, x2, y2);
}

// The preview file holds each coordinate to 3 decimals, read back in single precision.
double keptInPreviewFile(double inches) {
  // Goes through the same rounding and narrowing as a trip through the file, so lengths are judged
  // on the points the reader will get.
  return static_cast<float>(roundToDecimals(inches, 3));
}
constexpr StitchStore kPreviewFileStore{0.001, keptInPreviewFile};

// What is left of a line past its last whole stitch, as a stitch of its own; nothing where the
// file would hold its two ends as one point (the stitch before already ends there).
bool writeLastPreviewStitch(double x1, double y1, double x2, double y2) {
  // Leaving the stitch out counts as success, so the caller goes on.
  if (kPreviewFileStore.keepsAsOnePoint(x1, y1, x2, y2)) return true;
  return writePreviewStitch(x1, y1, x2, y2);
}

// The first of lines i .. lineCount of stitchSegments that has a length in the file; past
// lineCount when none has. A line of length 0 (a tiny line, a vertex repeated) sews nothing.
std::int32_t lineWithALength(std::int32_t i, std::int32_t lineCount) {
  for (; i <= lineCount; ++i) {
    const StitchSegment& line = stitchSegments(i);
    if (!kPreviewFileStore.keepsAsOnePoint(line.x1, line.y1, line.x2, line.y2)) return i;
  }
  return i;
}

}  // namespace

void buildSewPointList() {
  // Drops the old list and leaves the unused entry 0, so that rows start at 1.
  sewPointList.assign(1, SewPoint{});
  if (sectionCount >= 1) {
    sewPointList.reserve(static_cast<std::size_t>(patternSections(sectionCount).lastRow()) + 1);
  }
  const PatternExtents& whole = patternSections(0);
  // The shift takes the middle of the pattern to the middle of the area. With a width of 100 and a
  // pattern from 10 to 30 it is 50 - 20 = 30, which puts the pattern at 40 to 60.
  const double moveX = std::fabs(sewingAreaWidth) / 2.0 - (whole.minX + whole.maxX) / 2.0;
  const double moveY = std::fabs(sewingAreaHeight) / 2.0 - (whole.minY + whole.maxY) / 2.0;
  walkStitchingOrder(drawnRow, [&](double x1, double y1, double x2, double y2) {
    sewPointList.push_back({x1 + moveX, y1 + moveY, x2 + moveX, y2 + moveY, 0});
    return true;
  });
  SewParameters.TotalStitches = static_cast<std::int32_t>(sewPointList.size() - 1);
}

std::int32_t buildPreviewLines() {
  std::int32_t n = 0;
  walkStitchingOrder(RowsAsSewn(), [&](double x1, double y1, double x2, double y2) {
    // Checked before n is raised, so the last entry can be filled but not passed.
    if (n >= kStitchSegmentEntries) return false;
    stitchSegments(++n) = {static_cast<float>(x1), static_cast<float>(y1),
                           static_cast<float>(x2), static_cast<float>(y2)};
    return true;
  });
  SewParameters.TotalStitches = n;
  return n;
}

// x1, y1 move along as stitches are written and end at the last whole stitch; what remains up to
// x2, y2 is left to the caller.
bool stitchOutAlongLine(double& x1, double& y1, double x2, double y2, float stitchLength) {
  return cutWholeStitches(
      x1, y1, x2, y2, stitchLength, kPreviewFileStore,
      [&](double x, double y, double& ex, double& ey) {
        // The direction is taken anew from the point reached to the line's end, so a point
        // displaced by the file's rounding does not push the following stitches off course.
        const double theta = getAngle(x, y, x2, y2) * kPi / 180;
        ex = x + stitchLength * std::cos(theta);
        ey = y + stitchLength * std::sin(theta);
      },
      writePreviewStitch);
}

bool stitchOutJunction(double& ax1, double& ay1, double& ax2, double& ay2, double& bx1,
                       double& by1, double& bx2, double& by2, float stitchLength,
                       std::int32_t cornerLimit, double smallestGap) {
  const bool closed = getDistance(ax2, ay2, bx1, by1) <= smallestGap;
  // The two ends become one point before the directions are measured, so the turn is that of the
  // joined lines. The directions in turn are taken before the cutting moves the start points.
  if (closed) joinAtMidpoint(ax2, ay2, bx1, by1);
  const double dA = getAngle(ax1, ay1, ax2, ay2);
  const double dB = getAngle(bx1, by1, bx2, by2);
  if (!stitchOutAlongLine(ax1, ay1, ax2, ay2, stitchLength)) return false;
  if (!closed || angleDifference(dB, dA) > cornerLimit) {
    // At a kept corner or an open gap the rest of the first line becomes a short stitch, so that
    // the needle goes down at its very end.
    if (!writeLastPreviewStitch(ax1, ay1, ax2, ay2)) return false;
  } else {
    bx1 = ax1;
    by1 = ay1;
  }
  if (!stitchOutAlongLine(bx1, by1, bx2, by2, stitchLength)) return false;
  // The unsewn rest of the second line becomes the first line of the next junction, which is why
  // the ends are passed by reference.
  ax1 = bx1;
  ay1 = by1;
  ax2 = bx2;
  ay2 = by2;
  return true;
}

bool cutStitchLines(std::int32_t lineCount, float stitchLength, std::int32_t cornerLimit) {
  const double gap = stitchPrepSettings.smallestGapKept;
  const std::int32_t firstLine = lineWithALength(1, lineCount);
  if (firstLine > lineCount) return true;
  const StitchSegment& first = stitchSegments(firstLine);
  // Worked on as copies in double, since the junctions move these ends and the table should keep
  // its lines.
  double ax1 = first.x1, ay1 = first.y1, ax2 = first.x2, ay2 = first.y2;
  std::int32_t i = lineWithALength(firstLine + 1, lineCount);
  if (i > lineCount) {
    // A single line has no partner for a junction, so it is halved: 0 to 2 becomes 0 to 1 and 1 to
    // 2. The halves meet without gap or turn, so the rest of the first half carries into the
    // second. The loop below then has nothing to do.
    double bx1 = (ax1 + ax2) / 2, by1 = (ay1 + ay2) / 2, bx2 = ax2, by2 = ay2;
    ax2 = bx1;
    ay2 = by1;
    if (!stitchOutJunction(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, stitchLength, cornerLimit,
                           gap)) {
      return false;
    }
  }
  for (; i <= lineCount; i = lineWithALength(i + 1, lineCount)) {
    const StitchSegment& next = stitchSegments(i);
    double bx1 = next.x1, by1 = next.y1, bx2 = next.x2, by2 = next.y2;
    if (!stitchOutJunction(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, stitchLength, cornerLimit,
                           gap)) {
      return false;
    }
  }
  // No junction follows the last line, so its rest is written here to reach the end of the
  // pattern.
  return writeLastPreviewStitch(ax1, ay1, ax2, ay2);
}

std::string stitchOutPreviewPath() {
  return nativePath(workFolderPath("tmp") + "STITCHOUT.stmp").string();
}

bool readStitchOutFile(std::string* error) {
  SewParameters.TotalStitches = previewStitchCounter.TotalStitches;
  std::vector<std::string> lines;
  if (!readTextLines(SewParameters.filename, lines, error)) return false;
  // The smaller of the two counts, so the loop cannot index past the lines that were read.
  const std::int32_t count =
      std::min<std::int32_t>(SewParameters.TotalStitches, static_cast<std::int32_t>(lines.size()));
  for (std::int32_t k = 1; k <= count; ++k) {
    StitchSegment& s = stitchSegments(k);
    if (!parseStmpLine(lines[static_cast<std::size_t>(k - 1)], s.x1, s.y1, s.x2, s.y2)) {
      if (error) *error = "Line " + std::to_string(k) + " of " + SewParameters.filename + " is not a stitch.";
      SewParameters.TotalStitches = k - 1;
      return false;
    }
  }
  if (count < SewParameters.TotalStitches) {
    if (error) *error = SewParameters.filename + " ends early.";
    SewParameters.TotalStitches = count;
    return false;
  }
  return true;
}

void drawStitchOutPreview() {
  Picture* picture = machineViewPicture();
  if (!picture) return;
  picture->Cls();
  const RgbColor cyan = rgb(0, 255, 255);
  for (std::int32_t k = 1; k <= SewParameters.TotalStitches; ++k) {
    // Odd stitches are cyan and even ones black, so that neighbours can be told apart.
    const StitchSegment& s = stitchSegments(k);
    picture->Line(s.x1, s.y1, s.x2, s.y2, k % 2 == 1 ? cyan : kBlack);
  }
  if (stitchPreviewTruncated) {
    picture->ForeColor = rgb(255, 0, 0);
    picture->CurrentX = picture->ScaleLeft;
    picture->CurrentY = picture->ScaleTop;
    picture->Print("Preview stops at " + std::to_string(kStitchSegmentEntries) + " stitches");
    // Put back so that later text in this picture is not red.
    picture->ForeColor = kBlack;
  }
}

bool recomputeStitchPreview(std::int32_t stitchesPerInch, std::int32_t keepAngle,
                            std::string* error) {
  // A density of 0 would divide by zero in the stitch length below.
  if (!machinePatternLoaded() || stitchesPerInch <= 0) return true;
  if (Picture* picture = machineViewPicture()) picture->Cls();
  const std::int32_t lines = buildPreviewLines();
  // Held to the file's 3 decimals: 8 stitches per inch give 0.125, 12 give 0.083.
  const float stitchLength = static_cast<float>(roundToDecimals(1.0 / stitchesPerInch, 3));
  // The keep angle is the one between two lines, 180 being straight on, while the limit is a turn.
  // A keep angle of 150 gives 30, so corners turning by more than 30 degrees are kept.
  const std::int32_t cornerLimit = 180 - keepAngle;
  SewParameters.filename = stitchOutPreviewPath();
  stitchPreviewTruncated = false;
  if (!openPreviewStitchFile(SewParameters.filename, error)) return false;
  // A stop at the table's capacity answers false too, yet leaves stitches to show, so the run goes
  // on.
  cutStitchLines(lines, stitchLength, cornerLimit);
  previewStitchCounter.TotalStitches = stitchOutLineCount;
  if (!closePreviewStitchFile(error)) return false;
  const bool read = readStitchOutFile(error);
  // Drawn also after a bad line or an early end, with the stitches that came before it.
  drawStitchOutPreview();
  return read;
}

}  // namespace farnolia
