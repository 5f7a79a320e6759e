/*
 * Scales, measures and clears the flat line table and turns its rows into pattern segments. The
 * mail import chains the steps: read rows, build sections to learn the size, scale, fill the
 * pattern, write the file. Sizes come from section record 0, so they describe the rows as they
 * were when the sections were last built.
 */
#include "pattern/flat_line_utils.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "documents/pattern_file.h"
#include "machinewindow/output_extents.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"
#include "shell/mail_box.h"

namespace farnolia {

namespace {

constexpr double kImportedPatternSize = 800;
constexpr std::int32_t kSpareZeroRows = 10;
constexpr const char* kNothingToImportTitle = "Nothing to Import";

struct TableSize {
  float width = 0;
  float height = 0;
};

// Needs buildFlatSections to have run on a table with rows; on an empty one that call returns
// early and record 0 keeps its earlier extents.
TableSize wholeTableSize() {
  const PatternExtents& whole = patternSections(0);
  return {static_cast<float>(whole.maxX - whole.minX), static_cast<float>(whole.maxY - whole.minY)};
}

Segment straightSegmentOf(const FlatLine& row) {
  Segment segment;
  segment.Vx1 = static_cast<float>(row.x1);
  segment.Vy1 = static_cast<float>(row.y1);
  segment.Vx2 = static_cast<float>(row.x2);
  segment.Vy2 = static_cast<float>(row.y2);
  segment.linetype = ltLine;
  segment.setColor(row.colour);
  return segment;
}

std::string refuseImport(const std::string& prompt) {
  askUser(kNothingToImportTitle, prompt, "OK", "", "");
  return dialogCancelAnswer;
}

void zeroRow(FlatLine& row) { row = FlatLine{}; }

// A row count handed in as a number of any kind, as a whole row number within the table.
std::int32_t wholeRowNumber(double value) {
  const double whole = roundHalfEven(value);
  // Clamping while the value is still a double keeps a huge number from overflowing the cast.
  return static_cast<std::int32_t>(std::clamp(whole, 0.0, static_cast<double>(kFlatLineRows)));
}

}  // namespace

void scaleFlatLines(double factor) {
  for (std::int32_t r = 1; r <= flatLineCount; ++r) {
    FlatLine& row = flatLines(r);
    row.x1 *= factor;
    row.y1 *= factor;
    row.x2 *= factor;
    row.y2 *= factor;
  }
}

void flatLinesToPattern() {
  const std::int32_t rows = flatLineCount;
  const std::int32_t stored = std::min(rows, kMaxPatternSegments);
  // Rows count from 1 and pattern slots from 0, hence r - 1.
  for (std::int32_t r = 1; r <= stored; ++r) patternSegment(r - 1) = straightSegmentOf(flatLines(r));
  adjustSegmentCount(0);
  adjustSegmentCount(rows);
}

std::string convertMailSegToPattern() {
  if (flatLineCount == 0) return dialogCancelAnswer;
  const std::string chosen = fileDialog.getSavePatternName("");
  if (checkDialogResult(chosen) == dialogCancelAnswer) return dialogCancelAnswer;
  const std::string path = baseNameOf(chosen) + ".tpf";

  const std::int32_t rows = mailBox.readMailSegFile(flatLines);
  // Tested before flatLineCount is assigned, so a refused file leaves the count as it was.
  if (rows == kMailFileRefused) return dialogCancelAnswer;
  flatLineCount = rows;
  if (rows == 0) return refuseImport("The import holds no lines. No pattern file was written.");
  buildFlatSections();
  const TableSize size = wholeTableSize();
  const float larger = size.height > size.width ? size.height : size.width;
  // Written as a negated comparison so that NaN is refused along with zero; either would spoil the
  // division below.
  if (!(larger > 0) || !std::isfinite(larger)) {
    return refuseImport(
        "The imported lines all lie at one point and have no size. No pattern file was written.");
  }
  scaleFlatLines(kImportedPatternSize / larger);
  flatLinesToPattern();
  if (!writePatternFile(path)) return dialogCancelAnswer;
  return path;
}

void measureFlatLines() {
  buildFlatSections();
  const TableSize size = wholeTableSize();
  // The larger side serves both axes: a table 300 by 200 gives a 300 square with its centre at
  // 150, 150.
  const double larger = size.width > size.height ? size.width : size.height;
  outputCentreX = larger / 2;
  outputCentreY = larger / 2;
  outputAreaWidth = larger;
  outputAreaHeight = larger;
}

void clearFlatRows(double total, std::int32_t count) {
  // NaN would pass through the clamp in wholeRowNumber unchanged and reach the integer cast.
  if (std::isnan(total)) return;
  const std::int32_t rowTotal = wholeRowNumber(total);
  // A total of 20 and a count of 12 clear rows 12 to 30. The start is at least row 1, the end at
  // most the table's last row, and the 64-bit sum cannot overflow.
  const std::int32_t from = std::max(1, std::min(rowTotal, count));
  const std::int64_t to = std::min<std::int64_t>(
      static_cast<std::int64_t>(std::max(rowTotal, count)) + kSpareZeroRows, kFlatLineRows);
  for (std::int64_t r = from; r <= to; ++r) zeroRow(flatLines(static_cast<std::int32_t>(r)));
}

}  // namespace farnolia
