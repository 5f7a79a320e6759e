/*
 * Exercises the reordering of a pattern's sections: giving a section the target number, swapping
 * numbers, and reversing one section or the whole run. A test sections a pattern with startWith,
 * acts through a click or a direct call, and mostly reads the result back from the segment list,
 * which a reorder rewrites before the sections are numbered from 1 again. The target number is
 * kept as text in editorState.lblSectNumber, which clicks, the number bar and entering the mode
 * can change. Sections count from 1, segments from 0.
 */
#include "patterneditor/tools/section_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimize_fixture.h"
#include "patterneditor/tools/sequence_numbers.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class SectionOrderTest : public OptimizeFixture {
 protected:
  // The four sections of fourSections() as their start heights, in segment-list order.
  static std::vector<float> sectionHeightsInListOrder() {
    // Stepping by two relies on each section being two neighbouring segments. The lines are
    // horizontal, so Vy1 is the height whichever way a section runs.
    std::vector<float> heights;
    for (std::int32_t i = 0; i < segmentCount(); i += 2) heights.push_back(patternSegment(i).Vy1);
    return heights;
  }
  // Looks the section up by its start point because its number can change with each reorder. That
  // works only while the section runs forward from (0, y).
  static void clickMarkerOfSectionAt(float y) {
    const std::int32_t s = sectionStartingAt(0, y);
    ASSERT_NE(s, 0) << y;
    mouseUpAt(patternSections(s).cx, patternSections(s).cy);
  }
};

TEST_F(SectionOrderTest, ClickingMarkersInTurnSetsTheStitchOrderAndAdvancesTheTarget) {
  startWith(fourSections());
  const std::vector<std::string> labels{"2", "3", "4", "4"};
  // The target starts at 1, and a click swaps the section with the one holding that number. From
  // 40, 80, 120, 160 the clicks give 120, 80, 40, 160, then 120, 40, 80, 160, then 120, 40, 160,
  // 80. The last click finds its section already fourth, yet it takes a snapshot too, and the
  // label stays at 4.
  const std::vector<float> clicked{120, 40, 160, 80};  // sections 3, 1, 4, 2
  const std::int32_t slot = patternUndoStack.stackPointer();
  for (std::size_t c = 0; c < clicked.size(); ++c) {
    clickMarkerOfSectionAt(clicked[c]);
    EXPECT_EQ(editorState.lblSectNumber, labels[c]) << c;
    EXPECT_EQ(patternUndoStack.stackPointer(), slot + static_cast<std::int32_t>(c) + 1)
        << "one snapshot per click";
  }
  EXPECT_EQ(sectionHeightsInListOrder(), clicked);
  const std::vector<PlainLine> expected{{0, 120, 30, 120}, {30, 120, 60, 120}, {0, 40, 30, 40},
                                        {30, 40, 60, 40},  {0, 160, 30, 160}, {30, 160, 60, 160},
                                        {0, 80, 30, 80},   {30, 80, 60, 80}};
  EXPECT_EQ(patternLines(), expected) << "every section forward";
  for (std::int32_t i = 1; i <= sectionCount; ++i) EXPECT_EQ(patternSections(i).SequenceNum, i);
}

TEST_F(SectionOrderTest, MoveNumbersPlacesTheMarkersAlongTheSectionsAndKeepsThePattern) {
  startWith(fourSections());
  const std::vector<PlainLine> before = patternLines();
  const std::int32_t slot = patternUndoStack.stackPointer();
  // The values 0, 2 and 4 put the marker at fractions 0.2, 0.5 and 0.8 of a section 60 long, hence
  // 12, 30 and 48.
  const std::vector<std::pair<std::int32_t, float>> positions{{0, 12}, {2, 30}, {4, 48}};
  for (const auto& [value, x] : positions) {
    moveSectionNumbers(value);
    EXPECT_FLOAT_EQ(patternSections(1).cx, x) << value;
  }
  EXPECT_FLOAT_EQ(markerFraction, 0.8f);
  EXPECT_EQ(patternLines(), before);
  // Each move takes a snapshot although no segment changes.
  EXPECT_EQ(patternUndoStack.stackPointer(), slot + 3);
}

