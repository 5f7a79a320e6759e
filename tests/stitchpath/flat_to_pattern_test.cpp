/*
 * Converts runs of short flat lines into pattern segments and checks that straight runs merge into
 * few lines, that a circle becomes arcs, and that nothing is written when conversion is
 * impossible. The tests share the global line and segment stores, which convert() fills anew
 * before each result is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

constexpr double kPi = 3.14159265358979;

// The capacity goes in as the room for segments and comes back as the number written, 0 on
// failure. Flat lines are numbered from 1, while the segments are read from 0.
std::int32_t convert(const std::vector<FlatLine>& rows, std::int32_t& capacity) {
  thePlotObject.Init();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    flatLines(static_cast<std::int32_t>(i) + 1) = rows[i];
  }
  return thePlotObject.convertFlatToTpf(flatLines, static_cast<std::int32_t>(rows.size()),
                                        patternSegments, capacity, 1);
}

std::vector<FlatLine> circle(double radius, int steps) {
  std::vector<FlatLine> rows;
  for (int i = 0; i < steps; ++i) {
    // Each end angle is the next line's start angle, and the last is a full turn, so the outline
    // closes.
    const double a = 2 * kPi * i / steps, b = 2 * kPi * (i + 1) / steps;
    rows.push_back({radius * std::cos(a), radius * std::sin(a), radius * std::cos(b),
                    radius * std::sin(b), 0, 0});
  }
  return rows;
}

TEST(FlatToPatternTest, StraightRunsBecomeLinesInTheOriginalSize) {
  std::int32_t capacity = 100;
  const std::int32_t written = convert({{0, 0, 40, 0, 0, 0}, {40, 0, 40, 30, 0, 0}}, capacity);
  ASSERT_EQ(written, capacity);
  ASSERT_GE(written, 2);
  for (std::int32_t i = 0; i < written; ++i) {
    EXPECT_EQ(patternSegments(1, i).linetype, ltLine) << i;
  }
  const Segment& first = patternSegments(1, 0);
  const Segment& last = patternSegments(1, written - 1);
  EXPECT_NEAR(first.Vx1, 0, 0.01);
  EXPECT_NEAR(first.Vy1, 0, 0.01);
  EXPECT_NEAR(last.Vx2, 40, 0.01);
  EXPECT_NEAR(last.Vy2, 30, 0.01);
  // The long straight side is one segment, not one per stitch.
  EXPECT_LT(written, 10);
}

TEST(FlatToPatternTest, ACircleBecomesArcsOnItsRim) {
  std::int32_t capacity = 1000;
  const std::int32_t written = convert(circle(5, 360), capacity);
  ASSERT_GT(written, 0);
  int arcs = 0;
  for (std::int32_t i = 0; i < written; ++i) {
    const Segment& s = patternSegments(1, i);
    if (s.linetype != ltArc) continue;
    ++arcs;
    // Both ends of a chord lie on the rim too, so a third point of the arc is checked with them.
    for (const auto& [x, y] : {std::pair{s.Vx1, s.Vy1}, std::pair{s.Hx1, s.Hy1},
                               std::pair{s.Vx2, s.Vy2}}) {
      EXPECT_NEAR(std::hypot(x, y), 5, 0.02) << "segment " << i;
    }
  }
  EXPECT_GT(arcs, 0);
}

TEST(FlatToPatternTest, WritesNothingWhenTheSegmentsDoNotFitOrThereIsNoSize) {
  std::int32_t capacity = 1;
  EXPECT_EQ(convert(circle(5, 72), capacity), 0);
  EXPECT_EQ(capacity, 0);
  // The failed call set the capacity to 0. Without this reset, the next one would fail for lack of
  // room and not because its only line is a single point.
  capacity = 100;
  EXPECT_EQ(convert({{2, 2, 2, 2, 0, 0}}, capacity), 0);
}

}  // namespace
}  // namespace farnolia
