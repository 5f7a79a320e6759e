/*
 * Plays pointer gestures against the stroke code by writing the shared editorState and calling
 * beginStroke, dragStroke and addStrokeSegment directly, with no window in between. A press fixes
 * or joins the start, drags lay down segments once they pass the node spacing threshold, and the
 * release adds the rest and leaves the mouse state at msCancelled. The start of the next stroke
 * waits in the slot just past the last stored segment, which is what joining and Reverse rely on.
 * The tests read the result back as pattern lines, recorded draw calls and dialog messages.
 */
#include "pattern/sketch_strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pattern/pattern_redraw.h"
#include "pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Drives one stroke through its three stages. The stroke functions take no arguments and read the
// mouse state and the matching point from editorState, so each helper has to write both before it
// makes the call.
class StrokeTest : public PatternEditFixture {
 protected:
  void press(std::int32_t x, std::int32_t y) {
    editorState.MouseState = msDown;
    editorState.mouseDownPoint = {x, y};
    beginStroke();
  }
  void drag(std::int32_t x, std::int32_t y) {
    editorState.MouseState = msMove;
    editorState.mouseMovePoint = {x, y};
    dragStroke();
  }
  void release(std::int32_t x, std::int32_t y) {
    editorState.MouseState = msUp;
    editorState.mouseUpPoint = {x, y};
    addStrokeSegment();
  }
  // With no drag between press and release, the stroke adds at most one segment whatever node
  // spacing is in force.
  void stroke(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    press(x1, y1);
    release(x2, y2);
  }
};

TEST_F(StrokeTest, APressNearTheLastEndContinuesFromIt) {
  struct Case {
    std::int32_t dx, dy;
    bool joins;
  };
  // The squared distances from the last end are 100, 200, 221 and 200, so a press still joins at
  // 200 and starts afresh at 221.
  const Case cases[] = {{6, 8, true}, {10, 10, true}, {10, 11, false}, {-14, -2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    setPattern({lineSegment(0, 0, 100, 0)});
    // Index 1 is one past the single stored segment. The test fills the pending start by hand
    // because setPattern was given the finished segment without a stroke.
    patternSegments(currentBuffer, 1).Vx1 = 100;  // the pending start at the last end
    patternSegments(currentBuffer, 1).Vy1 = 0;

    press(100 + c.dx, c.dy);
    release(300, 300);

    ASSERT_EQ(segmentCount(), 2);
    const Segment& added = patternSegment(1);
    EXPECT_EQ(added.Vx1, c.joins ? 100.0f : 100.0f + c.dx);
    EXPECT_EQ(added.Vy1, c.joins ? 0.0f : static_cast<float>(c.dy));
    EXPECT_EQ(added.Vx2, 300.0f);
  }
}

TEST_F(StrokeTest, DraggingLaysDownSegmentsBeyondTheNodeSpacing) {
  // The threshold is compared with a distance of 40. Moves come in steps of 5, so 40 itself is not
  // beyond it and 45 is the first that is; the next node falls at 90, and the release adds the
  // last 10.
  editorState.nodeSpacingThreshold = nodeSpacingThresholdFor(4, true);
  press(0, 0);
  for (std::int32_t x = 5; x <= 100; x += 5) drag(x, 0);
  release(100, 0);

  EXPECT_EQ(patternLines(),
            (std::vector<PlainLine>{{0, 0, 45, 0}, {45, 0, 90, 0}, {90, 0, 100, 0}}));
  EXPECT_EQ(editorState.MouseState, msCancelled);
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    EXPECT_EQ(patternSegment(i).getColor(0), ltvoLINECOLOR);
    EXPECT_EQ(patternSegment(i).SelV1, nsNone);
  }
}

TEST_F(StrokeTest, WithNodeSpacingOffAStrokeIsOneSegment) {
  editorState.nodeSpacingThreshold = nodeSpacingThresholdFor(4, false);
  // The stroke spans 400 by 300, which is 250000 squared and far below this threshold, so no drag
  // closes a segment.
  EXPECT_EQ(editorState.nodeSpacingThreshold, 1024000000);
  press(-200, -200);
  for (std::int32_t x = -190; x <= 200; x += 10) drag(x, x / 2);
  release(200, 100);
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{-200, -200, 200, 100}}));
}

