/*
 * Tests how rows of the flat line table are split into sections, each a stretch of rows that join
 * end to end, and how every section is described. Rows go in through addFlatLine, then one build
 * fills the section records, their count and the drawing order. Record 0 describes the whole table
 * and the sections start at 1. These tables are globals that outlive a test, so each one clears
 * the rows before filling them.
 */
#include "pattern/flat_sections.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pattern/flat_lines.h"

namespace farnolia {
namespace {

struct Row { double x1, y1, x2, y2; };

void fillTable(std::initializer_list<Row> rows) {
  clearFlatLines();
  for (const Row& r : rows) addFlatLine(r.x1, r.y1, r.x2, r.y2, 0);
}

TEST(BuildFlatSections, JoinedRowsFormOneSectionAndOrderIsSizedByRows) {
  clearFlatLines();
  for (int i = 0; i < 151; ++i) addFlatLine(i, 0, i + 1, 0, 7);
  buildFlatSections();
  EXPECT_EQ(sectionCount, 1);
  const PatternExtents& section = patternSections(1);
  EXPECT_EQ(section.firstPos(), 1.0f);
  EXPECT_EQ(section.lastPos(), 151.0f);
  EXPECT_EQ(section.xLast, 151.0f);
  // The order list has a place for each row, the most sections there could be, plus the place at
  // index 0. With one section, places 2 to 151 hold 0.
  ASSERT_EQ(sectionOrder.size(), 152u);
  EXPECT_EQ(sectionOrder[1], 1);
  for (int k = 2; k <= 151; ++k) ASSERT_EQ(sectionOrder[k], 0) << k;
  EXPECT_EQ(flatLines(151).length, 1.0f);
}

TEST(BuildFlatSections, AGapOfATenThousandthSplitsAndEachSectionIsDescribed) {
  fillTable({{0, 0, 1, 0}, {1.0001, 0, 2, 5}, {2, 5, 3, 7}});
  // The record is spoiled beforehand to show what a build rewrites: Reverse, selectFLAG and
  // SequenceNum get fresh values, while hiLiteFlag survives.
  patternSections(2).Reverse = true;
  patternSections(2).selectFLAG = 0;
  patternSections(2).SequenceNum = 9;
  patternSections(2).hiLiteFlag = 1;
  buildFlatSections();

  ASSERT_EQ(sectionCount, 2);
  const PatternExtents& first = patternSections(1);
  const PatternExtents& second = patternSections(2);
  EXPECT_EQ(first.lastPos(), 1.0f);
  EXPECT_EQ(second.firstPos(), 2.0f);
  EXPECT_EQ(second.lastPos(), 3.0f);
  EXPECT_EQ(second.xFirst, 1.0001f);
  EXPECT_EQ(second.yLast, 7.0f);
  EXPECT_FALSE(second.Reverse);
  EXPECT_EQ(second.selectFLAG, 1);
  EXPECT_EQ(second.SequenceNum, 2);
  EXPECT_EQ(second.hiLiteFlag, 1) << "left as it was";
  EXPECT_EQ(second.minX, 1.0001f);
  EXPECT_EQ(second.maxX, 3.0f);
  EXPECT_EQ(second.minY, 0.0f);
  EXPECT_EQ(second.maxY, 7.0f);
  EXPECT_EQ(sectionOrder[2], 2);
  EXPECT_EQ(sectionOrder[3], 0);
}

TEST(BuildFlatSections, MarkerStandsAtTheFractionOfTheSectionLength) {
  struct Case {
    const char* what;
    std::initializer_list<Row> rows;
    float fraction;
    float cx, cy;
  };
  // The marker is placed by length along the section, not by row number. Rows of 1 and 3 total 4,
  // so fraction 0.2 is 0.8 up the first row, and 0.5 is 2, one unit into the second row at (1, 1).
  // When the total is 0 the marker falls on the shared point.
  const Case cases[] = {
      {"one row", {{0, 0, 10, 0}}, 0.2f, 2, 0},
      {"rows of 1 and 3: 0.8 along the first", {{0, 0, 0, 1}, {0, 1, 3, 1}}, 0.2f, 0, 0.8f},
      {"past the first row", {{0, 0, 0, 1}, {0, 1, 3, 1}}, 0.5f, 1, 1},
      {"all rows of length 0", {{4, 4, 4, 4}, {4, 4, 4, 4}}, 0.8f, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fillTable(c.rows);
    // The fraction is a global read during the build, so it has to be set first; the last case's
    // value stays behind for later tests.
    markerFraction = c.fraction;
    buildFlatSections();
    ASSERT_EQ(sectionCount, 1);
    EXPECT_NEAR(patternSections(1).cx, c.cx, 1e-6);
    EXPECT_NEAR(patternSections(1).cy, c.cy, 1e-6);
  }
}

TEST(BuildFlatSections, ExtentsOfTheWholeTableStartFromItsRows) {
  fillTable({{0, 0, 10, 0}});
  buildFlatSections();
  // ceX and ceY are half the width and half the height, not a centre position.
  EXPECT_EQ(patternSections(0).ceX, 5.0f);
  EXPECT_EQ(patternSections(0).ceY, 0.0f);

  // Far from the origin: extents are the rows' own, not a fixed starting guess.
  fillTable({{150000, 200000, 150010, 200020}, {-300000, -5, -299990, -1}});
  buildFlatSections();
  EXPECT_EQ(patternSections(1).minX, 150000.0f);
  EXPECT_EQ(patternSections(1).minY, 200000.0f);
  EXPECT_EQ(patternSections(2).maxX, -299990.0f);
  EXPECT_EQ(patternSections(2).maxY, -1.0f);
  const PatternExtents& whole = patternSections(0);
  EXPECT_EQ(whole.minX, -300000.0f);
  EXPECT_EQ(whole.maxX, 150010.0f);
  EXPECT_EQ(whole.minY, -5.0f);
  EXPECT_EQ(whole.maxY, 200020.0f);
  // The width is 150010 + 300000 = 450010, and half of it is 225005; the middle of the rows would
  // be at -74995.
  EXPECT_EQ(whole.ceX, 225005.0f);
}

// With no rows the build leaves its earlier results in place: two sections, an order list of 2 + 1
// entries and the old marker. A caller cannot take sectionCount as a sign that the table holds
// rows.
TEST(BuildFlatSections, AnEmptyTableChangesNothing) {
  fillTable({{0, 0, 1, 1}, {5, 5, 6, 6}});
  buildFlatSections();
  const float markerX = patternSections(2).cx;
  clearFlatLines();
  buildFlatSections();
  EXPECT_EQ(sectionCount, 2);
  EXPECT_EQ(sectionOrder.size(), 3u);
  EXPECT_EQ(patternSections(2).cx, markerX);
}

TEST(BuildFlatSections, MoreThanTenThousandSectionsAllFit) {
  clearFlatLines();
  const int rows = 25000;
  // Each row is 1 long and the next starts 2 further on, so every row becomes a section of its
  // own.
  for (int i = 0; i < rows; ++i) addFlatLine(i * 2, 0, i * 2 + 1, 0, 0);
  // The reference is taken before the build makes the table grow, so reading it afterwards proves
  // that growth does not move existing records.
  PatternExtents& early = patternSections(3);
  buildFlatSections();
  ASSERT_EQ(sectionCount, rows);
  EXPECT_GE(patternSections.size(), rows + 1);
  EXPECT_EQ(early.firstPos(), 3.0f) << "records already handed out stay valid as the table grows";
  EXPECT_EQ(sectionOrder[rows], rows);
  EXPECT_EQ(patternSections(rows).xFirst, (rows - 1) * 2.0f);
  EXPECT_EQ(patternSections(rows).SequenceNum, rows);
  EXPECT_THROW(patternSections(PatternSectionTable::kMaxIndex + 1), std::out_of_range);
}

TEST(PatternExtents, RowPositionsRoundHalfToEven) {
  PatternExtents record;
  // Ties go to the even neighbour: 2.5 reads as 2 and 3.5 as 4. All three row fields are rounded
  // the same way.
  const struct { float set; float read; } cases[] = {{2.5f, 2}, {3.5f, 4}, {7.4f, 7}, {-1.5f, -2}};
  for (const auto& c : cases) {
    record.setFirstPos(c.set);
    record.setLastPos(c.set);
    record.setUtilFlag(c.set);
    EXPECT_EQ(record.firstPos(), c.read) << c.set;
    EXPECT_EQ(record.lastPos(), c.read) << c.set;
    EXPECT_EQ(record.utilFlag(), c.read) << c.set;
  }
}

}  // namespace
}  // namespace farnolia
