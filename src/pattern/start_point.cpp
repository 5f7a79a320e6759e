/*
 * Edits to the pattern's segment order, colour and new-segment defaults. Reordering goes through a
 * SegmentRebuild, while colours and defaults are written straight into the segments.
 */
#include "pattern/start_point.h"

#include "documents/undo_snapshots.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

std::int32_t firstSelectedStart() {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (patternSegment(i).SelV1 == nsSelected) return i;
  }
  // With no start node selected the order comes out unchanged.
  return 0;
}

}  // namespace

void moveStartPoint() {
  const std::int32_t count = segmentCount();
  // The selection has to be read before it is cleared on the next line.
  std::int32_t a = firstSelectedStart();
  unselectAllNodes();
  SegmentRebuild rebuild;
  for (std::int32_t i = 0; i < count; ++i) {
    // The index wraps at the end: with four segments and a = 2 the order becomes 2, 3, 0, 1.
    rebuild.append(patternSegment(a));
    if (++a == count) a = 0;
  }
  rebuild.finish();
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

void colorSelected(std::int32_t colour) {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    if (segment.SegSelected()) segment.setColor(colour);
  }
  redrawPattern(kCommonPlotMode);
}

void applyNewSegmentDefaults(Segment& segment) {
  const struct {
    bool checked;
    std::int16_t type;
  } items[] = {
      {editorState.mnuSegments, ltLine},
      {editorState.mnuArcs, ltArc},
      {editorState.mnuSplines, ltSpline},
      {editorState.mnuDrawParabolas, ltParabola},
  };
  for (const auto& item : items) {
    // A later checked item overrides an earlier one; with none checked the segment keeps its type.
    if (item.checked) segment.SetLineType(item.type);
  }
  segment.setColor(ltvoLINECOLOR);
}

void newSegmentDefaults(std::int32_t buffer, std::int32_t index) {
  applyNewSegmentDefaults(patternSegments(buffer, index));
}

}  // namespace farnolia
