/*
 * Clicks and optimize buttons are run on a small pattern loaded by startWith, and the results are
 * read back as pattern lines, section count and undo position. Answers to dialogs are queued
 * before the button that asks for them. The plot order tests add a fake clock, so the animation's
 * length can be checked in milliseconds.
 */
#include "patterneditor/tools/trim_joins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimize_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class TrimJoinsTest : public OptimizeFixture {};

// n separate horizontal lines of length 10, one above the other.
std::vector<Segment> separateLines(int n) {
  std::vector<Segment> lines;
  for (int i = 0; i < n; ++i) {
    const auto y = static_cast<float>(i);
    // Every line runs left to right, so (10, y) never meets the next start (0, y + 1) and each
    // line counts as a section.
    lines.push_back(lineSegment(0, y, 10, y));
  }
  return lines;
}

TEST_F(TrimJoinsTest, AJunctionClickClosesTheBreakAtItsRoundedDownMiddle) {
  // The break runs from (0, 0) to (5, 3); its middle (2.5, 1.5) rounds down to (2, 1), where the
  // click lands.
  startWith({lineSegment(-20, 0, 0, 0), lineSegment(5, 3, 25, 3)});
  ASSERT_EQ(sectionCount, 2);
  const std::int32_t slot = patternUndoStack.stackPointer();
  mouseUpAt(2, 1);
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{-20, 0, 2, 1}, {2, 1, 25, 3}}));
  EXPECT_EQ(sectionCount, 1);
  EXPECT_EQ(patternUndoStack.stackPointer(), slot + 1) << "one snapshot per click";
}

TEST_F(TrimJoinsTest, OneClickOnCoincidentJunctionsMakesOneJoin) {
  // Junctions of (10,0)->(20,10) and (30,10)->(0,0) both lie at (15, 5).
  startWith({lineSegment(0, 0, 10, 0), lineSegment(20, 10, 30, 10), lineSegment(0, 0, 0, -10)});
  ASSERT_EQ(sectionCount, 3);
  mouseUpAt(15, 5);
  EXPECT_EQ(sectionCount, 2);
  // Only the first break closes. The second keeps its ends (30, 10) and (0, 0), though its
  // junction was under the same click.
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 15, 5}, {15, 5, 30, 10}, {0, 0, 0, -10}}));
}

TEST_F(TrimJoinsTest, RemoveAllTrimLinesIsOneStepOfUndo) {
  startWith(separateLines(150));
  const std::vector<PlainLine> before = patternLines();
  // No leaves the outer ends apart; the 149 breaks between the lines are still joined.
  dialogs().expectMessage("End Points", msgbox::kNo, "Do you wish to join the end points?");
  optimizeButton(1);
  EXPECT_EQ(sectionCount, 1);
  EXPECT_NE(patternSegment(0).Vx1, patternSegment(149).Vx2) << "left open";
  // A single undo must bring back all 150 sections, so the joins may not take a snapshot each.
  undoPatternStep();
  expectSameLines(patternLines(), before);
  EXPECT_EQ(sectionCount, 150);
}

TEST_F(TrimJoinsTest, RemoveAllTrimLinesWithYesClosesThePattern) {
  startWith({lineSegment(0, 0, 10, 0), lineSegment(20, 0, 30, 4)});
  dialogs().expectMessage("End Points", msgbox::kYes);
  optimizeButton(1);
  // The break closes at (15, 0), midway from (10, 0) to (20, 0). Yes then joins the last end (30,
  // 4) to the first start (0, 0) at (15, 2).
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{15, 2, 15, 0}, {15, 0, 15, 2}}));
}

class ShowPlotOrderTest : public TrimJoinsTest {
 protected:
  void SetUp() override { useFakeClock(true); }
  void TearDown() override { useFakeClock(false); }
};

