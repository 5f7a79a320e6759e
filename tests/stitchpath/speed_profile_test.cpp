/*
 * Tests how a speed is worked out for every stitch of the path and written to the sewing table,
 * column 5 for sewing and column 6 for the machine. The stitches must be in the plot object before
 * the profile is run, because their number and their sections decide where speeds rise, fall and
 * carry a trim. Ramps, corner angles and machine offsets are set per test on top of the fixture's
 * values. A trim shows as a negative speed, so reading a speed from a row means taking its
 * absolute value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"
#include "stitchpath/stitch_path_fixture.h"

namespace farnolia {
namespace {

class SpeedProfileTest : public StitchPathTest {
 protected:
  // The range 5 to 15 is 10 steps, and a ramp of 0.5 in at 10 stitches per inch is 5 stitches,
  // which makes the 2 steps a stitch that the expected columns show.
  SpeedProfileTest() {
    thePlotObject.minSpeed = 5;
    thePlotObject.maxSpeed = 15;
    thePlotObject.setStitchesPerInch(10);
    thePlotObject.rampLengthIn = 0.5;
    thePlotObject.rampLengthOut = 0.5;
    thePlotObject.angleMin = 30;
    thePlotObject.angleMax = 150;
  }

  // Ten stitches of 0.1 in along one straight line.
  static void tenStraightStitches() {
    std::vector<Line> lines;
    for (int i = 0; i < 10; ++i) lines.push_back({i * 0.1, 0, (i + 1) * 0.1, 0});
    setStitches(lines);
  }

  StitchResult profile() {
    return thePlotObject.setSpeedNew(*table, stitches(), stitches().count);
  }

  std::vector<std::int32_t> column(int c) const {
    std::vector<std::int32_t> values;
    for (std::int32_t row = 1; row <= stitches().count; ++row) values.push_back((*table)(row, c));
    return values;
  }

  std::unique_ptr<SewStitchTable> table = std::make_unique<SewStitchTable>();
};

using Speeds = std::vector<std::int32_t>;

TEST_F(SpeedProfileTest, StraightRunRampsUpAndDownTwoStepsAStitch) {
  // Ramps of 0.5 in at 10 stitches per inch allow 2 steps a stitch; shorter ramps, and no
  // ramp at all, are held to the same 2 steps.
  for (double ramp : {0.5, 0.1, 0.0}) {
    thePlotObject.rampLengthIn = ramp;
    thePlotObject.rampLengthOut = ramp;
    tenStraightStitches();

    thePlotObject.machVsSewOffsetRampIn = 1;
    thePlotObject.machVsSewOffsetRampOut = 1;
    ASSERT_TRUE(profile().ok());
    // Ten stitches are too few to reach 15: the rise from the start and the fall to the end meet
    // at 13.
    EXPECT_EQ(column(5), (Speeds{5, 7, 9, 11, 13, 13, 11, 9, 7, 5})) << ramp;
    // The machine runs 1 step above the sewing speed while it rises (7 becomes 8) and 1 below
    // while it falls (13 becomes 12). The first and last rows are held at the slowest speed, 5.
    EXPECT_EQ(column(6), (Speeds{5, 8, 10, 12, 14, 12, 10, 8, 6, 5})) << ramp;

    thePlotObject.machVsSewOffsetRampIn = 0;
    thePlotObject.machVsSewOffsetRampOut = 0;
    ASSERT_TRUE(profile().ok());
    EXPECT_EQ(column(6), column(5)) << ramp;
  }
}

// With an offset of 10 the slowing rows 13 and 11 come to 3 and 1 and are held up to 5. The sewing
// speeds 9 and 7 are below the offset, and those rows show the fastest speed, 15. The offset acts
// on slowing rows, so the first five match column 5.
TEST_F(SpeedProfileTest, SlowingRowBelowTheOffsetKeepsItsMachineSpeed) {
  tenStraightStitches();
  thePlotObject.machVsSewOffsetRampIn = 10;
  ASSERT_TRUE(profile().ok());
  EXPECT_EQ(column(5), (Speeds{5, 7, 9, 11, 13, 13, 11, 9, 7, 5}));
  EXPECT_EQ(column(6), (Speeds{5, 7, 9, 11, 13, 5, 5, 15, 15, 5}));
}

// A range of no width is valid, unlike a fastest speed below the slowest, which is refused.
TEST_F(SpeedProfileTest, EqualSpeedsRunEveryStitchAtThatSpeed) {
  thePlotObject.maxSpeed = 5;
  tenStraightStitches();
  ASSERT_TRUE(profile().ok());
  EXPECT_EQ(column(5), Speeds(10, 5));
  EXPECT_EQ(column(6), Speeds(10, 5));
}

TEST_F(SpeedProfileTest, OneStitchRunsSlowestWithoutTrim) {
  // 0.05 in is shorter than one stitch of 0.1 in, so the line gives a single stitch that is first
  // and last at once. Its section is also the last, so the speeds stay positive.
  stitch({{0, 0, 0.05, 0}});
  ASSERT_EQ(stitches().count, 1);
  ASSERT_TRUE(profile().ok());
  EXPECT_EQ(column(5), Speeds{5});
  EXPECT_EQ(column(6), Speeds{5});
}

TEST_F(SpeedProfileTest, CornerSpeedFollowsItsInteriorAngle) {
  struct Case {
    double angleMin, angleMax;
    std::int32_t cornerSpeed;
  };
  // The corner is 90 degrees. Between 30 and 150 it lies halfway, so 5 + 0.5 x 10 = 10. With both
  // limits at 90 it gets the slowest speed, and above an upper limit of 60 the fastest.
  const Case cases[] = {{30, 150, 10}, {90, 90, 5}, {0, 60, 15}};
  for (const Case& c : cases) {
    thePlotObject.angleMin = c.angleMin;
    thePlotObject.angleMax = c.angleMax;
    // Each side is 20 stitches long, more than a ramp needs, so the corner's speed is set by its
    // angle and not by a nearby end.
    stitch({{0, 0, 2, 0}, {2, 0, 2, 2}});  // a right angle, the corner kept
    std::int32_t corner = 0;
    for (std::int32_t i = 1; i <= stitches().count; ++i) {
      if (stitchAt(i).x2 == 2 && stitchAt(i).y2 == 0) corner = i;
    }
    ASSERT_NE(corner, 0);
    ASSERT_TRUE(profile().ok());
    EXPECT_EQ((*table)(corner, 5), c.cornerSpeed) << c.angleMin << ".." << c.angleMax;
  }
}

// The lines do not touch, so each is a section of its own. The trim is put on both speed columns,
// and the size of the speed stays 5 at both ends of each section.
TEST_F(SpeedProfileTest, LastStitchOfEverySectionButTheLastCarriesATrim) {
  stitch({{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}});
  const sectionInfo& sections = stitches().sections;
  ASSERT_EQ(sections.totalSections(), 3);
  ASSERT_TRUE(profile().ok());
  for (std::int32_t row = 1; row <= stitches().count; ++row) {
    const bool trimmed = row == sections.Last(1) || row == sections.Last(2);
    EXPECT_EQ((*table)(row, 5) < 0, trimmed) << row;
    EXPECT_EQ((*table)(row, 6) < 0, trimmed) << row;
  }
  for (std::int32_t s = 1; s <= 3; ++s) {
    EXPECT_EQ(std::abs((*table)(sections.first(s), 5)), 5) << s;
    EXPECT_EQ(std::abs((*table)(sections.Last(s), 5)), 5) << s;
  }
}

TEST_F(SpeedProfileTest, SettingsThatGiveNoValidSpeedAreRefused) {
  struct Case {
    const char* name;
    double minSpeed, maxSpeed;
    std::int32_t offsetOut;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no slowest speed (missing key)", 0, 15, 0},
      {"slowest rounds to 0", 0.4, 15, 0},
      {"fastest below slowest", 5, 0, 0},
      {"not a number", nan, 15, 0},
      {"fastest not a number", 5, nan, 0},
      {"infinite", 5, std::numeric_limits<double>::infinity(), 0},
      {"machine runs 10 steps below while speeding up", 5, 15, -10},
  };
  // The path itself is good, so a refusal can be put down to the settings. All three are set again
  // for each case, so none carries over. The last case would give 7 - 10 = -3 while speeding up,
  // and a negative entry stands for a trim.
  tenStraightStitches();
  for (const Case& c : cases) {
    thePlotObject.minSpeed = c.minSpeed;
    thePlotObject.maxSpeed = c.maxSpeed;
    thePlotObject.machVsSewOffsetRampOut = c.offsetOut;
    const StitchResult result = profile();
    EXPECT_EQ(result.outcome, StitchOutcome::speedsInvalid) << c.name;
    EXPECT_FALSE(result.message.empty()) << c.name;
  }
}

}  // namespace
}  // namespace farnolia
