/*
 * Checks the machine view on small patterns whose numbers can be worked out by hand: how window
 * and picture are sized, what lies under a point, how sections are put in stitch order and what a
 * hover redraws. These tests share program-wide tables and settings, so each loads its own rows
 * before it calls the view. The remote display's layout takes its numbers as arguments instead.
 */
#include "machinewindow/machine_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "machinewindow/output_extents.h"
#include "machinewindow/remote_display_layout.h"
#include "machinewindow/flat_rows.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {
namespace {

// Three sections: an L (rows 1-2), a horizontal dash (row 3), an L (rows 4-5).
void loadThreeSections() {
  // A section ends where the next row starts somewhere else: row 2 ends at (2, 2) but row 3 starts
  // at (4, 0), and row 3 ends at (6, 0) but row 4 starts at (8, 0). The fifth number is the
  // colour, different in each row so that a moved row can be recognised.
  loadRows({{0, 0, 2, 0, 1},
            {2, 0, 2, 2, 2},
            {4, 0, 6, 0, 3},
            {8, 0, 8, 2, 4},
            {8, 2, 10, 2, 5}});
  pickRadius = 0.3;
}

TEST(MachineViewLayout, FitsThePatternBesideTheControls) {
  struct Case {
    const char* name;
    std::vector<FlatLine> rows;
    double pictureWidth, pictureHeight, windowWidth, windowHeight, windowLeft;
    double scaleLeft, scaleTop, scaleWidth, scaleHeight;
  };
  const MachineViewMetrics metrics{24000, 15000, 4000, 9000, 120, 600};
  // Space for the picture: 24000 - 4000 - 120 = 19880 wide, 15000 - 750 - 700 = 13550 high.
  const Case cases[] = {
      {"single point: a square of the full height", {{1, 1, 1, 1}}, 13550, 13550, 17670, 14300,
       3165, 0.475, 0.475, 1.05, 1.05},
      {"horizontal line: limited by the width", {{0, 0, 10, 0}}, 19880, 19880.0 / 11, 24000,
       9750, 0, -0.525, -0.525, 11.05, 1.05},
      {"tall pattern", {{0, 0, 0, 20}}, 13550.0 / 21, 13550, 4120 + 13550.0 / 21, 14300,
       9617, -0.525, -0.525, 1.05, 21.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadRows(c.rows);
    // For the horizontal line the picture's sides go as 11 to 1, the pattern's 10 by 0 with 1
    // added to each, so it is 19880 / 11 = 1807 high. The controls are taller, and the window's
    // height comes from them: 9000 + 750 = 9750.
    const MachineViewLayout out = layoutMachineView(metrics);
    EXPECT_DOUBLE_EQ(out.pictureWidth, c.pictureWidth);
    EXPECT_DOUBLE_EQ(out.pictureHeight, c.pictureHeight);
    EXPECT_DOUBLE_EQ(out.windowWidth, c.windowWidth);
    EXPECT_DOUBLE_EQ(out.windowHeight, c.windowHeight);
    // The window is centred at a whole number: for the tall pattern (24000 - 4765.24) / 2 =
    // 9617.38 gives 9617.
    EXPECT_DOUBLE_EQ(out.windowLeft, c.windowLeft);
    EXPECT_DOUBLE_EQ(out.windowTop, 50);
    EXPECT_DOUBLE_EQ(out.controlsLeft, c.pictureWidth + 60);
    EXPECT_NEAR(out.scaleLeft, c.scaleLeft, 1e-9);
    EXPECT_NEAR(out.scaleTop, c.scaleTop, 1e-9);
    EXPECT_NEAR(out.scaleWidth, c.scaleWidth, 1e-9);
    EXPECT_NEAR(out.scaleHeight, c.scaleHeight, 1e-9);
  }
}

TEST(MachineViewHit, FirstItemInStitchOrder) {
  loadThreeSections();
  const PatternExtents& dash = patternSections(2);
  struct Case {
    const char* name;
    double x, y;
    SectionHit expected;
  };
  // A break is hit around the middle of its gap: (2, 2) to (4, 0) gives (3, 1), and (6, 0) to (8,
  // 0) gives (7, 0), which (7.1, 0.1) misses by 0.14, within the radius of 0.3.
  const Case cases[] = {
      {"break after the first L", 3, 1, {kHitBreak, 1}},
      {"break after the dash", 7.1, 0.1, {kHitBreak, 2}},
      {"path of the first L", 2, 1.5, {kHitPath, 1}},
      {"path of the last L, within a third of the radius", 8.05, 1.5, {kHitPath, 3}},
      {"beside the last L's top: outside its extents", 9, 2.05, {kHitNothing, 3}},
      {"label of the dash", dash.cx, dash.cy + 0.25, {kHitLabel, 2}},
      {"on the horizontal dash exactly", 5.5, 0, {kHitPath, 2}},
      {"beside the horizontal dash: outside its extents", 5.5, 0.05, {kHitNothing, 3}},
      {"empty paper: the last section tried", 5, 5, {kHitNothing, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findSectionAtPoint(c.x, c.y), c.expected);
  }
}

TEST(MachineViewReorder, StitchOrderWithAReversedSectionAndColoursTravelling) {
  loadThreeSections();
  patternSections(1).SequenceNum = 2;
  patternSections(2).SequenceNum = 3;
  patternSections(3).SequenceNum = 1;
  patternSections(2).Reverse = true;
  reorderMailSegments();
  const std::vector<FlatLine> expected = {
      {8, 0, 8, 2, 4}, {8, 2, 10, 2, 5}, {0, 0, 2, 0, 1}, {2, 0, 2, 2, 2}, {6, 0, 4, 0, 3}};
  // Stops the test here on a wrong count, before the loop compares rows that were not written.
  ASSERT_EQ(flatLineCount, 5);
  for (std::int32_t row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    const FlatLine& got = flatLines(row);
    const FlatLine& want = expected[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
    EXPECT_EQ(got.colour, want.colour);
  }
}

TEST(MachineViewHover, RedrawsOnlyWhatChanges) {
  loadThreeSections();
  Picture picture(220, 60);
  picture.Scale(-0.5, -0.5, 10.5, 2.5);
  setMachineViewPicture(&picture);
  // Blue is neither of the two colours counted below, red and black.
  ltvoTRIMLINECOLOR = rgb(0, 0, 255);
  picture.startRecording();
  const RgbColor red = rgb(255, 0, 0);
  hoverSection(2, 1.5);  // on the first L
  EXPECT_EQ(viewHover, (SectionHit{kHitPath, 1}));
  int redLines = 0;
  for (const DrawCall& call : picture.recordedCalls()) {
    redLines += call.op == "Line" && call.color == red;
  }
  // The first L has two rows, hence two lines.
  EXPECT_EQ(redLines, 2);
  picture.clearRecording();
  hoverSection(5, 5);  // empty paper: the L goes back to black, nothing is highlighted
  EXPECT_EQ(viewHover, (SectionHit{kHitNothing, 3}));
  int blackLines = 0;
  redLines = 0;
  for (const DrawCall& call : picture.recordedCalls()) {
    blackLines += call.op == "Line" && call.color == kBlack;
    redLines += call.op == "Line" && call.color == red;
  }
  EXPECT_EQ(blackLines, 2);
  EXPECT_EQ(picture.countCalls("Print"), 1);  // its label
  EXPECT_EQ(redLines, 0);
  EXPECT_EQ(picture.countCalls("Cls"), 0);
  // The picture is local to this test, so the view must let go of it before it is destroyed.
  setMachineViewPicture(nullptr);
}

// Only the end of row 5 reaches x = 10; starts alone would give a maximum of 8 and a centre of 4.
TEST(GetSegmentArrayExtentsRows, BothEnds) {
  loadThreeSections();
  getSegmentArrayExtents(flatLines, flatLineCount);
  EXPECT_EQ(segmentMinX, 0);
  EXPECT_EQ(segmentMaxX, 10);
  EXPECT_EQ(segmentMaxY, 2);
  EXPECT_EQ(segmentCentreX, 5);
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST(RemoteDisplayLayout, SewingAreaAsLargeAsTheScreenAllows) {
  // Screen 24000 x 15000 twips, band 735: space 23760 x 12765.
  struct Case {
    const char* name;
    double areaWidth, areaHeight;
    double viewWidth, viewHeight, margin;
  };
  const Case cases[] = {
      {"120 x 30: the width decides", 120, 30, 23760, 23760 * 30.0 / 120, 1.5},
      {"negative sides count by their size", -120, -30, 23760, 23760 * 30.0 / 120, 1.5},
      {"square", 40, 40, 12765, 12765, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RemoteDisplayLayout> out =
        layoutRemoteDisplay(24000, 15000, 735, c.areaWidth, c.areaHeight);
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->viewWidth, c.viewWidth);
    EXPECT_DOUBLE_EQ(out->viewHeight, c.viewHeight);
    EXPECT_DOUBLE_EQ(out->viewLeft, (24000 - c.viewWidth) / 2);
    EXPECT_DOUBLE_EQ(out->windowWidth, 24000);
    // Half the margin lies before 0: for 120 x 30 the scale starts at -0.75 and spans 121.5.
    EXPECT_DOUBLE_EQ(out->scaleLeft, -c.margin / 2);
    EXPECT_DOUBLE_EQ(out->scaleWidth, std::fabs(c.areaWidth) + c.margin);
    EXPECT_GT(out->bandTop, out->viewTop + out->viewHeight);  // under the view, not over it
    EXPECT_LE(out->windowHeight, 15000);
  }
  // A side of 0 gives no layout, so callers must test the result before reading it.
  EXPECT_FALSE(layoutRemoteDisplay(24000, 15000, 735, 0, 30));
  EXPECT_FALSE(layoutRemoteDisplay(24000, 15000, 735, 120, 0));
}

}  // namespace
}  // namespace farnolia