TEST_F(StrokeTest, TheRubberLineIsErasedBeforeEachNewSegment) {
  // In XOR drawing a colour of 0 leaves the pixels as they are; a nonzero one lets the image
  // comparison below see the rubber line.
  workSegment.setColor(0x00FF00);
  picture.Cls();
  const QImage blank = picture.image();
  press(0, 0);
  drag(20, 0);
  EXPECT_NE(picture.image(), blank);
  // 39 and 1 give 1522 squared, still under 1600, so this move redraws the rubber line without
  // laying a segment.
  drag(39, 1);
  drag(50, 0);  // beyond 40: the rubber line goes, the segment is drawn
  ASSERT_EQ(segmentCount(), 1);
  int rubberLines = 0;
  for (const DrawCall& call : picture.recordedCalls()) {
    if (call.op == "Line" && call.drawMode == DrawModeKind::Xor) ++rubberLines;
  }
  EXPECT_EQ(rubberLines, 2 + 2 + 1) << "each move erases the old line and draws the new one";
}

TEST_F(StrokeTest, ASinglePointIsRefusedOnAnEmptyPatternAndIgnoredOtherwise) {
  dialogs().expectMessage("Single Point Dis-allowed", msgbox::kOk,
                          "You cannot draw a single point in Lintavo. Click and drag your mouse "
                          "to draw the first segment.");
  press(10, 10);
  release(10, 10);
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_EQ(editorState.MouseState, msCancelled);
  dialogs().verifyAndReset();

  stroke(0, 0, 100, 0);
  // The press sits on the last end and the release on the same point, so the stroke has no length.
  // With a segment present it is dropped without the message.
  press(100, 0);
  release(100, 0);
  EXPECT_EQ(segmentCount(), 1);
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(StrokeTest, ReverseAndForwardDropAndRestoreTheLastSegments) {
  for (std::int32_t i = 0; i < 5; ++i) stroke(i * 100, 0, i * 100 + 100, 0);
  const std::vector<PlainLine> five = patternLines();
  ASSERT_EQ(five.size(), 5u);

  reverseButtonClick();
  reverseButtonClick();
  EXPECT_EQ(segmentCount(), 3);
  forwardButtonClick();
  forwardButtonClick();
  EXPECT_EQ(patternLines(), five);
  // Both removed segments are back by now, so a third Forward finds nothing to restore.
  forwardButtonClick();
  EXPECT_EQ(segmentCount(), 5);
}

TEST_F(StrokeTest, ForwardNeedsARemovedSegmentAboveTheFirst) {
  reverseButtonClick();
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_TRUE(picture.recordedCalls().empty()) << "Reverse on an empty pattern does nothing";

  stroke(0, 0, 100, 0);
  reverseButtonClick();
  forwardButtonClick();
  EXPECT_EQ(segmentCount(), 0);
}

TEST_F(StrokeTest, AStrokeAfterReverseContinuesFromTheRemovedSegmentsStart) {
  stroke(0, 0, 100, 0);
  stroke(100, 0, 100, 100);
  // Removal leaves the pending start at (100, 0). The next press at (105, 5) is 50 away squared,
  // within joining range, so the new segment starts at (100, 0).
  removeLastSegment();
  stroke(105, 5, 200, 0);
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 100, 0}, {100, 0, 200, 0}}));
}

TEST_F(StrokeTest, EachNewSegmentIsDrawnAtOnceOnEveryMirror) {
  addMirrorLine(0, 0, 100, 0, ltSingleMirror);
  addMirrorLine(0, 0, 0, 100, ltSingleMirror);
  press(0, 0);
  drag(60, 0);

  // The first mirror lies along the stroke, so its copy is the stroke itself; the second stands at
  // a right angle and turns the copy to run from (0, 0) to (0, 60).
  const std::vector<PlainLine> drawn = drawnLines(ltvoLINECOLOR);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(nearlyEqual(drawn[0], {0, 0, 60, 0}));
  EXPECT_TRUE(nearlyEqual(drawn[1], {0, 0, 0, 60}));
}

TEST_F(StrokeTest, AtTheLimitADragAddsNothingAndTheReleaseSaysSo) {
  adjustSegmentCount(kMaxPatternSegments);
  press(0, 0);
  drag(100, 0);
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
  // The message is registered after the drag because reaching the limit while dragging is silent;
  // the release is the step that reports it.
  dialogs().expectMessage("Pattern Size Over Limit", msgbox::kOk);
  release(200, 0);
  EXPECT_EQ(segmentCount(), kMaxPatternSegments);
}

}  // namespace
}  // namespace farnolia
