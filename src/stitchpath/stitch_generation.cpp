// Stitch generation: straight stitches of one length laid along the lines of an array, with
// the keep-angle rule at every junction, and the sections and extents of any array.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

// Consecutive line pairs share a line: the second line of one pair is the first of the next.
// When its start did not move in between, its direction is the same number, so the last one
// worked out is kept with the points it came from.
float directionOnce(double x1, double y1, double x2, double y2) {
  thread_local struct {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float direction = 0;
    bool held = false;
  } last;
  if (!(last.held && last.x1 == x1 && last.y1 == y1 && last.x2 == x2 && last.y2 == y2)) {
    last = {x1, y1, x2, y2, getLineDirection(x1, y1, x2, y2), true};
  }
  return last.direction;
}

// A row whose two ends are one point (a tiny line, a vertex repeated) sews nothing: the rows
// around it are stitched as if it were not there.
bool isARowOfLength0(const singleSegment& row) {
  return row.storedX1() == row.storedX2() && row.storedY1() == row.storedY2();
}

// The first row from `i` on that has a length; past `n` when none has.
std::int32_t rowWithALength(const plotArray& source, std::int32_t i, std::int32_t n) {
  while (i <= n && isARowOfLength0(source.entry(i))) ++i;
  return i;
}

}  // namespace

StitchResult plotObject::stitcheTate(const std::string& name) {
  clipFlags_ = 0;
  plotArray* source = findArray(name);
  if (source == &stitches_) source = nullptr;
  if (source != nullptr) {
    stitchArray(*source);
    if (stitchOverflow_) {
      stitches_.count = 0;
      stitches_.sections.clear();
      return tooManyStitchesResult();
    }
    if (stitches_.count == 0) {
      stitches_.sections.clear();  // no stale sections for an empty path
      return stitchSuccess();
    }
  }
  buildStitchSections(stitches_, stitches_.count);
  return stitchSuccess();
}

void plotObject::beginStitching() {
  stitchesAdded_ = 0;
  stitchOverflow_ = false;
  stitchLength_ = stitchesPerInch_ == 0 ? 0.1 : 1.0 / stitchesPerInch_;
}

void plotObject::stitchArray(plotArray& source) {
  beginStitching();
  const std::int32_t n = source.count;
  const std::int32_t firstRow = rowWithALength(source, 1, n);
  if (firstRow <= n) {
    const singleSegment& first = source.entry(firstRow);
    StitchLine current{first.x1(), first.y1(), first.x2(), first.y2()};
    std::int32_t i = rowWithALength(source, firstRow + 1, n);
    if (i > n) {
      const double midX = (current.x1 + current.x2) / 2;
      const double midY = (current.y1 + current.y2) / 2;
      current.x2 = midX;
      current.y2 = midY;
      StitchLine second{midX, midY, first.x2(), first.y2()};
      stitchLinePair(current, second, false);
      current = second;
    } else {
      for (bool walked = false; i <= n && !stitchOverflow_;
           i = rowWithALength(source, i + 1, n), walked = true) {
        const singleSegment& entry = source.entry(i);
        StitchLine next{entry.x1(), entry.y1(), entry.x2(), entry.y2()};
        stitchLinePair(current, next, walked);
        current = next;
      }
    }
    layLastStitch(current, source.entry(n).kolor());
  }
  stitches_.count = stitchOverflow_ ? 0 : stitchesAdded_;
}

void plotObject::stitchLinePair(StitchLine& a, StitchLine& b, bool aWalked) {
  // The lines meet where the gap between them is 0: where its square is (no root needed).
  const double gapX = a.x2 - b.x1;
  const double gapY = a.y2 - b.y1;
  const bool meet = gapX * gapX + gapY * gapY <= 0;
  const double directionA = directionOnce(a.x1, a.y1, a.x2, a.y2);
  const double directionB = directionOnce(b.x1, b.y1, b.x2, b.y2);
  // A line walked as the second of the pair before stays as that walk left it: walking it
  // again would add nothing.
  if (!aWalked) stitchAlongLine(a);
  if (!meet) {
    layLastStitch(a, 0);
  } else if (turnAngle(directionB, directionA) <= 180 - PreserveAngle) {
    b.x1 = a.x1;  // corner cut: the next line starts from the last stitch point
    b.y1 = a.y1;
  } else {
    layLastStitch(a, 0);
  }
  stitchAlongLine(b);
}