TEST_F(SectionOrderTest, SwapExchangesTwoNumbersAndHandlesEqualAndMissingNumbers) {
  struct Case {
    double a, b;
    std::vector<std::int32_t> expected;
  };
  const std::vector<Case> cases{
      {1, 3, {3, 2, 1, 4}},
      {2, 2, {1, 2, 3, 4}},
      {7, 2, {1, 7, 3, 4}},  // nobody holds 7: the record numbered 2 takes it
  };
  startWith(fourSections());
  for (const Case& c : cases) {
    // Swaps change the records in place, so each case needs the numbers 1 to 4 put back first.
    for (std::int32_t i = 1; i <= 4; ++i) patternSections(i).SequenceNum = i;
    swapSequenceNumbers(c.a, c.b, 4);
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 1; i <= 4; ++i) numbers.push_back(patternSections(i).SequenceNum);
    EXPECT_EQ(numbers, c.expected) << c.a << " <-> " << c.b;
  }
  for (std::int32_t i = 1; i <= 4; ++i) patternSections(i).SequenceNum = i;
  swapSequenceNumbers(std::string("4"), 1, 4);
  EXPECT_EQ(patternSections(1).SequenceNum, 4) << "the label's text counts by its value";
}

TEST_F(SectionOrderTest, ReverseAllRunsThePatternBackwardsAndTwiceGivesItBack) {
  startWith(fourSections());
  const std::vector<PlainLine> before = patternLines();
  reverseSectionOrder();
  const std::vector<PlainLine> reversed = patternLines();
  ASSERT_EQ(reversed.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Both the list and each line's direction turn round: the first line, (0, 40) to (30, 40),
    // must come last as (30, 40) to (0, 40).
    const PlainLine& b = before[before.size() - 1 - i];
    EXPECT_EQ(reversed[i], (PlainLine{b.x2, b.y2, b.x1, b.y1})) << i;
  }
  reverseSectionOrder();
  EXPECT_EQ(patternLines(), before);
}

