// Drawing of stitch arrays on the object's picture: sections in sequence order with
// alternating stitch colours, the clipped drawing of the stitch path and its end markers.

#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/rounding.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// Drawing calls that treat a missing picture as an error go through here; plotClippedSection and
// plotEndMarkers test destObj_ themselves and return without drawing.
Picture& plotObject::requirePicture() const {
  if (destObj_ == nullptr) throw std::logic_error("the stitch path has no picture to draw on");
  return *destObj_;
}

int plotObject::sectionDrawWidth() {
  if (drawingWidth == 0) drawingWidth = 1;
  return static_cast<int>(roundHalfEven(drawingWidth));
}

void plotObject::clearDisplay() { requirePicture().Cls(); }

void plotObject::buildDrawOrder(const plotArray& array) {
  const std::int32_t sections = array.sections.totalSections();
  // Slot 0 is unused. A 0 in another slot means that no section carries that number, and the
  // drawing loops pass over it.
  drawOrder_.assign(static_cast<std::size_t>(sections) + 1, 0);
  // The last section that holds each sequence number.
  for (std::int32_t s = 1; s <= sections; ++s) {
    const std::int32_t number = array.sections.getSeqNum(s);
    // Numbers outside 1 .. sections are dropped. If sections 2 and 3 both carry number 2, slot 2
    // ends as 3 and section 2 is not drawn.
    if (number >= 1 && number <= sections) drawOrder_[static_cast<std::size_t>(number)] = s;
  }
}

void plotObject::plotSectionsInOrder(plotArray& array, std::int32_t n) {
  buildStitchSections(array, n);
  if (n < 1) return;
  buildDrawOrder(array);
  for (std::size_t k = 1; k < drawOrder_.size(); ++k) {
    if (drawOrder_[k] != 0) plotOneSection(array, drawOrder_[k]);
  }
}

void plotObject::plotOneSection(plotArray& array, std::int32_t s) {
  Picture& picture = requirePicture();
  std::int32_t first = 0, last = 0;
  bool reverse = false;
  array.sections.getFirstAndLast(first, last, reverse, s);
  picture.DrawWidth = sectionDrawWidth();
  // Stitches first, first + 2, ... in colour 1 and the others in colour 2, as polylines over
  // the runs of stitches that join end to start.
  std::vector<UserPoint> run;
  std::int32_t runStart = first;
  const auto drawRun = [&] {
    // Parity is counted from the section's first entry, so the alternation carries on across a
    // break: with first = 10, a run starting at 13 is 3 entries in and opens with colour 2.
    const bool startsOdd = (runStart - first) % 2 == 1;
    picture.Polyline(run, startsOdd ? setStitchColor2 : setStitchColor1,
                     startsOdd ? setStitchColor1 : setStitchColor2);
    run.clear();
  };
  for (std::int32_t i = first; i <= last; ++i) {
    const singleSegment& entry = array.entry(i);
    // The first entry never joins, since run is still empty; that sets runStart and pushes the
    // opening point, so m joined stitches give m + 1 points.
    const bool joins = !run.empty() && run.back().x == entry.x1() && run.back().y == entry.y1();
    if (!joins) {
      if (!run.empty()) drawRun();
      runStart = i;
      run.push_back({entry.x1(), entry.y1()});
    }
    run.push_back({entry.x2(), entry.y2()});
  }
  if (!run.empty()) drawRun();
}

void plotObject::plotA() { plotSectionsInOrder(a_, a_.count); }

void plotObject::plotB() { plotSectionsInOrder(b_, b_.count); }

void plotObject::plotStitches() {
  buildStitchSections(stitches_, stitches_.count);
  if (stitches_.count < 1) return;
  buildDrawOrder(stitches_);
  for (std::size_t k = 1; k < drawOrder_.size(); ++k) {
    if (drawOrder_[k] != 0) plotClippedSection(drawOrder_[k]);
  }
  plotEndMarkers();
}

void plotObject::plotClippedSection(std::int32_t s) {
  if (destObj_ == nullptr) return;  // nothing to draw on: the section is skipped
  Picture& picture = *destObj_;
  std::int32_t first = 0, last = 0;
  bool reverse = false;
  stitches_.sections.getFirstAndLast(first, last, reverse, s);
  // A reversed section is walked backwards: entries 5 .. 8 go 8, 7, 6, 5, so the colours start
  // alternating from entry 8.
  const int step = reverse ? -1 : 1;
  const std::int32_t from = reverse ? last : first;
  const std::int32_t to = reverse ? first : last;

  picture.DrawWidth = sectionDrawWidth();
  std::int32_t colour = 0;  // not yet chosen
  for (std::int32_t i = from; reverse ? i >= to : i <= to; i += step) {
    // The colour advances before clipping, so a stitch wholly outside the area still uses up its
    // turn.
    colour = colour == setStitchColor1 ? setStitchColor2 : setStitchColor1;
    const singleSegment& stitch = stitches_.entry(i);
    int present1 = 0, present2 = 0, present3 = 0;
    clipBox(stitch.x1(), stitch.y1(), stitch.x2(), stitch.y2(), sewableArea_.x1(),
            sewableArea_.y1(), sewableArea_.x2(), sewableArea_.y2(), clipPieces_, 0, present1,
            present2, present3);
    plotClipPieces(present2, colour, picture);
  }
  // Puts the width back so that the end markers do not take the stitch width.
  picture.DrawWidth = 1;
}

void plotObject::plotClipPieces(int present2, std::int32_t colour, Picture& picture) {
  // clipBox leaves a piece it does not produce as it was, so without this test the inside piece of
  // an earlier stitch would be drawn again.
  if (present2 != 1) return;
  const ClipPiece& inside = clipPieces_[1];
  picture.Line(inside.x1, inside.y1, inside.x2, inside.y2, colour);
}

void plotObject::plotEndMarkers() {
  if (destObj_ == nullptr || drawOrder_.size() < 2) return;
  const sectionInfo& sections = stitches_.sections;
  const std::int32_t firstSection = drawOrder_[1];
  const std::int32_t lastSection = drawOrder_.back();
  // Both the first and the last sequence number must belong to a section, else neither marker is
  // drawn.
  if (firstSection == 0 || lastSection == 0) return;
  const singleSegment& start = stitches_.entry(sections.first(firstSection));
  plotSingleEndPoint(start.x1(), start.y1(), kStartMarkerColour, 2);
  const singleSegment& end = stitches_.entry(sections.Last(lastSection));
  plotSingleEndPoint(end.x2(), end.y2(), kEndMarkerColour, 1);
}

void plotObject::plotSingleEndPoint(double x, double y, std::int32_t colour, double scale) {
  Picture& picture = requirePicture();
  const double outerWidthTwips = picture.pixelWidth() * picture.twipsPerPixel();
  if (outerWidthTwips <= 0) return;
  // Converts twips to the picture's own units: with ScaleWidth 10 over 500 pixels of 15 twips,
  // scale 2 gives 100 * 10 / 7500, about 0.13.
  const double radius = scale * 50 * (picture.ScaleWidth / outerWidthTwips);
  picture.Circle(x, y, radius, colour);
}

}  // namespace farnolia
