// Stitch generation: straight stitches of one length laid along the lines of an array, with
// the keep-angle rule at every junction, and the sections and extents of any array.

#include <cctype>
#include <cmath>

#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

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
  if (n >= 1) {
    StitchLine current;
    if (n == 1) {
      const singleSegment& only = source.entry(1);
      const double midX = (only.x1() + only.x2()) / 2;
      const double midY = (only.y1() + only.y2()) / 2;
      current = {only.x1(), only.y1(), midX, midY};
      StitchLine second{midX, midY, only.x2(), only.y2()};
      stitchLinePair(current, second);
      current = second;
    } else {
      const singleSegment& first = source.entry(1);
      current = {first.x1(), first.y1(), first.x2(), first.y2()};
      for (std::int32_t i = 2; i <= n && !stitchOverflow_; ++i) {
        const singleSegment& entry = source.entry(i);
        StitchLine next{entry.x1(), entry.y1(), entry.x2(), entry.y2()};
        stitchLinePair(current, next);
        current = next;
      }
    }
    clipThenAddToStitches(current.x1, current.y1, current.x2, current.y2,
                          source.entry(n).kolor());
  }
  stitches_.count = stitchOverflow_ ? 0 : stitchesAdded_;
}

void plotObject::stitchLinePair(StitchLine& a, StitchLine& b) {
  const double gap = getLineLength(a.x2, a.y2, b.x1, b.y1);
  const bool meet = gap <= 0;
  const double directionA = getLineDirection(a.x1, a.y1, a.x2, a.y2);
  const double directionB = getLineDirection(b.x1, b.y1, b.x2, b.y2);
  stitchAlongLine(a);
  if (!meet) {
    clipThenAddToStitches(a.x1, a.y1, a.x2, a.y2, 0);
  } else if (turnAngle(directionB, directionA) <= 180 - PreserveAngle) {
    b.x1 = a.x1;  // corner cut: the next line starts from the last stitch point
    b.y1 = a.y1;
  } else {
    clipThenAddToStitches(a.x1, a.y1, a.x2, a.y2, 0);
  }
  stitchAlongLine(b);
}

void plotObject::stitchAlongLine(StitchLine& line) {
  while (!stitchOverflow_ && getLineLength(line.x1, line.y1, line.x2, line.y2) > stitchLength_) {
    const double radians = getLineDirection(line.x1, line.y1, line.x2, line.y2) * kStitchPi / 180;
    const double nextX = line.x1 + std::cos(radians) * stitchLength_;
    const double nextY = line.y1 + std::sin(radians) * stitchLength_;
    if (nextX == line.x1 && nextY == line.y1) return;  // too short a step to move on at all
    clipThenAddToStitches(line.x1, line.y1, nextX, nextY, 0);
    line.x1 = nextX;
    line.y1 = nextY;
  }
}

void plotObject::addStitch(double x1, double y1, double x2, double y2, std::int32_t colour) {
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
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  first.getMinMax(minX, maxX, minY, maxY);
  for (std::int32_t i = 2; i <= n; ++i) {
    const singleSegment& previous = array.entry(i - 1);
    const singleSegment& entry = array.entry(i);
    if (entry.storedX1() != previous.storedX2() || entry.storedY1() != previous.storedY2()) {
      sections.sectAdd(start, i - 1, false);
      start = i;
    }
    widenRange(entry.x1(), entry.x2(), minX, maxX);
    widenRange(entry.y1(), entry.y2(), minY, maxY);
  }
  sections.sectAdd(start, n, false);

  const singleSegment& last = array.entry(n);
  sections.xFirst = first.x1();
  sections.yFirst = first.y1();
  sections.xLast = last.x2();
  sections.yLast = last.y2();
  sections.xMin = minX;
  sections.xMax = maxX;
  sections.yMin = minY;
  sections.yMax = maxY;
  sections.Width = maxX - minX;
  sections.Height = maxY - minY;
  sections.XCenter = (minX + maxX) / 2;
  sections.YCenter = (minY + maxY) / 2;
}

}  // namespace farnolia
