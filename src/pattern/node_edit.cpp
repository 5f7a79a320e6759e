/*
 * Edits pattern segments through their nodes: hit testing, dragging, selecting, inserting,
 * deleting and clearing. Selection marks live in the segments themselves, so the selecting
 * functions set what the moving, inserting and deleting ones later read. The mouse functions take
 * their points and the grabbed node's code from editorState. Inserting and deleting copy the
 * resulting segments into a SegmentRebuild and finish it, while clearing sets the count to 0
 * through adjustSegmentCount.
 */
#include "pattern/node_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "documents/copyright_notes.h"
#include "documents/stacker.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "pattern/start_point.h"
#include "patterneditor/window/editor_state.h"
#include "platform/dialogs.h"

namespace farnolia {

namespace {

constexpr float kInsertGapFactor = 0.8f;
constexpr std::int32_t kPatternUndoSlots = 100;

// A coordinate as a whole number of the editor's 32-bit points, clamped to their range.
std::int32_t toPointCoordinate(double value) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // NaN passes through std::clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

EditorPoint hitPoint(const Segment& segment, std::int32_t code) {
  float x = 0;
  float y = 0;
  switch (code) {
    case hitHandle1: x = segment.Hx1; y = segment.Hy1; break;
    case hitHandle2: x = segment.Hx2; y = segment.Hy2; break;
    case hitStartVertex: x = segment.Vx1; y = segment.Vy1; break;
    default: x = segment.Vx2; y = segment.Vy2; break;
  }
  return {toPointCoordinate(roundHalfEven(x)), toPointCoordinate(roundHalfEven(y))};
}

bool startsWhereEnds(const Segment& next, const Segment& previous) {
  // Compares exactly: ends that merely look joined on screen do not count as connected.
  return next.Vx1 == previous.Vx2 && next.Vy1 == previous.Vy2;
}

void setRunState(Segment& segment, std::int32_t state) {
  segment.SelV1 = state;
  segment.SelV2 = state;
  segment.SelH1 = nsNone;
  segment.SelH2 = nsNone;
}

std::int32_t lineTypeOfKind(const std::string& kind) {
  if (kind == "Line") return ltLine;
  if (kind == "Spline") return ltSpline;
  if (kind == "Arc") return ltArc;
  if (kind == "Parabola") return ltParabola;
  // Marks an unknown kind; changeSelectedLineType then keeps each segment's type but still
  // unselects the handles of the selected ones.
  return -1;
}

bool joinSelected(const Segment& segment, const Segment& next) {
  return segment.SelV2 == nsSelected && next.SelV1 == nsSelected;
}

Segment bridgeBetween(const Segment& before, const Segment& after) {
  Segment bridge;
  bridge.Vx1 = before.Vx2;
  bridge.Vy1 = before.Vy2;
  bridge.Vx2 = after.Vx1;
  bridge.Vy2 = after.Vy1;
  applyNewSegmentDefaults(bridge);
  return bridge;
}

const char* const kCopyrightClearPrompt =
    "Since this pattern contains copyright information, all 'undos' will be lost, .\n"
    "and both layers will be cleared. Do you wish to continue?";

void clearAllLayersAndHistory() {
  bottomLayerCount = 0;
  redrawBackground();
  mirrorCount = 0;
  mirrorHighMark = 0;
  adjustSegmentCount(0);
  redrawPattern(kCommonPlotMode);
  editorState.lblPatFileName.clear();
  copyrightText.clear();
  patternUndoStack.stackInit(kPatternUndoSlots);
}

// Clears one stage per call, judged by what was there on entry. With segments and mirrors present,
// the first call removes the segments, the second the mirrors and their high mark, and the third
// the bottom layer.
void clearOneStage() {
  unselectAllNodes();
  const bool patternEmpty = segmentCount() == 0;
  if (patternEmpty && mirrorCount == 0 && mirrorHighMark == 0) {
    bottomLayerCount = 0;
    redrawBackground();
  }
  if (patternEmpty) {
    mirrorCount = 0;
    mirrorHighMark = 0;
  }
  adjustSegmentCount(0);
  redrawPattern(kCommonPlotMode);
  editorState.lblPatFileName.clear();
}

}  // namespace

std::int32_t hitTestNodes(double x, double y) {
  // Rounds down rather than towards zero, so -0.5 becomes -1 and not 0.
  const std::int32_t ix = toPointCoordinate(std::floor(x));
  const std::int32_t iy = toPointCoordinate(std::floor(y));
  // Runs from the last segment to the first, so where nodes overlap the later segment is the one
  // hit.
  for (std::int32_t n = segmentCount() - 1; n >= 0; --n) {
    Segment& segment = patternSegment(n);
    const std::int32_t code = segment.PointSelected(ix, iy, editorState.handleSize);
    if (code != hitNothing) {
      // The press point becomes the node's own rounded position instead of the place clicked.
      editorState.mouseDownPoint = hitPoint(segment, code);
      return code;
    }
  }
  return hitNothing;
}

void moveSelectedNodes() {
  const EditorPoint& move = editorState.mouseMovePoint;
  const EditorPoint& last = editorState.lastMousePoint;
  const std::int32_t dx = move.x - last.x;
  const std::int32_t dy = move.y - last.y;
  // A grabbed vertex moves selected nodes by the mouse's travel. With a handle grabbed, arcs
  // receive the mouse position itself and the other types the travel. lastMousePoint is not
  // updated here, so it must be advanced between calls or the same travel is applied twice.
  const bool vertexGrabbed =
      editorState.grabCode == hitStartVertex || editorState.grabCode == hitEndVertex;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    if (vertexGrabbed) {
      segment.MoveSelected(dx, dy);
    } else if (segment.linetype == ltArc) {
      segment.MoveSelectedHandles(move.x, move.y);
    } else {
      segment.MoveSelectedHandles(dx, dy);
    }
  }
}

