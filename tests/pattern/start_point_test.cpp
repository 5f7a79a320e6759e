/*
 * Covers three operations on the pattern's segments: rotating their order, colouring the selected
 * ones and giving a new one its type and colour. Moving the start point rewrites the pattern into
 * the other buffer and clears the selection, even when the order stays the same. Colouring works
 * in place and keeps the selection. The defaults for a new segment come from the draw type flags
 * in the shared editorState.
 */
#include "pattern/start_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_edit_fixture.h"

namespace farnolia {
namespace {

// Reads the order back through the start x values, which the rotation test sets equal to each
// segment's original index.
std::vector<float> startXs() {
  std::vector<float> xs;
  for (std::int32_t i = 0; i < segmentCount(); ++i) xs.push_back(patternSegment(i).Vx1);
  return xs;
}

TEST_F(PatternEditFixture, MoveStartPointRotatesTheOrderToTheFirstSelectedStart) {
  struct Case {
    std::string name;
    std::vector<int> selectedStarts;
    bool endOnly;
    std::vector<float> order;
  };
  // With starts 2 and 4 selected the lower index wins, so the order begins at 2. A selected end
  // node does not count as a start.
  const Case cases[] = {
      {"start of 3 of 5", {3}, false, {3, 4, 0, 1, 2}},
      {"starts of 2 and 4", {2, 4}, false, {2, 3, 4, 0, 1}},
      {"only an end node", {3}, true, {0, 1, 2, 3, 4}},
      {"nothing selected", {}, false, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> segments;
    // Each segment ends half a unit past its start, so neighbours never touch and the start x
    // alone identifies a segment.
    for (int i = 0; i < 5; ++i) segments.push_back(lineSegment(i, 0, i + 0.5f, 0));
    setPattern(segments);
    for (int i : c.selectedStarts) {
      (c.endOnly ? patternSegment(i).SelV2 : patternSegment(i).SelV1) = nsSelected;
    }
    const std::int32_t bufferBefore = currentBuffer;

    moveStartPoint();

    EXPECT_EQ(startXs(), c.order);
    EXPECT_NE(currentBuffer, bufferBefore);
    for (std::int32_t i = 0; i < segmentCount(); ++i) {
      EXPECT_EQ(patternSegment(i).SelV1, nsNone);
      EXPECT_EQ(patternSegment(i).SelV2, nsNone);
    }
  }
}

TEST_F(PatternEditFixture, ColourGoesToFullySelectedSegmentsOnly) {
  setPattern(pathThrough({{0, 0}, {10, 0}, {20, 0}}));
  patternSegment(0).selectSeg();
  // A selected start without its end is not a fully selected segment, so this one has to keep its
  // colour.
  patternSegment(1).SelV1 = nsSelected;

  colorSelected(0x3300CC);

  EXPECT_EQ(patternSegment(0).getColor(0), 0x3300CC);
  // The second colour is the first with its bits inverted: 33, 00, CC become CC, FF, 33.
  EXPECT_EQ(patternSegment(0).getColor(1), 0xCCFF33);
  EXPECT_EQ(patternSegment(1).getColor(0), kPatternColour);
  EXPECT_TRUE(patternSegment(0).SegSelected());
  EXPECT_EQ(drawnLines(0x3300CC).size(), 1u);
}

TEST_F(PatternEditFixture, NewSegmentsTakeTheCheckedDrawTypeAndTheLineColour) {
  struct Case {
    bool segments, arcs, splines, parabolas;
    std::int32_t type;
  };
  const Case cases[] = {
      {true, false, false, false, ltLine},
      {false, false, true, false, ltSpline},
      {false, true, false, false, ltArc},
      {false, false, false, true, ltParabola},
  };
  for (const Case& c : cases) {
    editorState.mnuSegments = c.segments;
    editorState.mnuArcs = c.arcs;
    editorState.mnuSplines = c.splines;
    editorState.mnuDrawParabolas = c.parabolas;
    // The slot is refilled on each pass because the call below changes it in place.
    patternSegments(1, 7) = lineSegment(0, 0, 90, 30);

    newSegmentDefaults(1, 7);

    const Segment& s = patternSegments(1, 7);
    EXPECT_EQ(s.linetype, c.type);
    EXPECT_EQ(s.getColor(0), ltvoLINECOLOR);
    if (c.type == ltSpline) {
      // Handles start at one third and two thirds of the line, so a run of 90 puts them at 30 and
      // 60.
      EXPECT_FLOAT_EQ(s.Hx1, 30);
      EXPECT_FLOAT_EQ(s.Hx2, 60);
    }
  }
}

}  // namespace
}  // namespace farnolia
