/*
 * Turns mouse strokes into chained segments and steps back and forward over the last ones. The
 * segment being drawn lives in the slot just past the count: beginStroke settles its start,
 * dragStroke stretches a rubber line until the mouse is far enough away, and addStrokeSegment then
 * ends it, counts it and starts the next. Stepping back or forward changes only the count, so a
 * removed segment stays in its slot until something writes over it.
 */
#include "pattern/sketch_strokes.h"

#include <cstdint>

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "pattern/start_point.h"
#include "platform/picture.h"

namespace farnolia {

EditorPoint strokeLineStart;
EditorPoint strokeLineEnd;

namespace {

// Squared distance a stroke's press may lie from the last end and still continue from it.
constexpr double kJoinDistanceSquared = 200;

// Names a different slot once the count changes, so fetch it again after adjustSegmentCount.
Segment& pendingSegment() { return patternSegment(segmentCount()); }

void drawRubberLine(Picture& picture) {
  picture.Line(strokeLineStart.x, strokeLineStart.y, strokeLineEnd.x, strokeLineEnd.y,
               workSegment.getColor(drawColorIndex));
}

// Drawing the same line a second time in Xor mode restores the picture, so its ends and colour
// must not have changed since it was drawn.
void eraseRubberLine() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  picture->DrawMode = DrawModeKind::Xor;
  drawRubberLine(*picture);
  picture->DrawMode = DrawModeKind::Copy;
}

// The pending segment, ended already, joins the pattern and the next one starts at its end.
void commitPendingSegment(const EditorPoint& end) {
  const std::int32_t index = segmentCount();
  newSegmentDefaults(currentBuffer, index);
  patternSegment(index).UnSelectSeg();
  drawNewSegment(index);
  adjustSegmentCount(+1);
  // The count has risen, so this is the following slot; beginStroke measures the next press
  // against the start set here.
  setStartPoint(pendingSegment(), end);
}

void addSegmentToMovePoint() {
  // At the limit a drag adds nothing and shows no message.
  if (segmentCount() >= kMaxPatternSegments) return;
  setEndPoint(pendingSegment(), editorState.mouseMovePoint);
  commitPendingSegment(editorState.mouseMovePoint);
}

void addSegmentToReleasePoint() {
  Segment& pending = pendingSegment();
  setEndPoint(pending, editorState.mouseUpPoint);
  // A zero-length segment is not committed; the user is told only when the pattern is still empty.
  if (pending.Vx1 != pending.Vx2 || pending.Vy1 != pending.Vy2) {
    commitPendingSegment(editorState.mouseUpPoint);
  } else if (segmentCount() == 0) {
    askUser("Single Point Dis-allowed",
            "You cannot draw a single point in Lintavo. Click and drag your mouse to draw the "
            "first segment.",
            "OK", "", "");
  }
  // addStrokeSegment acts only on msMove and msUp, so calling it again after the release adds
  // nothing.
  editorState.MouseState = msCancelled;
}

}  // namespace

// Rounding comes before squaring: differences of 10.4 and 9.7 both count as 10 and give 200, not
// 202.25.
double squaredWholeDistance(double dx, double dy) {
  const double rx = roundHalfEven(dx);
  const double ry = roundHalfEven(dy);
  return rx * rx + ry * ry;
}

void setStartPoint(Segment& segment, const EditorPoint& point) {
  segment.Vx1 = static_cast<float>(point.x);
  segment.Vy1 = static_cast<float>(point.y);
}

void setEndPoint(Segment& segment, const EditorPoint& point) {
  segment.Vx2 = static_cast<float>(point.x);
  segment.Vy2 = static_cast<float>(point.y);
}

void beginStroke() {
  const EditorPoint& down = editorState.mouseDownPoint;
  strokeLineStart = down;
  strokeLineEnd = down;
  Segment& pending = pendingSegment();
  if (segmentCount() == 0) {
    setStartPoint(pending, down);
    return;
  }
  const double distance = squaredWholeDistance(static_cast<double>(pending.Vx1) - down.x,
                                               static_cast<double>(pending.Vy1) - down.y);
  // A press (10, 10) away from the last end gives 200 and keeps the old start; (10, 11) gives 221
  // and starts afresh.
  if (distance > kJoinDistanceSquared) {
    setStartPoint(pending, down);
    setEndPoint(pending, down);
  }
}

void dragStroke() {
  const EditorPoint& move = editorState.mouseMovePoint;
  const Segment& pending = pendingSegment();
  const double distance = squaredWholeDistance(move.x - static_cast<double>(pending.Vx1),
                                               move.y - static_cast<double>(pending.Vy1));
  // The threshold is compared with a squared distance: at 100, a move of (6, 8) still only
  // stretches the line.
  if (distance <= editorState.nodeSpacingThreshold) {
    updateStrokeRubberLine();
    return;
  }
  eraseRubberLine();
  addStrokeSegment();
  strokeLineStart = move;
  strokeLineEnd = move;
}

void updateStrokeRubberLine() {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) {
    strokeLineEnd = editorState.mouseMovePoint;
    return;
  }
  picture->DrawMode = DrawModeKind::Xor;
  // Removes the line at its old end, so it must run before strokeLineEnd changes.
  drawRubberLine(*picture);
  strokeLineEnd = editorState.mouseMovePoint;
  drawRubberLine(*picture);
  picture->DrawMode = DrawModeKind::Copy;
}

void addStrokeSegment() {
  switch (editorState.MouseState) {
    case msMove:
      addSegmentToMovePoint();
      break;
    case msUp:
      addSegmentToReleasePoint();
      break;
    default:
      break;
  }
}

void removeLastSegment() {
  if (segmentCount() == 0) return;
  adjustSegmentCount(-1);
  redrawPattern(kCommonPlotMode);
}

void restoreLastSegment() {
  // With a mark of 4, a count of 4 may rise to 5 and then no further.
  if (segmentHighMark < segmentCount()) return;
  adjustSegmentCount(+1);
  redrawPattern(kCommonPlotMode);
}

void reverseButtonClick() {
  removeLastSegment();
  writePatternUndo();
}

void forwardButtonClick() {
  // A reset leaves the mark at 0, where restoreLastSegment alone would still raise an empty
  // pattern's count to 1.
  if (segmentHighMark <= 0) return;
  restoreLastSegment();
  writePatternUndo();
}

}  // namespace farnolia
