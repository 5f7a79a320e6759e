/*
 * Runs smoothSelected over small patterns and compares the moved nodes with values worked out by
 * hand. The function reads the current buffer, writes the smoothed pattern to the other one and
 * makes that current, keeping the selection. A joined node moves together with the end that meets
 * it, while a node with a gap stays where it is. A pattern of one segment is left alone and the
 * buffers do not change places.
 */
#include "pattern/smoothing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_edit_fixture.h"

namespace farnolia {
namespace {

// selectedStarts holds indices of segments whose start node is selected; an empty list exercises
// the behaviour without a selection.
struct SmoothCase {
  std::string name;
  std::vector<PlainLine> pattern;
  std::vector<int> selectedStarts;
  std::vector<PlainLine> expected;
};

// The product is formed in double and then narrowed to float, giving the same stored value, about
// 99.9, that the exact comparisons expect.
const float k999 = static_cast<float>(300 * 0.333);  // (0 + 100 + 200) x 0.333
const float k333 = static_cast<float>(100 * 0.333);

// GoogleTest finds this overload when it prints a parameter, so a failure shows the row's name
// rather than raw bytes.
void PrintTo(const SmoothCase& c, std::ostream* out) { *out << c.name; }

// A node's new coordinate is the sum of itself, the previous segment's start and the next
// segment's end, times 0.333. Three values of 1000 give 999, and 400, 500 and 600 give 499.5. With
// two adjacent nodes the second is (200 + 100 + 300) x 0.333, using the old 100 and not the moved
// 99.9.
const SmoothCase kSmoothCases[] = {
    {"a selected node moves towards its neighbours, slightly towards the origin",
     {{0, 0, 100, 0}, {100, 0, 200, 0}, {200, 0, 300, 0}}, {1},
     {{0, 0, k999, 0}, {k999, 0, 200, 0}, {200, 0, 300, 0}}},
    {"a node between (1000, 400) and (1000, 600)",
     {{1000, 400, 1000, 500}, {1000, 500, 1000, 600}}, {1},
     {{1000, 400, 999, 499.5f}, {999, 499.5f, 1000, 600}}},
    {"two adjacent nodes are both computed from the old positions",
     {{0, 0, 100, 0}, {100, 0, 200, 90}, {200, 90, 300, 0}}, {1, 2},
     {{0, 0, static_cast<float>((100 + 0 + 200) * 0.333), static_cast<float>(90 * 0.333)},
      {static_cast<float>((100 + 0 + 200) * 0.333), static_cast<float>(90 * 0.333),
       static_cast<float>((200 + 100 + 300) * 0.333), static_cast<float>(90 * 0.333)},
      {static_cast<float>((200 + 100 + 300) * 0.333), static_cast<float>(90 * 0.333), 300, 0}}},
    {"a node with a gap does not move",
     {{0, 0, 100, 0}, {100.01f, 0, 200, 0}}, {1},
     {{0, 0, 100, 0}, {100.01f, 0, 200, 0}}},
    {"only the closing node of a closed square moves when nothing is selected",
     {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}}, {},
     {{k333, k333, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, k333, k333}}},
};

class SmoothTest : public PatternEditFixture, public ::testing::WithParamInterface<SmoothCase> {};

TEST_P(SmoothTest, MovesSelectedJoinedNodes) {
  const SmoothCase& c = GetParam();
  std::vector<Segment> segments;
  for (const PlainLine& l : c.pattern) segments.push_back(lineSegment(l.x1, l.y1, l.x2, l.y2));
  setPattern(segments);
  for (int i : c.selectedStarts) patternSegment(i).SelV1 = nsSelected;

  smoothSelected();

  EXPECT_EQ(patternLines(), c.expected);
  // setPattern fills buffer 0, so 1 here shows that the result went to the other buffer and was
  // made current.
  EXPECT_EQ(currentBuffer, 1);
  for (int i : c.selectedStarts) EXPECT_EQ(patternSegment(i).SelV1, nsSelected) << "kept";
  EXPECT_EQ(segmentCounts[0], static_cast<std::int32_t>(c.pattern.size()));
  EXPECT_EQ(patternSegments(0, 1).Vx1, c.pattern[1].x1) << "the old buffer is unchanged";
}

// Test names may hold only letters, digits and underscores, so the index is used in place of the
// row's descriptive text.
INSTANTIATE_TEST_SUITE_P(Nodes, SmoothTest, ::testing::ValuesIn(kSmoothCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PatternEditFixture, SmoothingMovesASplineNodeButNotItsHandles) {
  Segment spline;
  spline.makeSeg(ltSpline, 100, 0, 120, 40, 180, 40, 200, 0, kPatternColour);
  setPattern({lineSegment(0, 0, 100, 0), spline});
  patternSegment(1).SelV1 = nsSelected;

  smoothSelected();

  EXPECT_EQ(patternSegment(1).Vx1, k999);
  EXPECT_EQ(patternSegment(1).Hx1, 120.0f);
  EXPECT_EQ(patternSegment(1).Hy1, 40.0f);
}

TEST_F(PatternEditFixture, SmoothingOneSegmentChangesAndDrawsNothing) {
  setPattern({lineSegment(0, 0, 100, 0)});
  patternSegment(0).SelV1 = nsSelected;
  smoothSelected();
  // The buffer index still being 0 shows that the call returned before it prepared a second copy.
  EXPECT_EQ(currentBuffer, 0);
  EXPECT_TRUE(picture.recordedCalls().empty());
}

}  // namespace
}  // namespace farnolia
