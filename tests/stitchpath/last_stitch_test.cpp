// What is left at a line's end, as the stitch path holds it in thousandths: never a stitch of
// length 0, whether the rounding of the steps or the drawing brings it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/stitch_readers.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_path_fixture.h"
#include "stitchpath/whole_stitch_lines.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

class LastStitch : public StitchPathTest {
 protected:
  static std::vector<HeldStitch> heldStitches() {
    std::vector<HeldStitch> held;
    for (std::int32_t i = 1; i <= stitches().count; ++i) {
      const Line s = stitchAt(i);
      held.push_back({s.x1, s.y1, s.x2, s.y2});
    }
    return held;
  }

  static void stitchPolyline(const std::vector<GridPoint>& vertices) {
    std::vector<Line> lines;
    for (std::size_t k = 1; k < vertices.size(); ++k) {
      lines.push_back({vertices[k - 1].x, vertices[k - 1].y, vertices[k].x, vertices[k].y});
    }
    stitch(lines);
  }
};

TEST_F(LastStitch, LinesAndPolylinesOfWholeStitchesAndAHairOverOrUnder) {
  std::vector<WholeStitchCase> cases = wholeStitchCases([](double perInch) { return 1 / perInch; });
  // A square of 2.167 in sides at 12 per inch: 26 stitches a side and a third of a thousandth,
  // which once made a stitch of length 0 at every corner.
  cases.push_back({"square of 2.167 in at 12/in",
                   12,
                   {{0, 0}, {2.167, 0}, {2.167, 2.167}, {0, 2.167}, {0, 0}},
                   4 * 26});
  for (const WholeStitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    thePlotObject.setStitchesPerInch(c.perInch);
    stitchPolyline(c.vertices);
    expectWholeStitches(heldStitches(), c.vertices, c.stitches);
  }
}

// Every level line of 0.001 to 6 in at 12 and 18 per inch: 24 and 48 of them once ended in a
// stitch of length 0 (0.167, 0.417, 0.667 in ...).
TEST_F(LastStitch, EveryLevelLineToSixInchesEndsInAStitchOfALength) {
  for (const std::int32_t perInch : {12, 18}) {
    thePlotObject.setStitchesPerInch(perInch);
    std::vector<std::int32_t> wrong;
    for (std::int32_t thousandths = 1; thousandths <= 6000; ++thousandths) {
      const double end = thousandths / 1000.0;
      stitch({{0, 0, end, 0}});
      const singleSegment& last = stitches().entry(stitches().count);
      const bool ofLength0 = last.storedX1() == last.storedX2();
      if (ofLength0 || stitches().count != levelLineStitches(thousandths, 1000.0 / perInch)) {
        wrong.push_back(thousandths);
      }
    }
    EXPECT_TRUE(wrong.empty()) << perInch << " per inch: " << wrong.size()
                               << " lines wrong, the first of "
                               << (wrong.empty() ? 0 : wrong.front()) << " thousandths";
  }
}

// A drawing with a LINE from a point to itself at a kept corner, a LINE shorter than a
// thousandth, a polyline vertex given twice (at a corner and on a straight run) and a lone
// point: those rows sew nothing, and the rest is stitched as if they were not there.
TEST_F(LastStitch, RowsOfLength0FromADrawingSewNothing) {
  const StitchFileRead read = readStitchFileBytes(
      "DXF", readWholeFileForTest(std::filesystem::path(FARNOLIA_FIXTURES_DIR) / "stitchpath" /
                                  "rows_of_length_0.dxf"));
  ASSERT_FALSE(read.refused()) << read.errorText;
  std::vector<Line> rows;
  std::vector<Line> rowsWithALength;
  for (const ImportedRow& r : read.rows) {
    rows.push_back({r.x1, r.y1, r.x2, r.y2});
    const bool onePoint = onTheGrid(r.x1) == onTheGrid(r.x2) && onTheGrid(r.y1) == onTheGrid(r.y2);
    if (!onePoint) rowsWithALength.push_back(rows.back());
  }
  ASSERT_EQ(rows.size(), 13u);
  ASSERT_EQ(rowsWithALength.size(), 8u);

  stitch(rowsWithALength);
  const std::vector<HeldStitch> without = heldStitches();
  stitch(rows);
  const std::vector<HeldStitch> with = heldStitches();

  // 8 per inch: 2 + 1.5 + 1.5 in round the first corner, three 1 in sides, 1 + 1.5 in straight.
  ASSERT_EQ(with.size(), 84u);
  ASSERT_EQ(without.size(), 84u);
  expectTheSameStitchesWithoutRowsOfLength0(with, without);
  EXPECT_EQ(stitches().sections.totalSections(), 3);

  // A drawing of nothing but points sews nothing.
  stitch({{8, 3, 8, 3}});
  EXPECT_EQ(stitches().count, 0);
  stitch({{8, 3, 8, 3}, {8, 3, 8.0004, 3}});
  EXPECT_EQ(stitches().count, 0);
}

}  // namespace
}  // namespace farnolia