void finishBoxSelect() {
  EditorPoint& down = editorState.mouseDownPoint;
  EditorPoint& up = editorState.mouseUpPoint;
  const std::int32_t count = segmentCount();
  for (std::int32_t a = 0; a < count; ++a) {
    const std::int16_t code = patternSegment(a).BoxSel(down.x, down.y, up.x, up.y);
    // With group select on, the first segment in store order that the box touches decides for its
    // whole run, and later segments are not tested. Otherwise each segment is tested on its own.
    if (code > 0 && editorState.chkGroupSelect) {
      selectConnectedRun(a, code);
      return;
    }
  }
}

void selectConnectedRun(std::int32_t start, std::int16_t code) {
  // Code 2 or 10 selects the run; code 1, 4 or 5 clears it.
  const std::int32_t state = (code & 2) != 0 || (code & 8) != 0 ? nsSelected : nsNone;
  const std::int32_t count = segmentCount();
  // Each segment is set before its join is tested, so the start is always included. If 0, 1 and 2
  // are joined and 3 stands apart, a start of 1 sets 1 and 2 here and then 1 and 0 in the backward
  // loop.
  for (std::int32_t i = start; i < count; ++i) {
    setRunState(patternSegment(i), state);
    if (i < count - 1 && !startsWhereEnds(patternSegment(i + 1), patternSegment(i))) break;
  }
  // The minimum keeps a start past the end within the store; an empty pattern gives -1 and the
  // loop does not run.
  for (std::int32_t i = std::min(start, count - 1); i >= 0; --i) {
    setRunState(patternSegment(i), state);
    if (i > 0 && !startsWhereEnds(patternSegment(i), patternSegment(i - 1))) break;
  }
  redrawPattern(kCommonPlotMode);
}

void selectAllNodes() {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) patternSegment(i).selectSeg();
  redrawPattern(kCommonPlotMode);
}

void unselectAllNodes() {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) patternSegment(i).UnSelectSeg();
  for (std::int32_t k = 0; k < mirrorCount; ++k) mirrorSegments(k).UnSelectSeg();
}

void changeSelectedLineType(const std::string& kind) {
  const std::int32_t type = lineTypeOfKind(kind);
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    if (!segment.SegSelected()) continue;
    if (type >= 0) segment.SetLineType(static_cast<std::int16_t>(type));
    segment.UnSelectHandles();
  }
  redrawPattern(kCommonPlotMode);
}

void insertSegment() {
  const std::int32_t count = segmentCount();
  SegmentRebuild rebuild;
  std::int32_t i = 0;
  while (i < count) {
    Segment before = patternSegment(i);
    before.UnSelectSeg();
    // The marks are read from the store, because the copy in before has already been unselected.
    if (i < count - 1 && joinSelected(patternSegment(i), patternSegment(i + 1))) {
      Segment after = patternSegment(i + 1);
      after.UnSelectSeg();
      // Only ends that meet are drawn back to make room for the bridge; where a gap already
      // exists, the bridge simply fills it.
      if (startsWhereEnds(after, before)) {
        before.StretchV2(kInsertGapFactor);
        after.StretchV1(kInsertGapFactor);
      }
      rebuild.append(before);
      rebuild.append(bridgeBetween(before, after));
      rebuild.append(after);
      // Both segments are used up, so after cannot open another join: with 0, 1 and 2 all
      // selected, a bridge goes between 0 and 1 but none between 1 and 2.
      i += 2;
    } else {
      rebuild.append(before);
      i += 1;
    }
  }
  rebuild.finish();
  redrawPattern(kCommonPlotMode);
}

void deleteSelectedNodes() {
  const std::int32_t count = segmentCount();
  if (count == 0) return;
  SegmentRebuild rebuild;
  for (std::int32_t i = 0; i < count; ++i) {
    Segment segment = patternSegment(i);
    if (segment.SegSelected()) continue;
    segment.UnSelectSeg();
    rebuild.append(segment);
  }
  rebuild.finish();
  redrawPattern(kCommonPlotMode);
}

namespace {

bool userClearsCopyright() {
  return !copyrightText.empty() &&
         showMessageBox(kCopyrightClearPrompt, msgbox::kYesNo, "") == msgbox::kYes;
}

}  // namespace

void resetPattern() {
  if (userClearsCopyright()) {
    clearAllLayersAndHistory();
    return;
  }
  clearOneStage();
}

// Leaves the mirrors and the bottom layer as they are and requests no redraw, unlike resetPattern.
void emptyPatternForGenerator() {
  if (userClearsCopyright()) {
    copyrightText.clear();
    patternUndoStack.stackInit(kPatternUndoSlots);
  }
  unselectAllNodes();
  adjustSegmentCount(0);
  editorState.lblPatFileName.clear();
}

}  // namespace farnolia
