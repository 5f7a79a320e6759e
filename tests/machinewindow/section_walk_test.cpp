/*
 * Checks the operations that rewrite a pattern's rows section by section: joining breaks,
 * animating, reversing, renumbering and dispatching clicks. The cases work on shared global
 * tables, flatLines and patternSections with their counts, both indexed from 1. A case first loads
 * rows so that sections exist, then sets reverse flags or options, runs one operation and compares
 * the whole table or its counts. Questions to the user are scripted before the call that asks
 * them, and time comes from the fake clock, so answers and pauses are exact.
 */
#include "machinewindow/section_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "machinewindow/flat_rows.h"
#include "machinewindow/section_editing.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"

namespace farnolia {
namespace {

// Three sections: an L (rows 1-2), a horizontal dash (row 3), an L (rows 4-5).
const std::vector<FlatLine> kThreeSections = {
    {0, 0, 2, 0, 1}, {2, 0, 2, 2, 2}, {4, 0, 6, 0, 3}, {8, 0, 8, 2, 4}, {8, 2, 10, 2, 5}};

// The table counts from 1 and the vector from 0, hence row - 1. A wrong count ends only this
// helper, before any row is read past the vector; the calling test carries on. Coordinates are
// compared at float precision, so a value such as 1.1 matches whichever floating type holds it.
void expectRows(const std::vector<FlatLine>& expected) {
  ASSERT_EQ(flatLineCount, static_cast<std::int32_t>(expected.size()));
  for (std::int32_t row = 1; row <= flatLineCount; ++row) {
    SCOPED_TRACE(row);
    const FlatLine& got = flatLines(row);
    const FlatLine& want = expected[static_cast<std::size_t>(row - 1)];
    EXPECT_FLOAT_EQ(static_cast<float>(got.x1), static_cast<float>(want.x1));
    EXPECT_FLOAT_EQ(static_cast<float>(got.y1), static_cast<float>(want.y1));
    EXPECT_FLOAT_EQ(static_cast<float>(got.x2), static_cast<float>(want.x2));
    EXPECT_FLOAT_EQ(static_cast<float>(got.y2), static_cast<float>(want.y2));
    EXPECT_EQ(got.colour, want.colour);
  }
}

class SectionWalk : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    SewParameters.setStitchesPerInch(12);  // joins under 2/12 in move, others connect
  }
  void TearDown() override {
    // The settings are global, so the 12 stitches per inch set above would otherwise carry over
    // into later tests.
    SewParameters = SewSettings{};
    dialogs().verifyAndReset();
    FakeClockTest::TearDown();
  }
};

TEST_F(SectionWalk, JoinsAtTwelveStitchesPerInch) {
  // Two stitches at 12 per inch are 0.1667. The 0.1 gap lies below that and moves the next start;
  // a gap of exactly this size already gets a connecting row, so the comparison is strict.
  const double limit = 2.0 / 12;
  struct Case {
    const char* name;
    std::vector<FlatLine> rows;
    bool reverseSecond;
    std::int32_t mode;
    std::vector<FlatLine> expected;
    std::int32_t sections;
  };
  const Case cases[] = {
      {"gap 0.1: the next start moves onto the end", {{0, 0, 1, 0, 1}, {1.1, 0, 2, 0, 2}}, false, 0,
       {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 2}}, 1},
      {"gap equal to two stitches: a connecting row in the previous colour",
       {{0, 0, 1, 0, 1}, {1, limit, 2, limit, 2}}, false, 0,
       {{0, 0, 1, 0, 1}, {1, 0, 1, limit, 1}, {1, limit, 2, limit, 2}}, 1},
      {"next section reversed: its stored end is what moves",
       {{0, 0, 1, 0, 1}, {3, 0, 2, 0, 2}, {2, 0, 1.1, 0, 3}}, true, 1,
       {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 3}, {2, 0, 3, 0, 2}}, 1},
      {"mode n at the section count joins nothing, rewrites in order",
       {{0, 0, 1, 0, 1}, {1.1, 0, 2, 0, 2}}, true, 2, {{0, 0, 1, 0, 1}, {2, 0, 1.1, 0, 2}}, 2},
      {"mode n past the section count", {{0, 0, 1, 0, 1}, {1.1, 0, 2, 0, 2}}, false, 5,
       {{0, 0, 1, 0, 1}, {1.1, 0, 2, 0, 2}}, 2},
      {"rewrite only", {{0, 0, 1, 0, 1}, {1.1, 0, 2, 0, 2}}, true, kWalkRewrite,
       {{0, 0, 1, 0, 1}, {2, 0, 1.1, 0, 2}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadRows(c.rows);
    patternSections(2).Reverse = c.reverseSecond;
    EXPECT_TRUE(walkSections(c.mode));
    expectRows(c.expected);
    EXPECT_EQ(sectionCount, c.sections);
    // The walk has written the reversal into the rows, so the flag must be down afterwards; left
    // up, it would turn the section round a second time.
    EXPECT_FALSE(patternSections(sectionCount).Reverse);
  }
}

