/*
 * Turns zoom and scroll requests into the drawing picture's scale and repaints what the new scale
 * shows. A zoom works out the view size from the view base and the zoom factor, places the view,
 * then runs it through scrollView, which holds it inside the plane and records the bar values. The
 * repaint goes through scrollBarChanged and redrawBackground, which calls back paintBackground
 * once that is installed. The editor state carries the zoom, sizes and bars between calls, so the
 * view base has to be set before the first zoom.
 */
#include "patterneditor/window/editor_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "pattern/flat_lines.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr std::int32_t kGridStep = 50;
constexpr std::int32_t kMajorGridStep = 200;

std::int32_t rounded(double value) {
  std::int32_t result = 0;
  roundInto(value, result);
  return result;
}

// A bar value is 16 bits wide.
std::int32_t barValue(double value) {
  // Rounding comes before the clamp, so a value beyond the 16-bit range ends exactly on -32768 or
  // 32767.
  const double whole = roundHalfEven(value);
  return static_cast<std::int32_t>(std::clamp(whole, double{std::numeric_limits<std::int16_t>::min()},
                                              double{std::numeric_limits<std::int16_t>::max()}));
}

void setViewSize() {
  // At zoom 2 the view is as large as the view base; at 0.5 it is four times that, at 32 a
  // sixteenth.
  editorState.viewSizeWidth = rounded(editorState.viewBaseWidth / editorState.zoomFactor * 2);
  editorState.viewSizeHeight = rounded(editorState.viewBaseHeight / editorState.zoomFactor * 2);
}

// The scale change of both zooms: pick radius, handle size, bars, and the repaint that the
// horizontal bar's change gave when the bars were set.
void finishZoom(Picture& picture) {
  setFlattenDisplay(picture, 0, kPickRadiusTwips);
  updateHandleSizeForZoom();
  // With 1, scrollView limits the view and stores the bar values without painting. The next call
  // then feeds the stored horizontal value back, which puts ScaleLeft on a whole unit and does the
  // repaint.
  scrollView(1);
  scrollBarChanged(true, editorState.scrHScroll.value);
}

// The new view at the current view size, then the pattern drawn over it.
void showView(Picture& picture, double left, double top) {
  picture.ScaleLeft = left;
  picture.ScaleTop = top;
  picture.ScaleWidth = editorState.viewSizeWidth;
  picture.ScaleHeight = editorState.viewSizeHeight;
  finishZoom(picture);
  redrawPattern(kCommonPlotMode, keepPicture);
}

// Copies only the part of the stretched image that the view shows: at high zoom the whole
// image would be stretched to many times the screen's size.
void paintVisiblePart(Picture& picture, const Picture& image, const UserRect& placed) {
  // Taking the smaller end as the start lets the overlap work for a negative scale width or height
  // too.
  const double viewLeft = std::min(picture.ScaleLeft, picture.ScaleLeft + picture.ScaleWidth);
  const double viewTop = std::min(picture.ScaleTop, picture.ScaleTop + picture.ScaleHeight);
  const double left = std::max(placed.x, viewLeft);
  const double top = std::max(placed.y, viewTop);
  const double right = std::min(placed.x + placed.width, viewLeft + std::abs(picture.ScaleWidth));
  const double bottom = std::min(placed.y + placed.height, viewTop + std::abs(picture.ScaleHeight));
  // No overlap means nothing to copy, and the size test also keeps the divisions below away from
  // zero.
  if (right <= left || bottom <= top || placed.width <= 0 || placed.height <= 0) return;
  // Image units per placed unit: an image 400 wide placed 200 wide gives 2, so a view starting 50
  // units inside the placed image copies from 100 units inside the source.
  const double sx = image.ScaleWidth / placed.width;
  const double sy = image.ScaleHeight / placed.height;
  const UserRect source{image.ScaleLeft + (left - placed.x) * sx, image.ScaleTop + (top - placed.y) * sy,
                        (right - left) * sx, (bottom - top) * sy};
  picture.copyFrom(image, UserRect{left, top, right - left, bottom - top}, source);
}

}  // namespace

std::int32_t viewBaseOf(double twips) { return rounded(twips * kViewBaseFactor); }

void setViewBase(double widthTwips, double heightTwips) {
  editorState.viewBaseWidth = viewBaseOf(widthTwips);
  editorState.viewBaseHeight = viewBaseOf(heightTwips);
}

std::int32_t zoomHandleSize(double p) {
  // A value of 1.4 becomes 2 where plain rounding would give 1; 1.3 itself is outside the test and
  // gives 1.
  if (p > 1.3 && p < 2) p = 2;
  return rounded(p);
}

void updateHandleSizeForZoom() {
  editorState.handleSize = zoomHandleSize(ltvoHANDLESCALE * pickRadius);
}

