/*
 * Checks the merging of nearly straight runs of lines and the question-by-question review of gaps
 * between segments. The merging tests compare simplifyPattern's result with an expected pattern,
 * and one of them looks into the second segment buffer, where the input remains. The review test
 * queues its dialog answers beforehand, because reviewPlotOrder asks them in list order while it
 * runs.
 */
#include "patterneditor/tools/simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pattern/pattern_edit_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

Segment splineSegment(float x1, float y1, float x2, float y2) {
  Segment segment = lineSegment(x1, y1, x2, y2);
  segment.SetLineType(ltSpline);
  return segment;
}

// The end of a line of length 10 from (x, y) in the given direction.
std::array<float, 2> stepFrom(std::array<float, 2> from, double degrees) {
  const double radians = degrees * 3.14159265358979 / 180;
  return {static_cast<float>(from[0] + 10 * std::cos(radians)),
          static_cast<float>(from[1] + 10 * std::sin(radians))};
}

struct SimplifyCase {
  std::string name;
  std::vector<Segment> input;
  std::vector<Segment> expected;  // vertices and line types
};

std::vector<SimplifyCase> simplifyCases() {
  // Neighbouring lines share a computed point, so they meet without a gap. Merging directions 0
  // and 2 gives the line p0 to p2, which points at 1 degree; the third line at 4 is then 3 degrees
  // off and stays separate, though it differs from its neighbour by 2. The directions 359 and 1
  // are 2 degrees apart round the circle but 358 as plain numbers, and the expected result keeps
  // them apart.
  const std::array<float, 2> p0{0, 0};
  const auto p1 = stepFrom(p0, 0);
  const auto p2 = stepFrom(p1, 2);
  const auto p3 = stepFrom(p2, 4);
  const auto q1 = stepFrom(p0, 359);
  const auto q2 = stepFrom(q1, 1);
  return {
      {"collinear lines become one", pathThrough({{0, 0}, {10, 0}, {20, 0}, {30, 0}}),
       {lineSegment(0, 0, 30, 0)}},
      {"directions 0, 2, 4 give two lines",
       {lineSegment(p0[0], p0[1], p1[0], p1[1]), lineSegment(p1[0], p1[1], p2[0], p2[1]),
        lineSegment(p2[0], p2[1], p3[0], p3[1])},
       {lineSegment(p0[0], p0[1], p2[0], p2[1]), lineSegment(p2[0], p2[1], p3[0], p3[1])}},
      {"359 and 1 degrees stay apart",
       {lineSegment(p0[0], p0[1], q1[0], q1[1]), lineSegment(q1[0], q1[1], q2[0], q2[1])},
       {lineSegment(p0[0], p0[1], q1[0], q1[1]), lineSegment(q1[0], q1[1], q2[0], q2[1])}},
      {"a gap of 0.5 stays apart", {lineSegment(0, 0, 10, 0), lineSegment(10.5f, 0, 20, 0)},
       {lineSegment(0, 0, 10, 0), lineSegment(10.5f, 0, 20, 0)}},
      {"a line after a spline is not merged",
       {splineSegment(0, 0, 10, 0), lineSegment(10, 0, 20, 0)},
       {splineSegment(0, 0, 10, 0), lineSegment(10, 0, 20, 0)}},
      {"a spline after a line is not merged",
       {lineSegment(0, 0, 10, 0), splineSegment(10, 0, 20, 0)},
       {lineSegment(0, 0, 10, 0), splineSegment(10, 0, 20, 0)}},
      {"an empty pattern stays empty", {}, {}},
      {"a single line stays", {lineSegment(1, 2, 3, 4)}, {lineSegment(1, 2, 3, 4)}},
  };
}

class SimplifyTest : public PatternEditFixture {};

TEST_F(SimplifyTest, MergesOnlyLinesThatContinueALineInAlmostItsDirection) {
  for (const SimplifyCase& c : simplifyCases()) {
    SCOPED_TRACE(c.name);
    setPattern(c.input);
    simplifyPattern();
    // This has to be fatal: the loop below indexes the expected list by the actual count and would
    // run past its end if the result were longer.
    ASSERT_EQ(segmentCount(), static_cast<std::int32_t>(c.expected.size()));
    for (std::int32_t i = 0; i < segmentCount(); ++i) {
      const Segment& got = patternSegment(i);
      const Segment& want = c.expected[static_cast<std::size_t>(i)];
      EXPECT_EQ(plainLineOf(got), plainLineOf(want)) << i;
      EXPECT_EQ(got.linetype, want.linetype) << i;
      EXPECT_EQ(got.Hx1, want.Hx1) << "handles stay where they were";
      EXPECT_EQ(got.Hx2, want.Hx2);
    }
  }
}

TEST_F(SimplifyTest, TheUnchangedInputStaysInTheOtherBuffer) {
  setPattern(pathThrough({{0, 0}, {10, 0}, {20, 0}}));
  simplifyPattern();
  EXPECT_EQ(segmentCount(), 1);
  // Index 1 lies beyond the new count of 1, but the other buffer still has the second input line
  // as it was before the merge.
  EXPECT_EQ(plainLineOf(patternSegments(otherBuffer, 1)), (PlainLine{10, 0, 20, 0}));
}

class ReviewPlotOrderTest : public PatternEditFixture {
 protected:
  void SetUp() override { useFakeClock(true); }
  // TearDown also runs after a failed assertion, so the fake clock does not carry over into later
  // tests.
  void TearDown() override { useFakeClock(false); }
};

TEST_F(ReviewPlotOrderTest, AsksAtEachGapClosesTheAnsweredOnesAndStopsOnCancel) {
  setPattern({lineSegment(0, 0, 10, 0), lineSegment(10, 0, 10, 10), lineSegment(20, 10, 30, 10),
              lineSegment(40, 0, 50, 0), lineSegment(60, 0, 70, 0)});
  // Segments 0 and 1 meet, so the first question concerns the gap from (10, 10) to (20, 10). Yes
  // moves both ends to the midpoint (15, 10). No leaves the gap from (30, 10) to (40, 0), and
  // Cancel at the third gap ends the review with that one open too.
  dialogs()
      .expectMessage("Trim Found", msgbox::kYes, "Do you wish to remove this trim line?")
      .expectMessage("Trim Found", msgbox::kNo)
      .expectMessage("Trim Found", msgbox::kCancel);
  const std::int32_t slot = patternUndoStack.stackPointer();
  reviewPlotOrder();

  EXPECT_EQ(plainLineOf(patternSegment(1)), (PlainLine{10, 0, 15, 10}));
  EXPECT_EQ(plainLineOf(patternSegment(2)), (PlainLine{15, 10, 30, 10}));
  EXPECT_EQ(plainLineOf(patternSegment(3)), (PlainLine{40, 0, 50, 0}));
  EXPECT_EQ(plainLineOf(patternSegment(4)), (PlainLine{60, 0, 70, 0}));
  EXPECT_EQ(patternUndoStack.stackPointer(), slot + 1) << "the closed gap can be undone";
  // Segments 0 and 1 met from the start, and segments 1 and 2 meet since the first answer. The
  // queued answers are used up by now, so neither call may ask.
  EXPECT_EQ(confirmTrimLine(0), 0);
  EXPECT_EQ(confirmTrimLine(1), 0) << "no gap, no question";
}

}  // namespace
}  // namespace farnolia