TEST_F(SectionOrderTest, ReversingASectionReversesItsSegmentsInPlace) {
  std::vector<Segment> segments = pathThrough({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
  segments.push_back(lineSegment(50, 50, 60, 50));
  startWith(segments);
  ASSERT_EQ(sectionCount, 2);
  toggleSectionReverse(1);
  applySectionOrder();
  // Section 1 is the three joined lines. They come back last to first with their ends exchanged,
  // while the separate line keeps its place and direction.
  const std::vector<PlainLine> expected{
      {20, 10, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 0}, {50, 50, 60, 50}};
  EXPECT_EQ(patternLines(), expected);
  EXPECT_FALSE(patternSections(1).Reverse) << "applied: forward again";
}

TEST_F(SectionOrderTest, TheTargetNumberStaysWithinOneAndTheSectionCount) {
  startWith(fourSections());
  struct Step {
    std::int32_t bar;
    std::string label;
  };
  const std::vector<Step> steps{{-1, "1"}, {1, "2"}, {1, "3"}, {1, "4"}, {1, "4"}, {0, "4"}};
  for (const Step& step : steps) {
    stepSectionNumberBar(step.bar);
    EXPECT_EQ(editorState.lblSectNumber, step.label) << step.bar;
  }
}

TEST_F(SectionOrderTest, ATargetAboveTheSectionCountIsHeldInRangeBeforeItIsGiven) {
  startWith(fourSections());
  editorState.lblSectNumber = "9";  // left there before joins lowered the count
  clickMarkerOfSectionAt(40);
  // The 9 is held to 4, the section count, so sections 1 and 4 swap: 40, 80, 120, 160 becomes 160,
  // 80, 120, 40.
  EXPECT_EQ(sectionHeightsInListOrder(), (std::vector<float>{160, 80, 120, 40}));
  EXPECT_EQ(segmentCount(), 8);
}

// Patterns whose rows and segments do not line up one to one.
std::vector<std::vector<Segment>> awkwardPatterns() {
  // The arc flattens to several rows and the hidden segment to none, so a row's index cannot stand
  // for its segment's index in these patterns.
  Segment arc;
  arc.makeSeg(ltArc, 100, 0, 110, 10, 110, 10, 120, 0, kPatternColour);
  Segment hidden;
  hidden.makeSeg(ltHidden, 200, 200, 0, 0, 0, 0, 210, 210, kPatternColour);
  return {
      {lineSegment(0, 0, 100, 0), arc, lineSegment(120, 0, 140, 20), lineSegment(0, 50, 20, 50),
       lineSegment(30, 60, 40, 60)},
      {lineSegment(0, 0, 10, 0), hidden, lineSegment(10, 0, 20, 0), lineSegment(50, 50, 60, 50),
       lineSegment(70, 70, 80, 80)},
      // Junctions of (10,0)->(20,10) and (30,10)->(0,0) both at (15, 5).
      {lineSegment(0, 0, 10, 0), lineSegment(20, 10, 30, 10), lineSegment(0, 0, 0, -10),
       lineSegment(40, 40, 50, 50)},
  };
}

TEST_F(SectionOrderTest, ReorderingNeverDropsOrDoublesASegment) {
  for (const std::vector<Segment>& pattern : awkwardPatterns()) {
    startWith(pattern);
    // The keys ignore direction, because reversing a section exchanges its segments' ends. A
    // multiset also counts copies, so one segment lost and another doubled shows even when the
    // total is right.
    const auto original = segmentMultiset();
    const std::int32_t sections = sectionCount;
    ASSERT_GE(sections, 2);
    auto check = [&](const std::string& step) {
      EXPECT_EQ(segmentMultiset(), original) << step;
      EXPECT_EQ(segmentCount(), static_cast<std::int32_t>(pattern.size())) << step;
    };
    for (std::int32_t s = sections; s >= 1; --s) {
      if (s > sectionCount) continue;  // a curve's flattened end may join or split sections
      // The target climbs while s falls: with three sections, section 3 is given number 1, section
      // 2 number 2 and section 1 number 3.
      editorState.lblSectNumber = std::to_string(sections + 1 - s);
      numberSection(s);
      check("number " + std::to_string(s));
      reverseSection(s);
      check("reverse " + std::to_string(s));
    }
    reverseSectionOrder();
    check("reverse all");
  }
}

TEST_F(SectionOrderTest, ARowlessSegmentStaysAfterTheSegmentBeforeIt) {
  startWith(awkwardPatterns()[1]);
  ASSERT_EQ(sectionCount, 3) << "the hidden segment does not break the rows";
  EXPECT_EQ(patternSections(1).FirstPrimitive, 0);
  EXPECT_EQ(patternSections(1).LastPrimitive, 2);
  reverseSectionOrder();
  // Sections 3 and 2 hold one segment each and now fill indices 0 and 1. Section 1 therefore
  // starts at 2 with what was its last line, and the hidden segment follows at 3.
  EXPECT_EQ(patternSegment(2).linetype, ltLine);
  EXPECT_EQ(patternSegment(3).linetype, ltHidden);
}

TEST_F(SectionOrderTest, OptimizeIsRefusedForAPatternTooLargeToFlattenAndForAnEmptyOne) {
  editorState.EditMode = emEdit;
  setPattern({});
  EXPECT_EQ(enterOptimizeMode(), OptimizeEntry::NoSegments);
  std::vector<Segment> curves;
  for (int i = 0; i < 10001; ++i) {
    Segment spline = lineSegment(static_cast<float>(i), 0, static_cast<float>(i + 1), 5);
    spline.SetLineType(ltSpline);
    curves.push_back(spline);
  }
  setPattern(curves);
  dialogs().expectMessage("Optimize", msgbox::kOk);
  EXPECT_EQ(enterOptimizeMode(), OptimizeEntry::TooManyRows);
  EXPECT_EQ(editorState.EditMode, emEdit);
  // The count spans both refusals, so the empty pattern was turned away without a message.
  EXPECT_EQ(dialogs().asked().size(), 1u) << "one message";

  setPattern(fourSections());
  editorState.lblSectNumber = "3";
  EXPECT_EQ(enterOptimizeMode(), OptimizeEntry::Entered);
  EXPECT_EQ(editorState.EditMode, emOptimize);
  EXPECT_EQ(editorState.lblSectNumber, "1");
  EXPECT_EQ(sectionCount, 4);
}

TEST_F(SectionOrderTest, UndoInOptimizeModeRestoresThePatternWhole) {
  startWith(fourSections());
  const std::vector<PlainLine> before = patternLines();
  // With the target at 1 this swaps sections 1 and 4, so the section at height 160 must be number
  // 4 again after the undo.
  clickMarkerOfSectionAt(160);
  ASSERT_NE(patternLines(), before);
  undoPatternStep();
  expectSameLines(patternLines(), before);
  EXPECT_EQ(sectionCount, 4);
  EXPECT_EQ(patternSections(4).yFirst, 160) << "sectioned afresh";
}

}  // namespace
}  // namespace farnolia
