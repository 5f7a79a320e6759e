/*
 * Checks the two records under the stitch path without generating one: singleSegment, which holds
 * a stitch in whole thousandths of an inch, and sectionInfo, the growing table of sections. The
 * segment tests cover rounding, overflow, direction, flipping and distance from a point. The
 * section tests cover growth, renumbering and row bounds. Each test builds its own objects, and a
 * sectionInfo needs Init before its rows can be used.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/rounding.h"
#include "stitchpath/section_info.h"
#include "stitchpath/single_segment.h"

namespace farnolia {
namespace {

// 0.5 goes to 0, 1.5 to 2 and 2.5 to 2, so a tie does not simply round up.
TEST(StitchRecordTest, StoresThousandthsWithHalvesToEven) {
  singleSegment s;
  s.setSegment(0.0005, 0.0015, 0.0025, 1, 0);
  EXPECT_EQ(s.storedX1(), 0);
  EXPECT_EQ(s.storedY1(), 2);
  EXPECT_EQ(s.storedX2(), 2);
  EXPECT_EQ(s.storedY2(), 1000);
  EXPECT_EQ(s.kolor(), 0);
  EXPECT_EQ(s.y2(), 1.0);
}

TEST(StitchRecordTest, RefusesACoordinateBeyondThirtyTwoBits) {
  singleSegment s;
  s.setSegment(1, 2, 3, 4, 5);
  // 3e6 inches would be 3e9 thousandths, past the 32-bit limit of 2147483647.
  EXPECT_THROW(s.setSegment(0, 0, 3e6, 0, 1), NumberOverflow);
  EXPECT_EQ(s.x2(), 3);  // unchanged
  EXPECT_EQ(s.kolor(), 5);
}

TEST(StitchRecordTest, DirectionAndLengthFromThePoints) {
  struct Case {
    double x1, y1, x2, y2;
    double degrees;
    double radians;
    std::int32_t length;
  };
  // The radians build on pi cut to 3.14159265. Full pi differs by about 3.6e-9 and would fail the
  // 1e-12 tolerance. Length is in rounded thousandths: the 0.0004 slant measures 0.57 and gives 1.
  const Case cases[] = {
      {0, 0, 0, 1, 90, 1.570796325, 1000},         // y grows downwards: points down
      {1, 0, 0, 0, 180, 3.14159265, 1000},
      {0, 0, 1, -1, 315, 6.2831853 - 0.785398163397448, 1414},
      {0.5, 0.5, 0.5, 0.5, 0, 0, 0},               // zero length
      {0, 0, 0.0004, 0.0004, 45, 0.785398163397448, 1},  // stored as one point, measured as given
      {0, 0, -1, -1, 225, 3.14159265 + 0.785398163397448, 1414},
  };
  for (const Case& c : cases) {
    singleSegment s;
    s.setSegment(c.x1, c.y1, c.x2, c.y2, 0);
    EXPECT_EQ(s.degAngle(), c.degrees) << c.x2 << "," << c.y2;
    EXPECT_NEAR(s.radAngle(), c.radians, 1e-12) << c.x2 << "," << c.y2;
    EXPECT_EQ(s.LENGTH(), c.length) << c.x2 << "," << c.y2;
  }
}

TEST(StitchRecordTest, FlippedGivesTheSecondPointFirst) {
  singleSegment s;
  s.setSegment(1, 2, 3, 4, 9);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t colour = 0;
  s.getflipped(x1, y1, x2, y2, colour);
  EXPECT_EQ((std::array<double, 4>{x1, y1, x2, y2}), (std::array<double, 4>{3, 4, 1, 2}));
  EXPECT_EQ(colour, 9);
}

// A negative result marks a miss, and its size is still the distance from the line: (1.01, 0.003)
// gives -0.003, not the 0.0104 to the end point. Near an end the distance to that point counts, so
// (0.003, 0.004) gives 0.005.
TEST(StitchRecordTest, DistanceFromPoint) {
  struct Case {
    double px, py, tolerance, expected;
  };
  const Case cases[] = {
      {0.5, 0.01, 0.02, 0.01},     // beside the stitch, within the tolerance
      {0.5, 0.01, 0.005, -0.01},   // too far
      {1.01, 0.003, 0.005, -0.003},  // beyond the end
      {0.003, 0.004, 0.01, 0.005},   // near the first point
      {1.0, -0.006, 0.01, 0.006},    // near the second point
  };
  singleSegment s;
  s.setSegment(0, 0, 1, 0, 0);
  for (const Case& c : cases) {
    EXPECT_NEAR(s.distanceFromPoint(c.px, c.py, c.tolerance), c.expected, 1e-9)
        << c.px << "," << c.py << " tolerance " << c.tolerance;
  }
}

TEST(SectionListTest, GrowsByHundredRowsKeepingItsRows) {
  sectionInfo sections;
  sections.Init();
  EXPECT_EQ(sections.sectionCapacity(), 1000);
  // The first 1000 rows fill the table, and row 1001 makes it grow by 100.
  for (std::int32_t s = 1; s <= 1001; ++s) sections.sectAdd(s * 10, s * 10 + 5, false);
  EXPECT_EQ(sections.sectionCapacity(), 1100);
  EXPECT_EQ(sections.totalSections(), 1001);
  for (std::int32_t s : {1, 1000, 1001}) {
    std::int32_t first = 0, last = 0;
    // Starts as true so that the false expected below must have been written by the call.
    bool reverse = true;
    sections.getFirstAndLast(first, last, reverse, s);
    EXPECT_EQ(first, s * 10);
    EXPECT_EQ(last, s * 10 + 5);
    EXPECT_FALSE(reverse);
    EXPECT_EQ(sections.getSeqNum(s), s);
  }
}

// Section s takes number n and the section that held n gets the old number of s. If no section
// holds n, as with 7 or 1e300, nothing changes. 1.9 counts as 1.
TEST(SectionListTest, SwapSectionNumbers) {
  struct Case {
    std::int32_t s;
    double n;
    std::array<std::int32_t, 3> numbers;
  };
  const Case cases[] = {
      {3, 1, {3, 2, 1}},
      {2, 7, {1, 2, 3}},    // nobody holds 7
      {2, 1.9, {2, 1, 3}},  // whole part
      {2, 2, {1, 2, 3}},
      {1, 1e300, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    sectionInfo sections;
    sections.Init();
    for (int s = 1; s <= 3; ++s) sections.sectAdd(s, s, false);
    sections.swapSectionNumbers(c.s, c.n);
    EXPECT_EQ((std::array<std::int32_t, 3>{sections.getSeqNum(1), sections.getSeqNum(2),
                                           sections.getSeqNum(3)}),
              c.numbers)
        << c.s << " " << c.n;
  }
}

TEST(SectionListTest, RowsOutsideTheTableAreRefused) {
  sectionInfo sections;
  EXPECT_THROW(sections.getSeqNum(1), std::out_of_range);  // never initialised
  sections.Init();
  // One past the 1000 rows that Init provides.
  EXPECT_THROW(sections.getSeqNum(1001), std::out_of_range);
  EXPECT_THROW(sections.getSeqNum(-1), std::out_of_range);
}

}  // namespace
}  // namespace farnolia
