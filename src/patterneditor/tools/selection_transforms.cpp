/*
 * Measures the selected segments, then moves, stretches, turns, flips or copies them, and also
 * scales a whole pattern to a fixed size. A panel command runs through transformSelection: the
 * measurement fills effectBox, the command code changes transformState, and
 * applySelectionTransform combines both on each selected segment. The two globals carry the data
 * between these steps, so the measurement must come before the transform and the reset after it.
 * Curves are measured through the arc flattener, with one shared point list as scratch space.
 */
#include "patterneditor/tools/selection_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/number_text.h"
#include "documents/undo_snapshots.h"
#include "pattern/arc_flattener.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"

namespace farnolia {

// Shared by both measurements. measureExtents overwrites the limits, width and height without the
// margin and leaves the sides, hit limits and centreX/centreY from the last measureSelection.
EffectBox effectBox;
TransformState transformState;

namespace {

constexpr float kBoxMargin = 10;
constexpr int kMeasureSteps = 20;
constexpr float kCopyOffsetX = 50;
constexpr float kCopyOffsetY = -50;
constexpr float kFitSize = 1440;

PointList measurePoints;

// One selected end is enough to be measured, while the transform and the copy go by SegSelected.
bool countedInMeasure(const Segment& segment) {
  return segment.SelV1 == nsSelected || segment.SelV2 == nsSelected;
}

void placeSide(Segment& side, float x1, float y1, float x2, float y2) {
  side.Vx1 = x1;
  side.Vy1 = y1;
  side.Vx2 = x2;
  side.Vy2 = y2;
}

float plusStep(float value, double step) { return static_cast<float>(value + step); }

// Steps transformState by one command code and the panel's step.
void stepTransformState(std::int32_t code, double step) {
  // The sign of the code gives the direction: -tcMoveX with step 5 changes moveX by -5. Grow and
  // shrink ignore the sign, as each has its own code.
  const double signedStep = code < 0 ? -step : step;
  TransformState& t = transformState;
  switch (std::abs(code)) {
    case tcMoveX: t.moveX = plusStep(t.moveX, signedStep); break;
    case tcMoveY: t.moveY = plusStep(t.moveY, signedStep); break;
    // For scales the step is a percentage: 5 changes the factor by 0.05.
    case tcStretchX: t.scaleX = plusStep(t.scaleX, signedStep / 100); break;
    case tcStretchY: t.scaleY = plusStep(t.scaleY, signedStep / 100); break;
    case tcGrow:
      t.scaleX = plusStep(t.scaleX, step / 100);
      t.scaleY = plusStep(t.scaleY, step / 100);
      break;
    case tcShrink:
      t.scaleX = plusStep(t.scaleX, -step / 100);
      t.scaleY = plusStep(t.scaleY, -step / 100);
      break;
    case tcRotate: t.angle = wrappedStepAngle(plusStep(t.angle, signedStep)); break;
    // Flips switch between 1 and -1 and do not depend on the step.
    case tcFlipX: t.flipX = t.flipX == 1 ? -1 : 1; break;
    case tcFlipY: t.flipY = t.flipY == 1 ? -1 : 1; break;
    default: break;
  }
}

std::int32_t countSelected() {
  std::int32_t selected = 0;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (patternSegment(i).SegSelected()) ++selected;
  }
  return selected;
}

}  // namespace

// Takes off one turn at most: 370 becomes 10, -365 becomes -5 and 360 becomes 0. The result lies
// inside one turn as long as the input is less than two turns either way.
float wrappedStepAngle(float degrees) {
  if (degrees >= 360) return degrees - 360;
  if (degrees <= -360) return degrees + 360;
  return degrees;
}

void showPatternSizeLimit() {
  askUser("Pattern Size Limit",
          "This operation cannot be performed, it will make the pattern size over the limit of "
          "50000 segments.",
          "OK", "", "");
}

// at() throws for an index outside the labels instead of reading past them.
double stepLabelValue(std::int32_t index) {
  return leadingNumber(editorState.lblScootValue.at(static_cast<std::size_t>(index)));
}