void zoomIn(std::int32_t code) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  measureSelection();
  double centreX = 0;
  double centreY = 0;
  // Without a selection the centre stays at the origin, so the zoom goes to the middle of the
  // plane.
  if (effectBox.firstSelected >= 0) {
    centreX = (effectBox.minX + effectBox.maxX) / 2.0;
    centreY = (effectBox.minY + effectBox.maxY) / 2.0;
  }
  measureExtents(effectBox.firstSelected, effectBox.lastSelected, 0);
  if (code == 2) {
    editorState.zoomFactor *= 2;
    // A step from 32 to 64 is taken back, and the view keeps its place and size.
    if (editorState.zoomFactor > kMaxZoom) {
      editorState.zoomFactor = kMaxZoom;
      redrawPattern(kCommonPlotMode, keepPicture);
      return;
    }
  }
  clearPatternPicture();
  setViewSize();
  showView(*picture, centreX - editorState.viewSizeWidth / 2.0,
           centreY - editorState.viewSizeHeight / 2.0);
}

void zoomOut(std::int32_t code) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr || code != 2) return;
  editorState.zoomFactor /= 2;
  if (editorState.zoomFactor < kMinZoom) {
    editorState.zoomFactor = kMinZoom;
    redrawPattern(kCommonPlotMode, keepPicture);
    return;
  }
  clearPatternPicture();
  setViewSize();
  // The picture still has the old scale here, since setViewSize changes only the state. A view
  // from 0 to 1000 becomes one from -500 to 1500, and its centre stays at 500.
  showView(*picture, picture->ScaleLeft - picture->ScaleWidth / 2,
           picture->ScaleTop - picture->ScaleHeight / 2);
}

void scrollView(std::int32_t refresh) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  if (picture->ScaleLeft + picture->ScaleWidth > kPlaneLimit) {
    picture->ScaleLeft = kPlaneLimit - picture->ScaleWidth;
  }
  if (picture->ScaleTop + picture->ScaleHeight > kPlaneLimit) {
    picture->ScaleTop = kPlaneLimit - picture->ScaleHeight;
  }
  // The left and top limits come last, so they win when the view is larger than the plane.
  picture->ScaleLeft = std::max(picture->ScaleLeft, double{-kPlaneLimit});
  picture->ScaleTop = std::max(picture->ScaleTop, double{-kPlaneLimit});
  // The maximum is the start position at which the far edge touches the plane's limit: a view 2000
  // high gives 6000.
  editorState.scrVScroll.maximum = kPlaneLimit - editorState.viewSizeHeight;
  editorState.scrHScroll.maximum = kPlaneLimit - editorState.viewSizeWidth;
  if (refresh != 1) {
    redrawBackground();
    redrawPattern(kCommonPlotMode);
    return;
  }
  editorState.scrVScroll.value = barValue(picture->ScaleTop);
  editorState.scrHScroll.value = barValue(picture->ScaleLeft);
}

void scrollBarChanged(bool horizontal, std::int32_t value) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  if (horizontal) {
    editorState.scrHScroll.value = value;
    picture->ScaleLeft = value;
  } else {
    editorState.scrVScroll.value = value;
    picture->ScaleTop = value;
  }
  scrollView(0);
}

void drawGrid(Picture& picture) {
  const double edge = kPlaneLimit;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t d = 0; d <= kPlaneLimit; d += kGridStep) {
      const RgbColor colour = d % kMajorGridStep == 0 ? gridShade90 : ltvoGRIDCOLOR;
      for (const double at : {double(d), double(-d)}) {
        if (pass == 0) {
          picture.Line(at, -edge, at, edge, colour);
        } else {
          picture.Line(-edge, at, edge, at, colour);
        }
      }
    }
  }
  // The axes go on last, because the passes above have already drawn lines through zero in another
  // shade.
  picture.Line(0, -edge, 0, edge, gridShade80);
  picture.Line(-edge, 0, edge, 0, gridShade80);
}

void paintBackground(Picture& picture) {
  switch (editorState.BackgroundMode) {
    case 1:
      drawGrid(picture);
      break;
    case 2: {
      const Picture* image = editorState.picTemp;
      if (image == nullptr) break;
      // Halving a whole number and doubling it below keeps the image centred on the origin; a base
      // of 101 gives 50 and a width of 100.
      const std::int32_t w = viewBaseOf(image->pixelWidth() * image->twipsPerPixel()) / 2;
      const std::int32_t h = viewBaseOf(image->pixelHeight() * image->twipsPerPixel()) / 2;
      paintVisiblePart(picture, *image, UserRect{double(-w), double(-h), 2.0 * w, 2.0 * h});
      break;
    }
    default:
      break;
  }
  // Recorded in every mode, also when there was no image to paint.
  editorState.backgroundOrigin = {rounded(picture.ScaleLeft), rounded(picture.ScaleTop)};
}

void applyPatternColors() {
  for (const std::int32_t buffer : {currentBuffer, otherBuffer}) {
    for (std::int32_t i = 0; i < segmentCounts[buffer]; ++i) {
      patternSegments(buffer, i).setColor(ltvoLINECOLOR);
    }
  }
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