TEST_F(SectionWalk, BreaksRemovedAllOneOrByTheAnswer) {
  loadRows(kThreeSections);
  // Mode n joins the break after section n. The gap from (6,0) to (8,0) is 2, far over the limit,
  // so a connecting row is added: 5 + 1 rows, 3 - 1 sections.
  EXPECT_TRUE(walkSections(2));  // only the break after the dash
  EXPECT_EQ(sectionCount, 2);
  EXPECT_EQ(flatLineCount, 6);

  loadRows(kThreeSections);
  // Both gaps are too wide to close by moving a start, so each adds a row: 5 + 2 = 7.
  EXPECT_TRUE(walkSections(kWalkJoinAll));
  EXPECT_EQ(sectionCount, 1);
  EXPECT_EQ(flatLineCount, 7);

  // Animated with the check: Yes joins the first break, No keeps the second.
  loadRows(kThreeSections);
  dialogs()
      .expectMessage("Pattern Break", msgbox::kYes, "Do you wish to remove this break?")
      .expectMessage("Pattern Break", msgbox::kNo);
  SectionWalkOptions options;
  options.checkBreaks = true;
  EXPECT_TRUE(walkSections(kWalkAnimate, options));
  EXPECT_EQ(sectionCount, 2);
  // The third row is the connection made by the Yes, in colour 2 of the row it continues from. The
  // gap between (6,0) and (8,0) stays open after the No.
  expectRows({{0, 0, 2, 0, 1}, {2, 0, 2, 2, 2}, {2, 2, 4, 0, 2}, {4, 0, 6, 0, 3},
              {8, 0, 8, 2, 4}, {8, 2, 10, 2, 5}});

  // Unchecked, the animation asks nothing and joins nothing; one section asks nothing either.
  loadRows(kThreeSections);
  EXPECT_TRUE(walkSections(kWalkAnimate));
  EXPECT_EQ(sectionCount, 3);
  loadRows({{0, 0, 1, 0, 1}});
  options.checkBreaks = true;
  EXPECT_TRUE(walkSections(kWalkAnimate, options));
  // Still the two questions of the checked walk above, so neither later walk asked anything.
  EXPECT_EQ(dialogs().asked().size(), 2u);
}

TEST_F(SectionWalk, AnimationPacingOnTheProgramClock) {
  struct Case {
    std::int32_t rows, speed;
    std::int64_t elapsedMs;
  };
  const Case cases[] = {
      {100, 0, 99 * 30},  // pace 1: a 30 ms pause before every row from the second on
      {100, 2, 19 * 30},  // pace 5: rows 6, 11, ... 96
      {7000, 0, 6999},    // the pause rounds to 0 ms: every pause still pumps once (1 ms step)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    clearFlatLines();
    // Each row starts where the last one ended, in one colour, so there is no break and only the
    // pacing takes time.
    for (std::int32_t r = 0; r < c.rows; ++r) addFlatLine(r, 0, r + 1, 0, 0);
    buildFlatSections();
    SectionWalkOptions options;
    options.animateSpeed = c.speed;
    const std::int64_t start = tickCount();
    EXPECT_TRUE(walkSections(kWalkAnimate, options));
    EXPECT_EQ(tickCount() - start, c.elapsedMs);
  }
}

TEST_F(SectionWalk, ResultPastTheTableIsRefusedAndChangesNothing) {
  clearFlatLines();
  // 40 separate dots far apart, then one long run: joining adds 39 connecting rows.
  for (std::int32_t r = 0; r < 40; ++r) addFlatLine(r * 10, 5, r * 10 + 1, 5, 0);
  // Brings the total to kMaxWalkRows - 10 rows, leaving space for ten more. The dots lie 9 apart,
  // far over the joining limit, so their connecting rows alone exceed that.
  for (std::int32_t r = 40; r < kMaxWalkRows - 10; ++r) addFlatLine(r, 0, r + 1, 0, 0);
  buildFlatSections();
  const std::int32_t rows = flatLineCount;
  const std::int32_t sections = sectionCount;
  dialogs().expectMessage("Too Many Lines", msgbox::kOk);
  EXPECT_FALSE(walkSections(kWalkJoinAll));
  EXPECT_EQ(flatLineCount, rows);
  EXPECT_EQ(sectionCount, sections);
  // Row 2 is still the second dot, starting at 10. Had the join been written, a connecting row
  // starting at x = 1 would stand here.
  EXPECT_EQ(flatLines(2).x1, 10);
}