TEST_F(ShowPlotOrderTest, AsksAtEachBreakWaitsPerRowAndJoinsTheAnsweredOnes) {
  // Three sections of 2, 1 and 2 rows: 5 rows, 400 ms a row.
  startWith({lineSegment(0, 0, 10, 0), lineSegment(10, 0, 20, 0), lineSegment(30, 10, 40, 10),
             lineSegment(50, 0, 60, 0), lineSegment(60, 0, 70, 0)});
  ASSERT_EQ(sectionCount, 3);
  std::vector<std::int64_t> askedAt;
  dialogs()
      .expectMessage("Break Found", msgbox::kYes, "Do you wish to remove this trim line?")
      .expectMessage("Break Found", msgbox::kNo);
  const std::int64_t start = tickCount();
  const std::int32_t slot = patternUndoStack.stackPointer();
  // Drops what was drawn while loading, so the red lines counted below come from the animation
  // alone.
  picture.clearRecording();
  optimizeButton(2);

  EXPECT_EQ(dialogs().messageTitles(), (std::vector<std::string>{"Break Found", "Break Found"}));
  EXPECT_GE(tickCount() - start, 5 * 400);
  EXPECT_LT(tickCount() - start, 5 * 400 + 20);
  EXPECT_EQ(drawnLines(rgb(255, 0, 0)).size(), 5u) << "each row animated in red";
  EXPECT_EQ(sectionCount, 2) << "the first break joined, the second kept";
  // The Yes moved this row's end from (20, 0) to (25, 5), the middle of the break to (30, 10).
  EXPECT_EQ(patternLines()[1], (PlainLine{10, 0, 25, 5}));
  EXPECT_EQ(patternUndoStack.stackPointer(), slot + 1);
  EXPECT_EQ(editorState.plotOrderBusy, 0);
}

TEST_F(ShowPlotOrderTest, AReversedSectionIsAnimatedFromItsLastRow) {
  startWith(pathThrough({{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
  patternSections(1).Reverse = true;
  picture.clearRecording();
  const std::int64_t start = tickCount();
  animateSection(1);
  EXPECT_EQ(tickCount() - start, 3 * 666);
  // The rows come last to first, but each keeps its stored direction. The first circle is
  // therefore at (10, 10), the stored start of the last row.
  EXPECT_EQ(drawnLines(rgb(255, 0, 0)),
            (std::vector<PlainLine>{{10, 10, 20, 10}, {10, 0, 10, 10}, {0, 0, 10, 0}}));
  const auto circles = circleCentres(rgb(255, 0, 0));
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0], (std::array<double, 2>{10, 10}));
}

TEST_F(ShowPlotOrderTest, MarkedBreaksAreNotJoinedIntoAPatternChangedWhileTheAnimationRan) {
  startWith({lineSegment(0, 0, 10, 0), lineSegment(30, 10, 40, 10)});
  Timer otherControl;  // another control of the window, run while the animation waits
  otherControl.setSingleShot(true);
  otherControl.setInterval(100);
  // Runs in the middle of the animation, which works only because its wait pumps events; a held
  // sleep would run no timer.
  otherControl.onTick([] { patternSegment(1).Move(0, 50); });
  otherControl.setEnabled(true);
  dialogs().expectMessage("Break Found", msgbox::kYes).expectMessage("Show Plot Order", msgbox::kOk);
  const std::int32_t slot = patternUndoStack.stackPointer();
  optimizeButton(2);
  // Only the timer's move by 50 shows. Despite the Yes, no end went to the old middle (20, 5) or
  // the new one (20, 30), and no snapshot was written.
  EXPECT_EQ(patternLines(), (std::vector<PlainLine>{{0, 0, 10, 0}, {30, 60, 40, 60}}));
  EXPECT_EQ(patternUndoStack.stackPointer(), slot);
}

TEST_F(ShowPlotOrderTest, OneSectionAsksNothingAndWritesOneSnapshot) {
  startWith(pathThrough({{0, 0}, {10, 0}}));
  const std::int32_t slot = patternUndoStack.stackPointer();
  optimizeButton(2);
  EXPECT_TRUE(dialogs().asked().empty());
  // The snapshot is written even with no break to ask about.
  EXPECT_EQ(patternUndoStack.stackPointer(), slot + 1);
}

}  // namespace
}  // namespace farnolia