// Lines widen the extents by their two ends. Curves can bulge past their ends, so they are
// flattened first, and the flattener returns the index of the first of two list entries holding
// the corners of their extents. Other line types change nothing.
void widenBySegment(MinMaxClass& extents, const Segment& segment) {
  int corner = 0;
  switch (segment.linetype) {
    case ltLine:
      extents.setMinMax(segment.Vx1, segment.Vy1);
      extents.setMinMax(segment.Vx2, segment.Vy2);
      return;
    case ltSpline:
    case ltParabola:
      corner = theArcFlattener.getSplinePoints(measurePoints, fmWithExtents, segment, kMeasureSteps);
      break;
    case ltArc:
      corner = theArcFlattener.getArc(measurePoints, fmWithExtents, segment, kMeasureSteps);
      break;
    default:
      return;
  }
  // Both corner and corner + 1 must be valid slots; otherwise the segment is left out of the
  // measurement.
  if (corner < 0 || corner + 1 >= kPointListSlots) return;
  extents.setMinMax(measurePoints[corner].x, measurePoints[corner].y);
  extents.setMinMax(measurePoints[corner + 1].x, measurePoints[corner + 1].y);
}

// The margin makes the box 20 larger than the extents each way without shifting the centre: 0 to
// 100 gives -10 to 110, width 120, centre 50. The four sides run end to end as a closed outline.
void setEffectBoxFromExtents(float minX, float minY, float maxX, float maxY) {
  EffectBox& box = effectBox;
  box.minX = minX - kBoxMargin;
  box.minY = minY - kBoxMargin;
  box.maxX = maxX + kBoxMargin;
  box.maxY = maxY + kBoxMargin;
  placeSide(box.sides[0], box.minX, box.minY, box.maxX, box.minY);
  placeSide(box.sides[1], box.maxX, box.minY, box.maxX, box.maxY);
  placeSide(box.sides[2], box.maxX, box.maxY, box.minX, box.maxY);
  placeSide(box.sides[3], box.minX, box.maxY, box.minX, box.minY);
  box.width = box.maxX - box.minX;
  box.height = box.maxY - box.minY;
  box.centreX = (box.minX + box.maxX) / 2;
  box.centreY = (box.minY + box.maxY) / 2;
  box.hitMinX = box.minX;
  box.hitMinY = box.minY;
  box.hitMaxX = box.maxX;
  box.hitMaxY = box.maxY;
  box.diagonalAngle = getAngle(box.centreX, box.centreY, box.maxX, box.maxY);
}

void measureSelection() {
  // With nothing selected these values stay, and a loop from first to last makes no pass.
  effectBox.firstSelected = -1;
  effectBox.lastSelected = -2;
  MinMaxClass extents;
  extents.initMinMax(patternSegment(0).Vx1, patternSegment(0).Vy1);
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const Segment& segment = patternSegment(i);
    if (!countedInMeasure(segment)) continue;
    if (effectBox.firstSelected == -1) {
      // Starts the extents afresh, so that segment 0, used above only as a fallback, does not
      // stretch the box of a selection elsewhere.
      extents.initMinMax(segment.Vx1, segment.Vy1);
      effectBox.firstSelected = i;
    }
    effectBox.lastSelected = i;
    widenBySegment(extents, segment);
  }
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  extents.getMinMax(minX, minY, maxX, maxY);
  setEffectBoxFromExtents(minX, minY, maxX, maxY);
}

// Covers first to last inclusive, and with includeAll other than 1 widens only by selected
// segments. No margin is added, so the width and height are the true extents that fitPatternToView
// scales by.
void measureExtents(std::int32_t first, std::int32_t last, std::int32_t includeAll) {
  MinMaxClass extents;
  if (first >= 0) {
    extents.initMinMax(patternSegment(first).Vx1, patternSegment(first).Vy1);
    for (std::int32_t i = first; i <= last; ++i) {
      const Segment& segment = patternSegment(i);
      if (includeAll == 1 || segment.SegSelected()) widenBySegment(extents, segment);
    }
  }
  EffectBox& box = effectBox;
  extents.getMinMax(box.minX, box.minY, box.maxX, box.maxY);
  box.width = box.maxX - box.minX;
  box.height = box.maxY - box.minY;
  box.extentsCentreX = (box.minX + box.maxX) / 2;
  box.extentsCentreY = (box.minY + box.maxY) / 2;
}

