/*
 * Joins end points by writing one point's coordinates over another's. The automatic path works in
 * a fixed order: mirrors first, then the last segment, then the pattern's ends, which so meet
 * mirror 0 in its final place. The manual path moves the selected ends onto the first selected one
 * and then clears the selection, takes the undo snapshot and redraws.
 */
#include "pattern/point_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

namespace {

constexpr std::int16_t kSnapTolerance = 40;

// An end point of a segment, as references to its coordinates.
struct EndPoint {
  // References into the segment, so writing here moves the segment's own vertex, even through a
  // const EndPoint.
  float& x;
  float& y;
};

EndPoint startOf(Segment& segment) { return {segment.Vx1, segment.Vy1}; }
EndPoint endOf(Segment& segment) { return {segment.Vx2, segment.Vy2}; }

// The limit itself is excluded: 39.9 is near, 40 is not. Each axis is tested alone, so a point 39
// away in both x and y still counts, although it is about 55 away.
bool closeInOneAxis(float a, float b) {
  const float difference = static_cast<float>(std::fabs(static_cast<double>(a) - b));
  return difference < kSnapTolerance;
}

bool near(const EndPoint& p, const EndPoint& q) {
  return closeInOneAxis(p.x, q.x) && closeInOneAxis(p.y, q.y);
}

void moveOnto(const EndPoint& point, const EndPoint& target) {
  point.x = target.x;
  point.y = target.y;
}

// Moves the point onto the target when it is near; true when it did.
bool snap(const EndPoint& point, const EndPoint& target) {
  if (!near(point, target)) return false;
  moveOnto(point, target);
  return true;
}

void snapMirrorsAmongThemselves() {
  for (std::int32_t i = 0; i + 1 < mirrorCount; ++i) {
    Segment& target = mirrorSegments(i);
    for (std::int32_t h = i + 1; h < mirrorCount; ++h) {
      Segment& moving = mirrorSegments(h);
      // Each try sees the result of the one before, so an end that has just moved can be moved
      // again by a later try.
      snap(startOf(moving), endOf(target));
      snap(endOf(moving), startOf(target));
      snap(startOf(moving), startOf(target));
      snap(endOf(moving), endOf(target));
    }
  }
}

void snapLastSegment() {
  if (segmentCount() <= 1) return;
  // The length is that of the chord. At least one segment remains, because a pattern of one has
  // already returned, and the count is read again afterwards.
  if (patternSegment(segmentCount() - 1).segLength() < kSnapTolerance) adjustSegmentCount(-1);
  const std::int32_t count = segmentCount();
  Segment& last = patternSegment(count - 1);
  bool startSnapped = false;
  bool endSnapped = false;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    Segment& other = patternSegment(i);
    if (snap(startOf(last), startOf(other))) startSnapped = true;
    // A segment's end serves as target only while the start has not snapped, so its start has
    // precedence.
    if (!startSnapped && snap(startOf(last), endOf(other))) startSnapped = true;
    if (snap(endOf(last), startOf(other))) endSnapped = true;
    if (!endSnapped && snap(endOf(last), endOf(other))) endSnapped = true;
    if (startSnapped && endSnapped) break;
  }
}

// The pattern moves and the mirror stays. Start goes to start and end to end; the crossed pairs
// are not tried.
void snapPatternEndsToFirstMirror() {
  const std::int32_t count = segmentCount();
  if (count <= 0 || mirrorCount <= 0) return;
  Segment& mirror = mirrorSegments(0);
  snap(startOf(patternSegment(0)), startOf(mirror));
  snap(endOf(patternSegment(count - 1)), endOf(mirror));
}

// Moving both ends onto one target would shrink the segment to a point.
bool anySegmentWithBothEndsSelected() {
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const Segment& segment = patternSegment(i);
    if (segment.SelV1 == nsSelected && segment.SelV2 == nsSelected) return true;
  }
  return false;
}

// The whole-unit step from one coordinate to another, kept within the 32-bit range.
std::int32_t wholeStep(float from, float to) {
  const double step = roundHalfEven(static_cast<double>(to) - from);
  // Converting a double outside the integer's range is undefined in C++, hence the clamp before
  // the cast.
  return static_cast<std::int32_t>(std::clamp(step, -2147483648.0, 2147483647.0));
}

std::int32_t& otherEndState(Segment& segment, bool movingStart) {
  return movingStart ? segment.SelV2 : segment.SelV1;
}

void moveEndNodeOnto(Segment& segment, bool movingStart, float targetX, float targetY) {
  const EndPoint node = movingStart ? startOf(segment) : endOf(segment);
  if (segment.linetype != ltArc) {
    node.x = targetX;
    node.y = targetY;
    return;
  }
  std::int32_t& other = otherEndState(segment, movingStart);
  const std::int32_t kept = other;
  // MoveSelected shifts every selected vertex, so the other end is unselected for the moment. With
  // one end moving, the arc's handle is turned and scaled along with the chord. The steps are
  // whole units: from 10 to 50.25 the step is 40 and the node lands on 50.
  other = nsNone;
  segment.MoveSelected(wholeStep(node.x, targetX), wholeStep(node.y, targetY));
  other = kept;
}

// The first selected node in pattern order, start before end, is the target and stays where it is.
// When a shared node is the target, its second copy is moved onto the same coordinates.
void moveSelectedEndsOntoFirst() {
  bool haveTarget = false;
  float targetX = 0;
  float targetY = 0;
  const std::int32_t count = segmentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& segment = patternSegment(i);
    for (const bool isStart : {true, false}) {
      if ((isStart ? segment.SelV1 : segment.SelV2) != nsSelected) continue;
      if (!haveTarget) {
        haveTarget = true;
        targetX = isStart ? segment.Vx1 : segment.Vx2;
        targetY = isStart ? segment.Vy1 : segment.Vy2;
        continue;
      }
      moveEndNodeOnto(segment, isStart, targetX, targetY);
    }
  }
}

}  // namespace

void snapNearbyPoints() {
  if (editorState.pointSnapOn == 0) return;
  if (mirrorCount > 1) snapMirrorsAmongThemselves();
  snapLastSegment();
  snapPatternEndsToFirstMirror();
}

void snapSelected() {
  // Checked before anything is moved, so a refusal leaves pattern and selection as they were.
  if (anySegmentWithBothEndsSelected()) {
    askUser("Snap not Allowed", "Both nodes of the same segment cannot be snapped together.", "OK",
            "", "");
    return;
  }
  moveSelectedEndsOntoFirst();
  // Does not redraw by itself; the redraw at the end shows both the moved nodes and the cleared
  // selection.
  unselectAllNodes();
  writePatternUndo();
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