TEST_F(SectionWalk, ReverseAllTwiceIsTheIdentity) {
  loadRows(kThreeSections);
  patternSections(2).Reverse = true;  // a pending toggle: stitched forward once reversed
  reverseAllSections();
  // Sections and their rows come out in opposite order with ends swapped, except the dash: its
  // pending toggle and this reversal cancel, so it still runs from 4 to 6.
  expectRows({{10, 2, 8, 2, 5}, {8, 2, 8, 0, 4}, {4, 0, 6, 0, 3}, {2, 2, 2, 0, 2}, {2, 0, 0, 0, 1}});
  EXPECT_EQ(sectionCount, 3);
  reverseAllSections();
  // The first call used up the toggle, so the dash is now flipped like the rest. It ends as 6 to
  // 4, the direction it was due to be stitched in at the start.
  expectRows({{0, 0, 2, 0, 1}, {2, 0, 2, 2, 2}, {6, 0, 4, 0, 3}, {8, 0, 8, 2, 4}, {8, 2, 10, 2, 5}});
}

TEST_F(SectionWalk, AutoReverseTies) {
  struct Case {
    const char* name;
    std::vector<FlatLine> rows;
    std::vector<FlatLine> expected;
  };
  const Case cases[] = {
      {"closest ends are both first points: 1 reversed, 2 forward",
       {{1, 0, 5, 0, 1}, {0, 1, 0, 5, 2}},
       {{5, 0, 1, 0, 1}, {0, 1, 0, 5, 2}}},
      {"all four distances equal: index 0 wins",
       {{0, 0, 0, 2, 1}, {1, 1, 1, 1, 2}},
       {{0, 2, 0, 0, 1}, {1, 1, 1, 1, 2}}},
      {"later pair equally far from the exit: reversed",
       {{0, 0, 1, 0, 1}, {2, 0, 3, 0, 2}, {3, 1, 3, -1, 3}},
       {{0, 0, 1, 0, 1}, {2, 0, 3, 0, 2}, {3, -1, 3, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadRows(c.rows);
    // The rows are compared with no walk in between, so the chosen directions must already be in
    // the table, not just in the flags.
    autoReverseSections();
    expectRows(c.expected);
  }
}

TEST_F(SectionWalk, ClickDispatchOnTheView) {
  loadRows(kThreeSections);
  pickRadius = 0.3;
  std::int32_t target = 1;

  // Path: toggles, rows unchanged; twice restores.
  sectionClick(2, 1.5, target);
  EXPECT_TRUE(patternSections(1).Reverse);
  expectRows(kThreeSections);
  sectionClick(2, 1.5, target);
  EXPECT_FALSE(patternSections(1).Reverse);

  // Label of the dash with target 1: the dash is stitched first, the target advances.
  const PatternExtents& dash = patternSections(2);
  // The reference is read only for this click: the renumbering moves the dash to the front, so
  // index 2 no longer stands for it.
  sectionClick(dash.cx, dash.cy + 0.25, target);
  EXPECT_EQ(target, 2);
  EXPECT_EQ(flatLines(1).x1, 4);
  EXPECT_EQ(sectionCount, 3);

  // A target past the count changes no order and comes back to the count.
  target = 7;
  renumberSection(3, target);
  EXPECT_EQ(target, 3);
  EXPECT_EQ(flatLines(1).x1, 4);

  // Break after the first section of the order: that one break only.
  loadRows(kThreeSections);
  // (3,1) is the midpoint of the gap from (2,2) to (4,0), which is where this break is clicked.
  sectionClick(3, 1, target);
  EXPECT_EQ(sectionCount, 2);
  expectRows({{0, 0, 2, 0, 1}, {2, 0, 2, 2, 2}, {2, 2, 4, 0, 2}, {4, 0, 6, 0, 3},
              {8, 0, 8, 2, 4}, {8, 2, 10, 2, 5}});
}

}  // namespace
}  // namespace farnolia
