/*
 * Turns a pattern file into one normalised point list, holds that list as the current pattern and
 * draws it in the pattern preview. A load has a fixed order: the reader for the extension fills
 * the segment buffer, segmentsToPoints flattens the segments into patternPoints, and
 * normalizePatternPoints centres and scales them and writes the reserved cells. The table, its
 * counts and loadedPatternPath are shared state, so loading one pattern replaces the points of the
 * last. Whoever calls loadPatternPoints must set or clear loadedPatternPath afterwards, or
 * loadBlockPattern could take another pattern's points for its own.
 */
#include "quilt/pattern_points.h"

#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "pattern/arc_flattener.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "quilt/block_grid.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "shell/file_dialog.h"
#include "shell/file_helpers.h"

namespace farnolia {

PatternPointTable patternPoints;
std::int32_t pointFillCount = 0;
std::int32_t patternPointCount = 0;
std::string loadedPatternPath;
float rawPatternWidth = 0;
float rawPatternHeight = 0;
double patternDiagonal = 0;
PatternFileReaders patternFileReaders;

namespace {

constexpr int kFlattenSteps = 50;
constexpr float kFitShare = 0.95f;
constexpr float kPreviewSide = 8.0f;

// Set by a conversion that dropped points past the limit; told once when it ends.
bool pointsDropped = false;

// Changes only the bytes A to Z, whatever the locale, so "TPF" becomes "tpf" and other bytes stay
// as they are.
std::string lowerCaseAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The reader of the file's kind tells about the files it refuses itself; what no reader told
// goes to `untold`.
std::int16_t readPatternFileByKind(const std::string& path, std::string* untold) {
  const std::string extension = lowerCaseAscii(extensionOf(path));
  // Stays empty both for an unknown extension and for a kind whose reader is not installed; the
  // two end in the same refusal below.
  std::function<std::int16_t(const std::string&)> reader;
  if (extension == "tpf") reader = patternFileReaders.tpf;
  if (extension == "tpx") reader = patternFileReaders.tpx;
  if (!reader) {
    if (untold) *untold = "Only .tpf and .tpx files hold patterns.";
    return 0;
  }
  try {
    return reader(path);
  } catch (const std::exception&) {
    // A reader that throws has not given its own result, so the exception is turned into an
    // ordinary failure with a reason.
    if (untold) *untold = "It could not be read to its end.";
    return 0;
  }
}

// A path that is no cancelled dialog's answer, not empty, and names an existing file.
bool isReadablePath(const std::string& path) {
  return !path.empty() && checkDialogResult(path) != dialogCancelAnswer && fileExists(path);
}

void addVertex(float x, float y, const Segment& segment) {
  addPatternPoint(x, y, segment.getColor(0));
}

void tellPointsDropped() {
  askUser("Pattern Too Large",
          "This pattern exceeds " + std::to_string(kMaxPatternPoints) +
              " points and will be clipped",
          "", "OK", "");
}

void writeReservedCell(Block& cell, float width, float height, float endToEnd, int column,
                       int row) {
  // The fit is written through blockGrid(column, row), so column and row must name the same cell
  // as `cell`. That cell's Width and Height must already be set, because the fit is taken from
  // them.
  cell.PatWidth = width;
  cell.PatHeight = height;
  cell.EndToEnd = endToEnd;
  fitPatternToBlock(column, row);
  // For the selection cell these are interim values: showSelection replaces them with the raw
  // extents after the load.
  cell.ScaleH = 1;
  cell.ScaleV = 1;
}

}  // namespace

void reportPatternNotRead(const std::string& path, const std::string& reason) {
  askUser(kPatternNotRead,
          fileNotReadText("pattern file", path, reason,
                          "Check that it is a pattern file (.tpf or .tpx), or choose another."),
          "", "OK", "");
}

void clearPreview() {
  quiltWindow.picPattern.picture().Cls();
  quiltWindow.txtPatternName.clear();
  quiltWindow.picPattern.picture().Scale(0, 0, kPreviewSide, kPreviewSide);
}


PatternPoint& PatternPointTable::operator()(std::int32_t row) {
  if (row < 0 || row >= kPatternPointRows) {
    throw std::out_of_range("patternPoints(" + std::to_string(row) + ") is outside 0..1000000");
  }
  return rows_.get()[row];
}

// Casting const away lets both overloads share one range check; nothing is written through the
// reference.
const PatternPoint& PatternPointTable::operator()(std::int32_t row) const {
  return const_cast<PatternPointTable&>(*this)(row);
}

int reservedCellsOf(int column, int row) {
  if (isPatternSelectionCell(column, row)) return rcPatternSelection;
  if (isClipboardCell(column, row)) return rcClipboard;
  return rcNone;
}

namespace {

// The selection cell as a read starts it: empty, centred in the 8 x 8 preview.
void startSelectionCell() {
  // The 8 x 8 size has to be in place before the load, since normalising fits the pattern to it:
  // PermaScaleH and PermaScaleV become 0.95 x 8 = 7.6.
  clearBlock(kPatternSelectionCol, kPatternSelectionRow);
  Block& cell = patternSelectionCell();
  cell.xOffset = kPreviewSide / 2;
  cell.yOffset = kPreviewSide / 2;
  cell.Width = kPreviewSide;
  cell.Height = kPreviewSide;
  quiltWindow.picPattern.picture().Scale(0, 0, kPreviewSide, kPreviewSide);
}

void showSelection(const std::string& path) {
  Block& cell = patternSelectionCell();
  cell.ScaleH = rawPatternWidth;
  cell.ScaleV = rawPatternHeight;
  quiltWindow.picPattern.picture().Cls();
  // The path is stored here and in the cell before drawing, because drawPatternPreview goes
  // through loadBlockPattern. With the two equal it draws the points already held; otherwise it
  // would read the file again and set ScaleH and ScaleV back to 1.
  loadedPatternPath = path;
  cell.Pattern = path;
  drawPatternPreview(kPatternSelectionCol, kPatternSelectionRow);
  quiltWindow.txtPatternName = fileNameOf(path);
  quiltWindowChanged();
}

}  // namespace

bool readPatternForQuilt(const std::string& path) {
  std::string chosen;
  try {
    chosen = path.empty() ? fileDialog.getOpenPatternName() : path;
    if (!isReadablePath(chosen)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // A refused read keeps the selection the user had; its preview and name are not touched.
  const Block kept = patternSelectionCell();
  try {
    startSelectionCell();
    std::string untold;
    if (loadPatternPoints(chosen, rcBoth, &untold) == 1) {
      showSelection(chosen);
      return true;
    }
    // An empty `untold` means that the reader has already spoken to the user, so a second message
    // is avoided.
    if (!untold.empty()) reportPatternNotRead(chosen, untold);
  } catch (const std::exception&) {
    // Falls through to the refusal: the selection goes back to what it was.
  }
  patternSelectionCell() = kept;
  // The points no longer belong to the pattern loaded before: let the next render reload.
  loadedPatternPath.clear();
  return false;
}

bool usePatternPreview(const std::string& path, const std::function<void(const Picture&)>& use) {
  const Block keptCell = patternSelectionCell();
  const std::string keptName = quiltWindow.txtPatternName;
  Picture& preview = quiltWindow.picPattern.picture();
  const Picture keptPreview = preview;
  bool drawn = false;
  try {
    startSelectionCell();
    if (loadPatternPoints(path, rcBoth) == 1) {
      showSelection(path);
      use(preview);
      // Reached only when `use` has returned; an exception from it also ends in false, and the
      // restoring below still runs.
      drawn = true;
    }
  } catch (const std::exception&) {
    drawn = false;
  }
  patternSelectionCell() = keptCell;
  quiltWindow.txtPatternName = keptName;
  // Scale takes two corners while the picture keeps a corner and a size, so the far corner is left
  // + width and top + height.
  preview.Scale(keptPreview.ScaleLeft, keptPreview.ScaleTop,
                keptPreview.ScaleLeft + keptPreview.ScaleWidth,
                keptPreview.ScaleTop + keptPreview.ScaleHeight);
  preview.copyFrom(keptPreview);
  // The points held are this file's now: the next render reloads its own.
  loadedPatternPath.clear();
  quiltWindowChanged();
  return drawn;
}

std::int16_t loadPatternPoints(const std::string& path, int cells, std::string* untold) {
  patternPointCount = 0;
  const std::int16_t result = readPatternFileByKind(path, untold);
  // Without a successful read the segment buffer is not converted, and patternPointCount stays at
  // the 0 set above.
  if (result != 1) return result;
  segmentsToPoints();
  if (pointFillCount == 0) {
    if (untold) *untold = "It holds no lines.";
    return 0;
  }
  // normalizePatternPoints works on patternPointCount rows, so the count is set before the call
  // and taken back to 0 if it refuses.
  patternPointCount = pointFillCount;
  if (!normalizePatternPoints(cells)) {
    patternPointCount = 0;
    if (untold) *untold = "All of its points lie on one spot.";
    return 0;
  }
  return 1;
}

bool loadBlockPattern(int column, int row) {
  Block& block = blockGrid(column, row);
  if (block.Pattern.empty()) return false;
  if (block.Pattern != loadedPatternPath) {
    const std::string path = block.Pattern;  // the load may rewrite this very cell
    loadPatternPoints(path, reservedCellsOf(column, row));
    loadedPatternPath = path;
  }
  // When the path was already held, no load ran, so the count alone tells how the earlier load
  // went. A file that failed once gives false here without being read again.
  return patternPointCount > 0;
}

void segmentsToPoints() {
  pointFillCount = 0;
  pointsDropped = false;
  const std::int32_t count = segmentCount();
  if (count <= 0) return;

  // Each segment adds its start and then its own points, and addPatternPoint drops the repeats at
  // the joints. Lines (0,0)-(1,0) and (1,0)-(1,1) offer five points but store three: (0,0), (1,0)
  // and (1,-1), the last with its y negated.
  const Segment& first = patternSegment(0);
  addVertex(first.Vx1, first.Vy1, first);
  addSegmentPoints(0);
  for (std::int32_t i = 1; i < count; ++i) {
    const Segment& previous = patternSegment(i - 1);
    const Segment& current = patternSegment(i);
    // The comparison is exact, so even a tiny gap between two segments lifts the pen.
    if (current.Vx1 != previous.Vx2 || current.Vy1 != previous.Vy2) {
      // The previous segment is closed at its true end before the separator, since the points
      // added for it need not reach that end. For a line this is a repeat and is dropped.
      addVertex(previous.Vx2, previous.Vy2, previous);
      // Both values go through addPatternPoint, which negates y; the row is still recognised as a
      // separator by its x.
      addVertex(kPenUp, kPenUp, previous);
    }
    addVertex(current.Vx1, current.Vy1, current);
    addSegmentPoints(i);
  }
  const Segment& last = patternSegment(count - 1);
  addVertex(last.Vx2, last.Vy2, last);

  if (pointsDropped) tellPointsDropped();
}

void addSegmentPoints(std::int32_t index) {
  const Segment& segment = patternSegment(index);
  switch (segment.linetype) {
    case ltLine:
      addVertex(segment.Vx2, segment.Vy2, segment);
      break;
    case ltSpline:
    case ltParabola:
      addSplinePoints(index, segment.getColor(0));
      break;
    case ltArc:
      addArcPoints(index, segment.getColor(0));
      break;
    // Other line types add nothing of their own. As segmentsToPoints supplies both ends, such a
    // segment comes out as a straight line.
    default:
      break;
  }
}

namespace {
void addFlattenedPoints(const PointList& points, int count, std::int32_t pen) {
  // Index 0 is left out; segmentsToPoints has already added the segment's start before the curve's
  // points. A count of 0 or 1 adds nothing.
  for (int k = 1; k < count; ++k) {
    addPatternPoint(static_cast<float>(points[k].x), static_cast<float>(points[k].y), pen);
  }
}
}  // namespace

void addSplinePoints(std::int32_t index, std::int32_t pen) {
  PointList points{};
  const int count =
      theArcFlattener.getSplinePoints(points, fmPoints, patternSegment(index), kFlattenSteps);
  addFlattenedPoints(points, count, pen);
}

void addArcPoints(std::int32_t index, std::int32_t pen) {
  PointList points{};
  const int count = theArcFlattener.getArc(points, fmPoints, patternSegment(index), kFlattenSteps);
  addFlattenedPoints(points, count, pen);
}

void addPatternPoint(float x, float y, std::int32_t pen) {
  const std::int32_t k = pointFillCount;
  const float storedY = -y;
  // The first point has no row before it to compare with, so it is stored unconditionally.
  if (k == 0) {
    patternPoints(0) = {x, storedY, static_cast<float>(pen)};
    countPatternPoint();
    pointsDropped = false;
    return;
  }
  // The last row filled here is 999,999; further points only set the flag that segmentsToPoints
  // reports at the end.
  if (k < kMaxPatternPoints) {
    const PatternPoint& before = patternPoints(k - 1);
    // Compared in stored form, with y already negated. The pen is not compared, so a joint between
    // two colours keeps the colour of the earlier segment.
    if (x == before.x && storedY == before.y) return;
    // The pen is kept as a float, which holds whole numbers exactly up to 16,777,216.
    patternPoints(k) = {x, storedY, static_cast<float>(pen)};
    countPatternPoint();
    return;
  }
  pointsDropped = true;
}

void countPatternPoint() { ++pointFillCount; }

bool normalizePatternPoints(int cells) {
  const std::int32_t count = patternPointCount;
  if (count <= 0) return false;
  const PatternPoint* rows = patternPoints.data();

  // Row 0 seeds the extents without a separator test; segmentsToPoints puts the start of the first
  // segment there.
  float leastX = rows[0].x, leastY = rows[0].y, greatestX = rows[0].x, greatestY = rows[0].y;
  for (std::int32_t i = 1; i < count; ++i) {
    // Counted as a point, a separator would stretch the extents to -100000 and shrink the real
    // pattern to almost nothing.
    if (isSeparator(rows[i])) continue;
    leastX = std::fmin(leastX, rows[i].x);
    greatestX = std::fmax(greatestX, rows[i].x);
    leastY = std::fmin(leastY, rows[i].y);
    greatestY = std::fmax(greatestY, rows[i].y);
  }
  float width = greatestX - leastX;
  float height = greatestY - leastY;
  const double diagonal =
      std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
  // Written as a negation so that NaN is refused along with 0. This comes before the first write,
  // so a refusal leaves points and cells as they were.
  if (!(diagonal > 0) || !std::isfinite(diagonal)) return false;

  // The sum is taken in double so that two large float extents cannot overflow.
  const float centreX = static_cast<float>((static_cast<double>(leastX) + greatestX) / 2);
  const float centreY = static_cast<float>((static_cast<double>(leastY) + greatestY) / 2);
  // Extents of 30 x 40 have a diagonal of 50, so x ends up in -0.3 to 0.3 and y in -0.4 to 0.4.
  // Separators keep their values, or isSeparator would no longer find them.
  for (std::int32_t i = 0; i < count; ++i) {
    PatternPoint& p = patternPoints(i);
    if (isSeparator(p)) continue;
    p.x = static_cast<float>((p.x - centreX) / diagonal);
    p.y = static_cast<float>((p.y - centreY) / diagonal);
  }
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  rawPatternWidth = width;
  rawPatternHeight = height;
  patternDiagonal = diagonal;

  const float patWidth = static_cast<float>(width / diagonal);
  const float patHeight = static_cast<float>(height / diagonal);
  // `rows` points into the table just rescaled, so this distance is in normalised units like
  // patWidth: a 30 x 40 pattern running from its left edge to its right gives 0.6.
  const float endToEnd = std::fabs(rows[0].x - rows[count - 1].x);
  if (cells & rcPatternSelection) {
    // This is the index of the last row, not the number of rows: three points give 2. Separators
    // are counted too.
    patternSelectionCell().NumPoints = count - 1;
    writeReservedCell(patternSelectionCell(), patWidth, patHeight, endToEnd,
                      kPatternSelectionCol, kPatternSelectionRow);
  }
  if (cells & rcClipboard) {
    writeReservedCell(clipboardCell(), patWidth, patHeight, endToEnd, kClipboardCol,
                      kClipboardRow);
  }
  return true;
}

void fitPatternToBlock(int column, int row) {
  Block& cell = blockGrid(column, row);
  // Using the smaller side for both directions keeps the pattern's proportions. A 10 x 6 cell
  // gives 5.7 for both, and as the diagonal is 1 no extent exceeds that.
  const float side = cell.Height >= cell.Width ? cell.Width : cell.Height;
  cell.PermaScaleH = kFitShare * side;
  cell.PermaScaleV = kFitShare * side;
}

void drawPatternPreview(int column, int row) {
  // Success means at least one point, which makes reading row 0 below valid. It may also rewrite
  // this cell's scales, so they are read afterwards.
  if (!loadBlockPattern(column, row)) return;
  const Block& cell = blockGrid(column, row);
  const float originX = cell.xOffset + cell.ScootH;
  const float originY = cell.yOffset + cell.ScootV;
  const float scaleX = cell.PermaScaleH;
  const float scaleY = cell.PermaScaleV;
  Picture& preview = quiltWindow.picPattern.picture();
  const PatternPoint* rows = patternPoints.data();
  const std::int32_t count = patternPointCount;

  auto placedX = [&](std::int32_t i) { return originX + scaleX * rows[i].x; };
  // The table holds y negated; the second negation brings back the direction of the pattern file.
  auto placedY = [&](std::int32_t i) { return originY + scaleY * -rows[i].y; };
  auto pixelOf = [&](double x, double y) {
    return std::pair{std::floor(preview.toPixelX(x)), std::floor(preview.toPixelY(y))};
  };

  // Lines that stay within the pen's pixel add nothing to the picture; skipping them draws the
  // same pixels, as a line is laid between the pixels of its ends.
  const bool skipWithinPixel = !preview.isRecording();
  double penX = placedX(0), penY = placedY(0);
  auto penPixel = pixelOf(penX, penY);
  for (std::int32_t i = 1; i < count; ++i) {
    if (isSeparator(rows[i])) {
      // The row after a separator only moves the pen. Stepping over it here keeps a line from
      // being drawn across the gap.
      if (++i >= count) break;  // a separator at the end ends the drawing
      penX = placedX(i);
      penY = placedY(i);
      penPixel = pixelOf(penX, penY);
      continue;
    }
    const double x = placedX(i), y = placedY(i);
    const auto pixel = pixelOf(x, y);
    // The pen stays where it was, so short steps add up. From 0.0, points at 0.3, 0.6 and 0.9
    // pixels are skipped, and the one at 1.2 draws a line from 0.0.
    if (skipWithinPixel && pixel == penPixel) continue;
    preview.Line(penX, penY, x, y, kBlack);
    penX = x;
    penY = y;
    penPixel = pixel;
  }
}

float clampValue(float& value, float minimum, float maximum) {
  // NaN fails both comparisons and comes back unchanged.
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return value;
}

}  // namespace farnolia