// The selection is measured first because the transform turns and scales about effectBox's centre.
// Resetting afterwards makes each command start from the neutral state, so steps do not pile up;
// the snapshot comes last and holds the changed pattern.
void transformSelection(std::int32_t code) {
  measureSelection();
  stepTransformState(code, stepLabelValue(0));
  applySelectionTransform();
  resetTransformState();
  writePatternUndo();
}

// Relies on effectBox being measured for the current selection. It neither resets transformState
// nor writes a snapshot; transformSelection does both.
void applySelectionTransform() {
  const TransformState& t = transformState;
  const double radians = static_cast<double>(t.angle) * kDegreeFactor;
  const float cosine = static_cast<float>(std::cos(radians));
  const float sine = static_cast<float>(std::sin(radians));
  const float cx = effectBox.centreX;
  const float cy = effectBox.centreY;
  // The target position of the centre: with no move it equals the centre, so the selection turns
  // in place.
  const float offsetX = cx + t.moveX;
  const float offsetY = cy + t.moveY;
  Picture* picture = editorState.PatPic;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    if (!segment.SegSelected()) continue;
    segment.RotateMove(cx, cy, offsetX, offsetY, cosine, sine, t.flipX, t.flipY, t.scaleX,
                       t.scaleY);
    if (picture != nullptr) {
      workSegment.Copy(segment);
      drawSegment(*picture, kCommonPlotMode);
    }
  }
  redrawPattern(kCommonPlotMode);
}

void resetTransformState() { transformState = TransformState(); }

void flipSelectionVertical() { transformSelection(tcFlipY); }

void flipSelectionHorizontal() { transformSelection(tcFlipX); }

// reserve is the slot of the first copy; when it equals the segment count, the copies follow the
// pattern directly. The selection passes from the originals to the copies, and no snapshot is
// written here.
void copySelection(std::int32_t reserve) {
  const std::int32_t count = segmentCount();
  const std::int32_t selected = countSelected();
  // The sum is formed in 64 bits so that a large reserve cannot overflow. A negative reserve is
  // refused with the same message.
  if (static_cast<std::int64_t>(std::max(count, reserve)) + selected > kMaxPatternSegments ||
      reserve < 0) {
    showPatternSizeLimit();
    return;
  }
  std::int32_t copies = 0;
  // count was read before copying, so copies appended behind the pattern are not visited and
  // copied again.
  for (std::int32_t v = 0; v < count; ++v) {
    Segment& source = patternSegment(v);
    if (!source.SegSelected()) continue;
    Segment& copy = patternSegment(reserve + copies);
    copy.Copy(source);
    ++copies;
    source.UnSelectSeg();
    copy.Move(kCopyOffsetX, kCopyOffsetY);
    adjustSegmentCount(1);
    copy.selectSeg();
  }
  redrawPattern(kCommonPlotMode);
  resetTransformState();
}

// Moves the pattern's centre to the origin and scales both axes alike until the larger side is
// 1440. It neither redraws nor writes a snapshot.
void fitPatternToView() {
  const std::int32_t count = segmentCount();
  measureExtents(0, count - 1, 1);
  float scale = effectBox.width == 0 ? kFitSize : kFitSize / effectBox.width;
  if (static_cast<float>(effectBox.height * scale) > kFitSize) scale = kFitSize / effectBox.height;
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    // The move must precede the scaling, which works about the origin; the other way round, the
    // unscaled centre would no longer match.
    segment.Move(-effectBox.extentsCentreX, -effectBox.extentsCentreY);
    segment.scaleXY(scale, scale);
  }
}

}  // namespace farnolia
