/*
 * Lays out a grid of mirrors over the pattern's extents, and turns or scales the selected mirrors
 * as a group. Both jobs use effectBox as shared state: it is measured first, and the placing or
 * transforming that follows reads its corner, size or centre. Each ends with a redraw and a
 * pattern undo snapshot.
 */
#include "patterneditor/tools/matrix_tool.h"

#include <cmath>
#include <cstdlib>

#include "common/number_text.h"
#include "documents/undo_snapshots.h"
#include "pattern/arc_flattener.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/generator_support.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"

namespace farnolia {

namespace {

constexpr float kEmptySize = 100;

// An extent of zero, as from a single horizontal or vertical line, would give mirrors of no height
// or columns on top of each other.
float sizeOrDefault(float size) { return size > 0 ? size : kEmptySize; }

// One selected end is enough to count here, while applyMirrorTransform asks SegSelected; the two
// tests are separate, so the centre may depend on mirrors that are not themselves transformed.
bool countedInMeasure(const Segment& mirror) {
  return mirror.SelV1 == nsSelected || mirror.SelV2 == nsSelected;
}

}  // namespace

void makeMatrix(std::int32_t resetSpacing) {
  beginMirrorOperation();
  mirrorCount = 0;
  measureExtents(0, segmentCount() - 1, 1);
  const float minX = effectBox.minX;
  const float minY = effectBox.minY;
  const float width = sizeOrDefault(effectBox.width);
  const float height = sizeOrDefault(effectBox.height);
  if (resetSpacing == 1) {
    editorState.lblColumnSpacing = formatSingle(width);
    editorState.lblRowSpacing = formatSingle(height);
  }
  for (std::int32_t i = 1; i <= editorState.scrRows; ++i) {
    for (std::int32_t j = 1; j <= editorState.scrColumns; ++j) {
      // Spacing is read back from the label text, so the grid follows what the labels show,
      // whether it was just written above or was there before.
      const double columnSpacing = leadingNumber(editorState.lblColumnSpacing);
      const double rowSpacing = leadingNumber(editorState.lblRowSpacing);
      // Columns count from 1, so the first lies on minX: with minX 50 and spacing 30 the third is
      // at 50 + 2 * 30 = 110.
      const float x = static_cast<float>(minX + (j - 1) * columnSpacing);
      const float y = static_cast<float>(minY + (i - 1) * rowSpacing);
      // placeMirror fills the slot without counting it; addMirror has to follow before mirrorCount
      // is used as the next slot.
      placeMirror(mirrorCount, x, y, x, y + height, ltSingleMirror);
      addMirror();
    }
  }
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

void transformSelectedMirrors(std::int32_t code) {
  measureSelectedMirrors();
  const double step = stepLabelValue(1);
  float angle = 0;
  float scale = 1;
  // Only rotation looks at the sign of the code. A step of 10 gives a scale of 1.1 for growing and
  // 0.9 for shrinking, so one after the other leaves 0.99 of the size.
  switch (std::abs(code)) {
    case tcGrow: scale = static_cast<float>(1 + step / 100); break;
    case tcShrink: scale = static_cast<float>(1 - step / 100); break;
    case tcRotate: angle = wrappedStepAngle(static_cast<float>(code < 0 ? -step : step)); break;
    default: break;
  }
  applyMirrorTransform(angle, scale, scale);
  writePatternUndo();
}

void measureSelectedMirrors() {
  effectBox.firstSelected = -1;
  // Lower than firstSelected, so the range from first to last is empty when nothing is counted.
  effectBox.lastSelected = -2;
  // With nothing selected the box stays turned inside out, as it always was.
  float minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
  MinMaxClass extents;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    const Segment& mirror = mirrorSegments(i);
    if (!countedInMeasure(mirror)) continue;
    if (effectBox.firstSelected == -1) {
      effectBox.firstSelected = i;
      // The first counted mirror seeds the extents.
      extents.initMinMax(mirror.Vx1, mirror.Vy1);
    }
    effectBox.lastSelected = i;
    extents.setMinMax(mirror.Vx1, mirror.Vy1);
    extents.setMinMax(mirror.Vx2, mirror.Vy2);
  }
  if (effectBox.firstSelected != -1) extents.getMinMax(minX, minY, maxX, maxY);
  setEffectBoxFromExtents(minX, minY, maxX, maxY);
}

void applyMirrorTransform(float angle, float scaleX, float scaleY) {
  const double radians = static_cast<double>(angle) * kDegreeFactor;
  const float cosine = static_cast<float>(std::cos(radians));
  const float sine = static_cast<float>(std::sin(radians));
  // The centre is read once, and the selected mirrors all turn about it as a group instead of each
  // about its own middle.
  const float cx = effectBox.centreX;
  const float cy = effectBox.centreY;
  Picture* picture = editorState.PatPic;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    Segment& mirror = mirrorSegments(i);
    if (!mirror.SegSelected()) continue;
    mirror.RotateMove(cx, cy, cx, cy, cosine, sine, 1, 1, scaleX, scaleY);
    if (picture != nullptr) {
      workSegment.Copy(mirror);
      drawSegment(*picture, kCommonPlotMode);
    }
  }
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