void plotObject::stitchAlongLine(StitchLine& line) {
  if (stitchOverflow_) return;
  cutWholeStitches(
      line.x1, line.y1, line.x2, line.y2, stitchLength_, kThousandthsStore,
      [&](double x, double y, double& nextX, double& nextY) {
        const double radians = getLineDirection(x, y, line.x2, line.y2) * kStitchPi / 180;
        nextX = x + std::cos(radians) * stitchLength_;
        nextY = y + std::sin(radians) * stitchLength_;
      },
      [&](double x1, double y1, double x2, double y2) {
        clipThenAddToStitches(x1, y1, x2, y2, 0);
        return !stitchOverflow_;
      });
}

void plotObject::layLastStitch(const StitchLine& line, std::int32_t colour) {
  clipThenAddToStitches(line.x1, line.y1, line.x2, line.y2, colour);
}

void plotObject::addStitch(double x1, double y1, double x2, double y2, std::int32_t colour) {
  // A stitch the store holds as one point is no stitch: the stitch before it already ends
  // there, the one after starts there. So goes the rest of a line walked back onto its last
  // stitch point or of a spike of a hair, and the piece of a stitch the area's edge leaves
  // where its cut point lies on the edge or within half a thousandth of it.
  if (kThousandthsStore.keepsAsOnePoint(x1, y1, x2, y2)) return;
  if (stitchesAdded_ >= kStitchArrayLastEntry) {
    stitchOverflow_ = true;
    return;
  }
  ++stitchesAdded_;
  stitches_.entry(stitchesAdded_).setSegment(x1, y1, x2, y2, colour);
}

void plotObject::evaluateAry(const std::string& name) {
  if (plotArray* array = findArray(name)) buildStitchSections(*array, array->count);
}

void plotObject::GetExtents(const std::string& name, double& firstX, double& firstY,
                            double& lastX, double& lastY, double& minX, double& minY,
                            double& maxX, double& maxY, double& centreX, double& centreY,
                            double& width, double& height) {
  const plotArray* array = findArray(name);
  if (array == nullptr || array == &border2_) return;
  const sectionInfo& extents = array->sections;
  firstX = extents.xFirst;
  firstY = extents.yFirst;
  lastX = extents.xLast;
  lastY = extents.yLast;
  minX = extents.xMin;
  minY = extents.yMin;
  maxX = extents.xMax;
  maxY = extents.yMax;
  centreX = extents.XCenter;
  centreY = extents.YCenter;
  width = extents.Width;
  height = extents.Height;
}

void plotObject::buildStitchSections(plotArray& array, std::int32_t n) {
  if (n <= 0) return;
  sectionInfo& sections = array.sections;
  sections.Init();
  std::int32_t start = 1;
  const singleSegment& first = array.entry(1);
  // Extents in stored thousandths: dividing by 1000 keeps the order, so the extreme of the
  // divided values is the divided extreme.
  std::int32_t minX = std::min(first.storedX1(), first.storedX2());
  std::int32_t maxX = std::max(first.storedX1(), first.storedX2());
  std::int32_t minY = std::min(first.storedY1(), first.storedY2());
  std::int32_t maxY = std::max(first.storedY1(), first.storedY2());
  const singleSegment* previous = &first;
  for (std::int32_t i = 2; i <= n; ++i) {
    const singleSegment& entry = array.entry(i);
    if (entry.storedX1() != previous->storedX2() || entry.storedY1() != previous->storedY2()) {
      sections.sectAdd(start, i - 1, false);
      start = i;
    }
    minX = std::min({minX, entry.storedX1(), entry.storedX2()});
    maxX = std::max({maxX, entry.storedX1(), entry.storedX2()});
    minY = std::min({minY, entry.storedY1(), entry.storedY2()});
    maxY = std::max({maxY, entry.storedY1(), entry.storedY2()});
    previous = &entry;
  }
  sections.sectAdd(start, n, false);

  const singleSegment& last = array.entry(n);
  sections.xFirst = first.x1();
  sections.yFirst = first.y1();
  sections.xLast = last.x2();
  sections.yLast = last.y2();
  sections.xMin = minX / 1000.0;
  sections.xMax = maxX / 1000.0;
  sections.yMin = minY / 1000.0;
  sections.yMax = maxY / 1000.0;
  sections.Width = sections.xMax - sections.xMin;
  sections.Height = sections.yMax - sections.yMin;
  sections.XCenter = (sections.xMin + sections.xMax) / 2;
  sections.YCenter = (sections.yMin + sections.yMax) / 2;
}

}  // namespace farnolia
