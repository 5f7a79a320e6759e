/*
 * Draws the bottom layer and moves segments between it and the pattern. Each menu operation
 * changes slots and counts first and repaints last, so the screen shows the finished state. Swap
 * and merge to top share one slot exchange; copies that land in the bottom layer lose their vertex
 * selection.
 */
#include "pattern/bottom_layer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

// The bottom layer may hold one more segment than a pattern.
constexpr std::int32_t kMaxBottomLayerCount = kMaxPatternSegments + 1;

// The background goes first because the bottom layer is part of it and the pattern is painted over
// it.
void repaintLayers() {
  redrawBackground();
  redrawPattern(kCommonPlotMode);
}

void unselectVertices(Segment& segment) {
  segment.SelV1 = nsNone;
  segment.SelV2 = nsNone;
}

// Exchanges the slots of pattern and bottom layer and their counts.
void exchangeLayers(bool unselectBottom) {
  const std::int32_t patternCount = segmentCount();
  const std::int32_t bottomCount = bottomLayerCount;
  // Running to the larger count carries the longer list's tail across as well.
  const std::int32_t used = std::max(patternCount, bottomCount);
  for (std::int32_t i = 0; i < used; ++i) {
    std::swap(patternSegment(i), bottomLayer(i));
    if (unselectBottom) unselectVertices(bottomLayer(i));
  }
  bottomLayerCount = patternCount;
  // The code here treats 0 as a reset and other values as an increase, so the old count must go
  // first.
  adjustSegmentCount(0);
  adjustSegmentCount(bottomCount);
}

}  // namespace

void drawBottomLayer() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  hideNodes = 1;
  for (std::int32_t i = 0; i < bottomLayerCount; ++i) {
    // Recolouring a copy leaves the stored colour intact, but whatever workSegment held before is
    // lost.
    workSegment.Copy(bottomLayer(i));
    workSegment.setColor(ltvoBOTTOMLAYERCOLOR);
    drawSegment(*picture, kCommonPlotMode);
  }
  hideNodes = 0;
}

void copyToBottomLayer() {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    bottomLayer(i).Copy(patternSegment(i));
    unselectVertices(bottomLayer(i));
  }
  bottomLayerCount = count;
  repaintLayers();
}

void swapLayers() {
  exchangeLayers(true);
  repaintLayers();
}

void mergeBottomToTop() {
  // After the exchange the pattern's own segments lie in the bottom layer and are appended from
  // there. With 3 in the pattern and 2 below, slots 0..1 hold the former bottom layer and slots
  // 2..4 the pattern.
  exchangeLayers(false);
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < bottomLayerCount && count + i <= kMaxPatternSegments; ++i) {
    patternSegment(count + i).Copy(bottomLayer(i));
  }
  if (bottomLayerCount != 0) adjustSegmentCount(bottomLayerCount);
  bottomLayerCount = 0;
  repaintLayers();
}

void mergeTopToBottom() {
  const std::int32_t count = segmentCount();
  // bottomLayerCount stays unchanged during the loop, as the offset of the first free slot: with 4
  // segments there, a pattern of 3 goes to slots 4..6.
  for (std::int32_t i = 0; i < count && bottomLayerCount + i < kMaxBottomLayerCount; ++i) {
    Segment& copy = bottomLayer(bottomLayerCount + i);
    copy.Copy(patternSegment(i));
    unselectVertices(copy);
  }
  bottomLayerCount += count;
  if (bottomLayerCount > kMaxBottomLayerCount) {
    bottomLayerCount = kMaxPatternSegments;
    askUser("Pattern Size Over Limit",
            "The number of segments in your pattern is over " +
                std::to_string(kMaxBottomLayerCount),
            "OK", "", "");
  }
  repaintLayers();
}

}  // namespace farnolia
