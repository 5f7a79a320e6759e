/*
 * Holds the stitch path's arrays and moves stitches between them. A flat line table is checked and
 * loaded into "a"; copying, or transforming through placement_, carries entries on to "b" or a
 * border array, and Move takes "stitches" to "border2". Three arrays lie over zeroed storage of
 * fixed size, while a border array must be resized before its entries are written. Section data
 * does not follow entry changes by itself: loadArray, doTransform into "b" and Move rebuild it,
 * while copyArray, transformInto and the border transform leave it as it was.
 */
#include "stitchpath/plot_object.h"

#include <cctype>
#include <string>
#include <vector>

#include "pattern/flat_lines.h"
#include "common/rounding.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

plotObject thePlotObject;

namespace {

constexpr std::size_t kFixedEntries = static_cast<std::size_t>(kStitchArrayLastEntry) + 1;

std::string lowerCase(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// Tests the form in which a coordinate is stored: its thousandths must fit 32 bits, which puts the
// limit near 2,147,483 inches.
bool fitsThousandths(double inches) {
  std::int32_t stored = 0;
  return roundInto(inches * 1000.0, stored);
}

}  // namespace

// Zeroed storage: the pages of a large array are only touched as its entries are written.
plotObject::EntryStorage plotObject::allocateEntries() { return EntryStorage(kFixedEntries); }

// The storage members are declared before the arrays and so are initialised first; the spans would
// otherwise be taken from pointers not yet set.
plotObject::plotObject()
    : entriesA_(allocateEntries()),
      entriesB_(allocateEntries()),
      entriesStitches_(allocateEntries()),
      a_(std::span<singleSegment>(entriesA_.get(), kFixedEntries)),
      b_(std::span<singleSegment>(entriesB_.get(), kFixedEntries)),
      stitches_(std::span<singleSegment>(entriesStitches_.get(), kFixedEntries)) {}

double plotObject::stitchesPerInch() {
  // The replacement is written back: a stored 5.9 becomes 8, while 6 stays.
  if (stitchesPerInch_ < 6) stitchesPerInch_ = 8;
  return stitchesPerInch_;
}

void plotObject::setStitchesPerInch(double value) {
  stitchesPerInch_ = value;
  if (stitchesPerInch_ < 6) stitchesPerInch_ = 8;
}

void plotObject::Init() {
  // A new border array has entry 0 only, so without this resize the write to entry 1 below would
  // throw.
  border1_.resize(1);
  border2_.resize(1);
  for (plotArray* array : {&a_, &b_, &stitches_, &border1_, &border2_}) {
    array->entry(1) = singleSegment{};
  }
  a_.count = 0;
  b_.count = 0;
  stitches_.count = 0;
  drawingWidth = 1;
}

plotArray* plotObject::findArray(std::string_view name) {
  const std::string lowered = lowerCase(name);
  if (lowered == "a") return &a_;
  if (lowered == "b") return &b_;
  if (lowered == "stitches") return &stitches_;
  if (lowered == "border1") return &border1_;
  if (lowered == "border2") return &border2_;
  return nullptr;
}

StitchResult plotObject::loadArray(const FlatLineTable& table, std::int32_t n, double /*flag*/) {
  if (n > kStitchArrayLastEntry) return tooManyStitchesResult();
  // Every row is checked before "a" is touched, so a bad last row still leaves the old contents
  // whole.
  for (std::int32_t row = 1; row <= n; ++row) {
    const FlatLine& line = table(row);
    if (!fitsThousandths(line.x1) || !fitsThousandths(line.y1) || !fitsThousandths(line.x2) ||
        !fitsThousandths(line.y2)) {
      return stitchProblem(StitchOutcome::badCoordinates, "Cannot Load Lines",
                           "Line " + std::to_string(row) +
                               " lies too far out to be stitched. Nothing was loaded.");
    }
  }
  a_.count = 0;
  DrawingRowPoints points;
  for (std::int32_t row = 1; row <= n; ++row) {
    const FlatLine& line = table(row);
    double x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
    // Works on local copies, because hold may move the ends of very short rows. The helper lives
    // across the loop, since a row's start can depend on the row before it.
    points.hold(x1, y1, x2, y2);
    ++a_.count;
    a_.entry(row).setSegment(x1, y1, x2, y2, line.colour);
  }
  buildStitchSections(a_, a_.count);
  return stitchSuccess();
}

void plotObject::copyArray(const std::string& source, const std::string& target) {
  const std::string pair = lowerCase(source) + lowerCase(target);
  plotArray* from = nullptr;
  plotArray* to = nullptr;
  if (pair == "ab") {
    from = &a_;
    to = &b_;
  } else if (pair == "ba") {
    from = &b_;
    to = &a_;
  } else {
    return;
  }
  for (std::int32_t i = 1; i <= from->count; ++i) {
    const singleSegment& entry = from->entry(i);
    to->entry(i).setSegment(entry.x1(), entry.y1(), entry.x2(), entry.y2(), entry.kolor());
  }
  to->count = from->count;
}

void plotObject::resetTransform() { placement_.resetTransform(); }

void plotObject::SetTranslateMatrix(double dx, double dy) { placement_.SetTranslateMatrix(dx, dy); }

void plotObject::SetScaleMatrix(double sx, double sy) { placement_.SetScaleMatrix(sx, sy); }

void plotObject::setRotateMatrixDeg(double degrees) {
  placement_.SetRotateMatrix(degrees * kStitchPi / 180.0);
}

void plotObject::setRotateMatrixRad(double radians) { placement_.SetRotateMatrix(radians); }

namespace {

void transformEntry(const Transform& transform, const singleSegment& from, singleSegment& to) {
  // Both points are worked out before the target is written, so from and to may be the same entry,
  // as when "b" is transformed in place.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  transform.transformToNewPoint(from.x1(), from.y1(), x1, y1);
  transform.transformToNewPoint(from.x2(), from.y2(), x2, y2);
  to.setSegment(x1, y1, x2, y2, from.kolor());
}

}  // namespace

void plotObject::doTransform(const std::string& source, const std::string& target) {
  const std::string pair = lowerCase(source) + lowerCase(target);
  if (pair == "ab" || pair == "bb") {
    plotArray& from = pair == "ab" ? a_ : b_;
    b_.count = from.count;
    for (std::int32_t i = 1; i <= b_.count; ++i) {
      transformEntry(placement_, from.entry(i), b_.entry(i));
    }
    buildStitchSections(b_, b_.count);
  } else if (pair == "border1border2") {
    border2_.resize(border1_.count);
    border2_.count = border1_.count;
    for (std::int32_t i = 1; i <= border1_.count; ++i) {
      transformEntry(placement_, border1_.entry(i), border2_.entry(i));
    }
  }
}

bool plotObject::transformInto(const plotArray& source, plotArray& target, std::int32_t n) {
  // The limit is the source's last index, not its count, so entries above the count are accepted
  // too.
  if (!target.resizable() || n < 0 || n > source.lastIndex()) return false;
  // Results are gathered apart from the target, so an overflow part-way leaves it unchanged.
  // Source and target may also be the same array, since resizing waits until all entries are read.
  std::vector<singleSegment> moved(static_cast<std::size_t>(n) + 1);
  try {
    for (std::int32_t i = 1; i <= n; ++i) {
      transformEntry(placement_, source.entry(i), moved[static_cast<std::size_t>(i)]);
    }
  } catch (const NumberOverflow&) {
    return false;
  }
  target.resize(n);
  for (std::int32_t i = 1; i <= n; ++i) target.entry(i) = moved[static_cast<std::size_t>(i)];
  target.count = n;
  return true;
}

void plotObject::Move(const std::string& /*from*/, const std::string& /*to*/) {
  // Must come before the copy, as entry() throws for an index beyond the current size.
  border2_.resize(stitches_.count);
  for (std::int32_t i = 1; i <= stitches_.count; ++i) {
    border2_.entry(i) = stitches_.entry(i);
  }
  border2_.count = stitches_.count;
  buildStitchSections(border2_, border2_.count);
}

}  // namespace farnolia
