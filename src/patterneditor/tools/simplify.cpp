/*
 * Merges needless straight segments and walks the user through the gaps of the segment list.
 * Simplifying compacts the current buffer into the other one and swaps them, so the source stays
 * intact while it is read. The gap review works on the current buffer itself: confirmTrimLine
 * moves the vertices at once, and the snapshot follows when the walk ends.
 */
#include "patterneditor/tools/simplify.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr std::int32_t kMergeDegrees = 2;
constexpr float kGapTolerance = 0.001f;

// A line continues the previous output when both are lines, it starts exactly at its end and
// the two whole-degree directions differ by at most 2. A curve is never merged into, so that
// no curve is reshaped by moving its end away from its handles.
bool continuesLine(const Segment& previous, const Segment& line) {
  return previous.linetype == ltLine && line.linetype == ltLine && previous.Vx2 == line.Vx1 &&
         previous.Vy2 == line.Vy1 && std::abs(line.Angle() - previous.Angle()) <= kMergeDegrees;
}

}  // namespace

void simplifyPattern() {
  pickOtherBuffer();
  const std::int32_t count = segmentCount();
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Segment& output = patternSegments(otherBuffer, k);
    // Each segment is first copied to slot k. If it merges, k stays and the next segment
    // overwrites the slot, so k is always the number of finished output segments.
    output.Copy(patternSegment(i));
    if (k > 0) {
      Segment& previous = patternSegments(otherBuffer, k - 1);
      // The comparison is with the output line as merged so far, not with the last input segment,
      // so a slow bend stops merging once it has turned too far from the merged line.
      if (continuesLine(previous, output)) {
        previous.Vx2 = output.Vx2;
        previous.Vy2 = output.Vy2;
        continue;
      }
    }
    ++k;
  }
  swapBuffers(k);
  redrawPattern(kCommonPlotMode);
}

std::int32_t confirmTrimLine(std::int32_t k) {
  // Segment 0 has no predecessor, and an index past the end has no segment; both count as no gap.
  if (k <= 0 || k >= segmentCount()) return 0;
  Segment& before = patternSegment(k - 1);
  Segment& after = patternSegment(k);
  if (std::fabs(after.Vx1 - before.Vx2) <= kGapTolerance &&
      std::fabs(after.Vy1 - before.Vy2) <= kGapTolerance) {
    return 0;
  }
  if (Picture* picture = editorState.PatPic) {
    picture->Line(before.Vx2, before.Vy2, after.Vx1, after.Vy1, ltvoTRIMLINECOLOR);
  }
  const std::string answer = askUser("Trim Found", "Do you wish to remove this trim line?", "Yes",
                                     "No", "Cancel");
  if (answer == "yes") {
    // An end at x = 10 and a start at x = 14 both move to 12, so neither segment takes the whole
    // shift.
    const float mx = (before.Vx2 + after.Vx1) / 2;
    const float my = (before.Vy2 + after.Vy1) / 2;
    after.Vx1 = mx;
    after.Vy1 = my;
    before.Vx2 = mx;
    before.Vy2 = my;
    return 1;
  }
  return answer == "no" ? 0 : -1;
}

void reviewPlotOrder() {
  clearPatternPicture();
  Picture* picture = editorState.PatPic;
  const std::int32_t count = segmentCount();
  // A list of more than 8 segments shares about 3000 ms, for example 100 ms each for 30 segments;
  // shorter lists wait 200 ms a segment.
  const std::int64_t wait = count > 8 ? static_cast<std::int64_t>(roundHalfEven(3000.0 / count)) : 200;
  bool closedAny = false;
  for (std::int32_t i = 0; i < count; ++i) {
    workSegment.Copy(patternSegment(i));
    if (picture != nullptr) {
      drawSegment(*picture, kCommonPlotMode);
      // Selecting happens on the work copy, so the pattern's own selection is left alone.
      workSegment.selectSeg();
      workSegment.DrawVertices(*picture, ltvoNODECOLOR, LTVOHANDLECOLOR, editorState.handleSize);
    }
    if (i == count - 1) break;
    const std::int32_t answer = confirmTrimLine(i + 1);
    // Cancelling ends the walk but keeps the gaps closed so far, which still get their snapshot
    // below.
    if (answer == -1) break;
    closedAny = closedAny || answer == 1;
    waitUntilTick(tickCount() + wait);
  }
  if (count > 0 && picture != nullptr) {
    patternSegment(0).DrawLargeVertex(*picture, 0, paletteGreen, editorState.handleSize);
    patternSegment(count - 1).DrawLargeVertex(*picture, 1, paletteRed, editorState.handleSize);
  }
  // Closed gaps are a change of the pattern like any other: one snapshot makes them undoable.
  if (closedAny) writePatternUndo();
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
