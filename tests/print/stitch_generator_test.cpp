/*
 * Checks how paths are cut into stitches of a set length and how selected patterns are joined into
 * one path. A test writes lines to a slot's file, runs the generator or the join, then reads back
 * the output file and the slot records. Settings, slot table and output files are global and
 * outlast a test, so the fixture restores the settings and the pattern count before each of its
 * tests. For a join, the slot list comes first; the join then sets the Reverse flags and writes
 * the lines in that order.
 */
#include "print/stitch_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "print/angle_difference.h"
#include "print_support.h"
#include "shell/startup.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

using print_test::Line;
using print_test::makeSlot;

class StitchGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    patternCount = 0;
    stitchPrepSettings.stitchLength = 0.25f;
    stitchPrepSettings.smallestGapKept = 0.005f;
    stitchPrepSettings.cornerLimit = 80;
  }

  // Returns the stitches as the file holds them, rounded to four decimals, so expected values can
  // be compared exactly. Slot 1 is overwritten on each call.
  static std::vector<Line> stitch(const std::vector<Line>& path) {
    makeSlot(1, path);
    stitchPatternFile(1);
    return print_test::fileLines(tmpFilePath("STITCHOUT.stmp"));
  }
};

TEST_F(StitchGeneratorTest, StitchesWithTheGapAndCornerRules) {
  struct Case {
    const char* name;
    std::int16_t cornerLimit;
    std::vector<Line> path;
    std::vector<Line> stitches;
  };
  const std::vector<Line> corner = {{0, 0, 0.6, 0}, {0.6, 0, 0.6, 0.6}};
  // With the corner cut, the 0.1 left before it gets no stitch. From (0.5, 0) the stitches head
  // straight for (0.6, 0.6), 0.6083 away: one step of 0.25 moves 0.0411 across and 0.2466 down,
  // and the last stitch takes the remaining 0.108.
  const std::vector<Line> cutCorner = {{0, 0, 0.25, 0}, {0.25, 0, 0.5, 0}, {0.5, 0, 0.5411, 0.2466},
                                       {0.5411, 0.2466, 0.5822, 0.4932}, {0.5822, 0.4932, 0.6, 0.6}};
  // The path turns by 90 degrees, so a limit of 80 keeps the corner while 90 and 100 cut it: only
  // a turn above the limit counts as sharp. A closed gap lets stitching run on from 1 to 2 in
  // whole steps; a kept one restarts at 1.01 and ends in a stitch of 0.24.
  const Case cases[] = {
      {"one segment", 80, {{0, 0, 1, 0}}, {{0, 0, 0.25, 0}, {0.25, 0, 0.5, 0}, {0.5, 0, 0.75, 0}, {0.75, 0, 1, 0}}},
      {"a sharp corner takes a stitch", 80, corner,
       {{0, 0, 0.25, 0}, {0.25, 0, 0.5, 0}, {0.5, 0, 0.6, 0}, {0.6, 0, 0.6, 0.25}, {0.6, 0.25, 0.6, 0.5}, {0.6, 0.5, 0.6, 0.6}}},
      {"a gentle corner is cut", 100, corner, cutCorner},
      {"a turn of exactly the limit is cut", 90, corner, cutCorner},
      {"a gap of 0.004 is closed", 80, {{0, 0, 1, 0}, {1.004, 0, 2, 0}},
       {{0, 0, 0.25, 0}, {0.25, 0, 0.5, 0}, {0.5, 0, 0.75, 0}, {0.75, 0, 1, 0},
        {1, 0, 1.25, 0}, {1.25, 0, 1.5, 0}, {1.5, 0, 1.75, 0}, {1.75, 0, 2, 0}}},
      {"a gap of 0.01 is kept", 80, {{0, 0, 1, 0}, {1.01, 0, 2, 0}},
       {{0, 0, 0.25, 0}, {0.25, 0, 0.5, 0}, {0.5, 0, 0.75, 0}, {0.75, 0, 1, 0},
        {1.01, 0, 1.26, 0}, {1.26, 0, 1.51, 0}, {1.51, 0, 1.76, 0}, {1.76, 0, 2, 0}}},
      {"no lines: an empty file", 80, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stitchPrepSettings.cornerLimit = c.cornerLimit;
    EXPECT_EQ(stitch(c.path), c.stitches);
    EXPECT_EQ(patternSlot(stitchOutSlot).Segments, static_cast<std::int32_t>(c.stitches.size()));
    // The output goes to the slot after the single source slot, and to the same one on each run.
    EXPECT_EQ(stitchOutSlot, 2);
  }
}

// A line of a whole number of stitches ends in a whole stitch: the stitch length is held in
// single precision, and what its rounding leaves past the last whole step is no stitch of its own.
TEST_F(StitchGeneratorTest, ALineOfAWholeNumberOfStitchesEndsInAWholeStitch) {
  struct Row {
    Line line;
    float stitchLength;
    std::size_t count;
  };
  // As a float, 0.04 is slightly too small: 50 steps stop about 0.00000004 short of 2, which must
  // not become stitch 51. The 3 by 4 line is 5 long, hence 125 stitches at 0.04.
  const Row rows[] = {
      {{0, 0, 2, 0}, 0.04f, 50},       {{0, 0, 1, 0}, 0.04f, 25},   {{0, 0, 3, 4}, 0.04f, 125},
      {{0, 0, 3, 4}, 0.1f, 50},
      {{0, 0, 1.2, 0}, 0.12f, 10},     {{0, 0, 2.8, 0}, 0.07f, 40}, {{0, 0, 1, 0}, 0.25f, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.line.x2 << " x " << row.line.y2 << " at " << row.stitchLength);
    stitchPrepSettings.stitchLength = row.stitchLength;
    const std::vector<Line> stitches = stitch({row.line});
    EXPECT_EQ(stitches.size(), row.count);
    // The count check above doesn't stop the test, and back() on an empty vector is undefined.
    if (stitches.empty()) continue;
    // Stitches are written to four decimals: each end is off by up to half of the last.
    const Line& last = stitches.back();
    // Rounding moves an end by at most 0.00005 each way, about 0.00007 on the diagonal; two ends
    // together stay under 0.00015.
    EXPECT_NEAR(std::hypot(last.x2 - last.x1, last.y2 - last.y1), row.stitchLength, 0.00015);
  }
}

TEST_F(StitchGeneratorTest, StitchOutFileIsInPrintFormWithCrLf) {
  stitch({{0, 0, 0.6, 0}, {0.6, 0, 0.6, -0.6}});
  EXPECT_EQ(readWholeFileForTest(tmpFilePath("STITCHOUT.stmp")),
            " 0  0  0.25  0 \r\n"
            " 0.25  0  0.5  0 \r\n"
            " 0.5  0  0.6  0 \r\n"
            " 0.6  0  0.6 -0.25 \r\n"
            " 0.6 -0.25  0.6 -0.5 \r\n"
            " 0.6 -0.5  0.6 -0.6 \r\n");
  const PatternExtents& record = patternSlot(stitchOutSlot);
  EXPECT_EQ(record.selectFLAG, 1);
  EXPECT_FLOAT_EQ(record.maxX, 0.6f);
  EXPECT_FLOAT_EQ(record.minY, -0.6f);
  EXPECT_FLOAT_EQ(record.yLast, -0.6f);
}

// A step of zero or less would never reach the end of the line, so the generator must throw.
TEST_F(StitchGeneratorTest, StitchLengthOfZeroOrLessIsRefused) {
  for (const float length : {0.0f, -0.25f}) {
    stitchPrepSettings.stitchLength = length;
    EXPECT_THROW(stitch({{0, 0, 1, 0}}), PrintRoadError);
  }
}

TEST(AngleDifference, FoldsTheTurnInto0To180) {
  // A raw difference above 180 is taken from 360: 350 and 10 differ by 340, which gives 20.
  const struct {
    double a, b, turn;
  } cases[] = {{350, 10, 20}, {10, 350, 20}, {0, 180, 180}, {90, 0, 90}, {45, 45, 0}, {0, 359, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(angleDifference(c.a, c.b), c.turn) << c.a << " " << c.b;
  double x1 = 1, y1 = 2, x2 = 1.004, y2 = 2.002;
  joinAtMidpoint(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, 1.002);
  EXPECT_DOUBLE_EQ(y2, 2.001);
  // Exact equality on purpose: both points must get the very same value, so no gap remains.
  EXPECT_EQ(x1, x2);
}

TEST_F(StitchGeneratorTest, JoinsPatternsInTheShortestDirections) {
  struct Case {
    const char* name;
    std::vector<std::vector<Line>> patterns;
    std::vector<bool> reversed;
    // Flags set before the join; an empty list leaves them as makeSlot made them.
    std::vector<bool> reverseBefore;
  };
  // A tie has a fixed outcome: with all four distances at the square root of 2, the first pattern
  // is reversed and the second is not; a third whose ends both lie 1 away is reversed. A single
  // pattern is only ever turned from left-running to reversed; running right, even a flag already
  // set stays.
  const Case cases[] = {
      {"both forward", {{{0, 0, 5, 0}}, {{5.5, 0, 10, 0}}}, {false, false}, {}},
      {"second reversed", {{{0, 0, 5, 0}}, {{10, 0, 5.5, 0}}}, {false, true}, {}},
      {"all four distances equal", {{{0, 1, 0, -1}}, {{1, 0, -1, 0}}}, {true, false}, {}},
      {"a third at equal distance is reversed",
       {{{0, 0, 5, 0}}, {{6, 0, 10, 0}}, {{10, 1, 10, -1}}}, {false, false, true}, {}},
      {"a single pattern running left is reversed", {{{5, 0, 0, 0}}}, {true}, {false}},
      {"a single pattern running right keeps its flag", {{{0, 0, 5, 0}}}, {true}, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    patternCount = 0;
    // Among the patterns: an empty slot and one whose file is missing, both selected.
    std::vector<std::int32_t> slotNumbers;
    for (std::size_t i = 0; i < c.patterns.size(); ++i) {
      // slotNumbers holds i entries here, so the patterns land in slots 1, 4 and 7, with the two
      // unusable slots after each.
      const std::int32_t slot = static_cast<std::int32_t>(slotNumbers.size() + 1 + i * 2);
      makeSlot(slot, c.patterns[i]);
      if (!c.reverseBefore.empty()) patternSlot(slot).Reverse = c.reverseBefore[i];
      slotNumbers.push_back(slot);
      makeSlot(slot + 1, {});
      makeSlot(slot + 2, {{0, 0, 100, 100}});
      std::filesystem::remove(patternSlot(slot + 2).StitchFileName);
    }
    std::string expectedList;
    for (std::int32_t slot : slotNumbers) expectedList += std::to_string(slot) + " ";
    const std::string list = listSelectedPatterns(0);
    EXPECT_EQ(list, expectedList);

    concatSelectedPatterns(list);

    std::size_t lines = 0;
    for (std::size_t i = 0; i < slotNumbers.size(); ++i) {
      EXPECT_EQ(patternSlot(slotNumbers[i]).Reverse, c.reversed[i]) << "pattern " << i;
      lines += c.patterns[i].size();
    }
    EXPECT_EQ(concatSlot, patternCount + 1);
    const std::vector<Line> joined = print_test::fileLines(tmpFilePath("CONCAT.stmp"));
    ASSERT_EQ(joined.size(), lines);
    const Line& first = c.patterns[0][0];
    // A reversed pattern starts with its last line turned round; each first pattern here has one
    // line, so that is the same line with its ends swapped.
    EXPECT_EQ(joined[0], c.reversed[0] ? (Line{first.x2, first.y2, first.x1, first.y1}) : first);
  }
}

TEST_F(StitchGeneratorTest, SlotsWithNothingToStitchTakeNoPartInTheJoin) {
  // Slot 2 has no lines and slot 3 no file; their records keep first and last points that would
  // turn slot 1 round if they were its neighbours.
  makeSlot(1, {{0, 0, 1, 0}});
  makeSlot(2, {});
  makeSlot(3, {{-5, 0, -6, 0}});
  std::filesystem::remove(patternSlot(3).StitchFileName);
  // An end at x = -5 lies 5 from slot 1's start but 6 from its end, so counting it would reverse
  // slot 1.
  patternSlot(2).xFirst = -5;
  patternSlot(2).xLast = -6;

  // The list is written by hand because listSelectedPatterns would leave out slots 2 and 3; here
  // the join itself has to skip them.
  concatSelectedPatterns("1 2 3 ");

  EXPECT_FALSE(patternSlot(1).Reverse);
  EXPECT_EQ(readWholeFileForTest(tmpFilePath("CONCAT.stmp")), " 0  0  1  0 \r\n");
}

TEST_F(StitchGeneratorTest, SlotListsAndAnEmptySelection) {
  std::string list = "3 5 17 ";
  // Each call also removes the number from the list, so the caller can loop until -1.
  EXPECT_EQ(takeNextSlotNumber(list), 3);
  EXPECT_EQ(takeNextSlotNumber(list), 5);
  EXPECT_EQ(takeNextSlotNumber(list), 17);
  EXPECT_EQ(takeNextSlotNumber(list), -1);
  EXPECT_EQ(list, "");

  makeSlot(1, {{0, 0, 1, 0}});
  patternSlot(1).selectFLAG = 0;
  // Another test may have left this file behind, and the last check needs it gone.
  std::filesystem::remove(tmpFilePath("CONCAT.stmp"));
  EXPECT_EQ(listSelectedPatterns(0), "");
  concatSelectedPatterns("");
  EXPECT_FALSE(std::filesystem::exists(tmpFilePath("CONCAT.stmp")));
}

}  // namespace
}  // namespace farnolia
