/*
 * Checks what the plot object hands on: the seven-column sewing table, the flat export of
 * coordinates and colours, the array sizes and the report texts. A test places stitches directly
 * or has them made from lines, runs an export and reads the rows back. The fixture holds one table
 * and one count, so a second export within a test writes over the first. Rows and columns start at
 * 1, and the returned count tells how many rows belong to the latest export.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"
#include "stitchpath/stitch_path_fixture.h"

namespace farnolia {
namespace {

class HandOverTest : public StitchPathTest {
 protected:
  HandOverTest() {
    thePlotObject.minSpeed = 3;
    thePlotObject.maxSpeed = 12;
    thePlotObject.rampLengthIn = 1;
    thePlotObject.rampLengthOut = 1;
    thePlotObject.angleMin = 60;
    thePlotObject.angleMax = 150;
  }

  StitchResult exportWith(float xScale, float yScale) {
    return thePlotObject.exportForSew(*table, count, xScale, yScale);
  }

  // The table counts from 1 and the array from 0, so row(1)[0] is column 1 and row(1)[6] is column
  // 7.
  std::array<std::int32_t, 7> row(std::int32_t r) const {
    std::array<std::int32_t, 7> values{};
    for (int c = 1; c <= 7; ++c) values[c - 1] = (*table)(r, c);
    return values;
  }

  std::unique_ptr<SewStitchTable> table = std::make_unique<SewStitchTable>();
  std::int32_t count = -1;
};

TEST_F(HandOverTest, StitchesBecomeMotorCountsWithSpeedsAndLength) {
  setStitches({{1, 2, 1.5, 2}});
  ASSERT_TRUE(exportWith(1142.857f, -1142.857f).ok());
  EXPECT_EQ(count, 1);
  // 2 x -1142.857 = -2285.7 becomes -2286 and 1.5 x 1142.857 = 1714.3 becomes 1714. A lone stitch
  // runs at the slowest speed, 3, in both speed columns; its 0.5 in is 500 thousandths.
  EXPECT_EQ(row(1), (std::array<std::int32_t, 7>{1143, -2286, 1714, -2286, 3, 3, 500}));
}

TEST_F(HandOverTest, HalfCountsGoToTheEvenNeighbour) {
  setStitches({{5, 7, 7, 5}});
  ASSERT_TRUE(exportWith(0.5f, 0.5f).ok());
  EXPECT_EQ(row(1)[0], 2);  // 2.5
  EXPECT_EQ(row(1)[1], 4);  // 3.5
  EXPECT_EQ(row(1)[2], 4);
  EXPECT_EQ(row(1)[3], 2);
}

// The second export writes one row and clears none, so a reader that goes past count meets
// stitches of the export before.
TEST_F(HandOverTest, RowsAfterTheStitchesKeepAnEarlierLongerExport) {
  setStitches({{0, 0, 0.1, 0}, {0.1, 0, 0.2, 0}, {0.2, 0, 0.3, 0}});
  ASSERT_TRUE(exportWith(1000, 1000).ok());
  const auto rowThree = row(3);
  setStitches({{5, 5, 5.1, 5}});
  ASSERT_TRUE(exportWith(1000, 1000).ok());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(row(1)[0], 5000);
  EXPECT_EQ(row(3), rowThree);
}

TEST_F(HandOverTest, RefusedExportsLeaveTheTableAndGiveNoStitches) {
  struct Case {
    const char* name;
    std::vector<Line> stitches;
    double minSpeed;
    float scale;
    StitchOutcome outcome;
  };
  // In the last case 900 x 1e7 = 9e9, beyond the 2147483647 that a 32-bit count holds.
  const Case cases[] = {
      {"no stitches", {}, 3, 1000, StitchOutcome::noStitches},
      {"slowest speed 0", {{0, 0, 0.1, 0}}, 0, 1000, StitchOutcome::speedsInvalid},
      {"beyond the motors' counts", {{0, 0, 900, 0}}, 3, 1e7f, StitchOutcome::badCoordinates},
  };
  for (const Case& c : cases) {
    for (int column = 1; column <= 7; ++column) (*table)(1, column) = 42;
    setStitches(c.stitches);
    thePlotObject.minSpeed = c.minSpeed;
    // Starting from 5 shows that a refusal sets the count to 0 itself, just as the 42s show that
    // it writes no row.
    count = 5;
    const StitchResult result = exportWith(c.scale, c.scale);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(count, 0) << c.name;
    EXPECT_EQ(row(1), (std::array<std::int32_t, 7>{42, 42, 42, 42, 42, 42, 42})) << c.name;
  }
}

TEST_F(HandOverTest, ExportStitchesWritesFiveColumnsOfEachStitch) {
  setStitches({{0, 0, 0.5, 0, 7}, {0.5, 0, 0.5, 0.25, 9}});
  flatLines(1).length = 123;
  flatLines(3) = {8, 8, 8, 8, 8, 8};
  std::int32_t rows = -1;
  thePlotObject.exportStitches(flatLines, rows);
  EXPECT_EQ(rows, 2);
  const FlatLine& second = flatLines(2);
  EXPECT_EQ((std::array<double, 4>{second.x1, second.y1, second.x2, second.y2}),
            (std::array<double, 4>{0.5, 0, 0.5, 0.25}));
  EXPECT_EQ(second.colour, 9);
  EXPECT_EQ(flatLines(1).colour, 7);
  EXPECT_EQ(flatLines(1).length, 123);  // the length column is not written
  EXPECT_EQ(flatLines(3).x1, 8);
}

TEST_F(HandOverTest, ArraySizesByExactName) {
  stitch({{0, 0, 1, 0}});
  EXPECT_EQ(thePlotObject.getArraySize("stitches"), 8);
  EXPECT_EQ(thePlotObject.getArraySize("a"), 1);
  EXPECT_EQ(thePlotObject.getArraySize("Stitches"), std::nullopt);
  EXPECT_EQ(thePlotObject.getArraySize("border1"), std::nullopt);
}

// Each row of lines is 100 x 0.083 = 8.3 in long and starts away from the end of the one before,
// which gives three sections and 24.9 in. texts[0] is not checked.
TEST_F(HandOverTest, StitchReportCountsSectionsAndLength) {
  std::vector<Line> lines;
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 100; ++i) lines.push_back({i * 0.083, s * 1.0, (i + 1) * 0.083, s * 1.0});
  }
  setStitches(lines);
  std::array<std::string, 4> texts;
  thePlotObject.stitchReport(texts);
  EXPECT_EQ(texts[1], "300");
  EXPECT_EQ(texts[2], "3");
  EXPECT_EQ(texts[3], "24.9");
}

}  // namespace
}  // namespace farnolia
