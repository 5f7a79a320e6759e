// What is left at a line's end, as the stitch path holds it in thousandths: never a stitch of
// length 0, whether the rounding of the steps, the drawing or the sewable area's edge brings it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/stitch_readers.h"
#include "stitchpath/edge_crossing_lines.h"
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

  static std::int32_t stitchesOfLength0() {
    std::int32_t found = 0;
    for (const HeldStitch& s : heldStitches()) found += s.x1 == s.x2 && s.y1 == s.y2 ? 1 : 0;
    return found;
  }
};

struct EdgeArea {
  double left, top, right, bottom;
};

// Whether a point as stored lies on an edge of the area: inside it, and no further from one of
// its edges than the store's rounding (half a thousandth) and the arithmetic.
bool onTheEdge(double x, double y, const EdgeArea& a) {
  constexpr double kRounding = 0.0005 + 1e-9;
  const bool inside = x >= a.left - kRounding && x <= a.right + kRounding &&
                      y >= a.top - kRounding && y <= a.bottom + kRounding;
  return inside && (std::fabs(x - a.left) <= kRounding || std::fabs(x - a.right) <= kRounding ||
                    std::fabs(y - a.top) <= kRounding || std::fabs(y - a.bottom) <= kRounding);
}

// Seeded random lines across every edge: none leaves a stitch of length 0, and every section
// still starts and ends where the path does or where it crosses the edge.
TEST_F(LastStitch, NoStitchOfLength0WhereLinesCrossTheAreasEdge) {
  const CrossingArea& crossing = EdgeCrossingLines::area();
  const EdgeArea area{crossing.left, crossing.top, crossing.right, crossing.bottom};
  thePlotObject.loadArea(area.left, area.top, area.right, area.bottom);
  EdgeCrossingLines generator(2026);
  const struct {
    EdgeCrossing kind;
    const char* name;
    int paths;
  } kinds[] = {{EdgeCrossing::goingOut, "going out", 1500},
               {EdgeCrossing::comingIn, "coming in", 1500},
               {EdgeCrossing::zigzag, "zigzags", 400}};
  for (const auto& kind : kinds) {
    int withALength0Stitch = 0;
    int sectionEndsOffTheEdge = 0;
    for (int k = 0; k < kind.paths; ++k) {
      const CrossingPath path = generator.next(kind.kind);
      std::vector<Line> rows;
      for (std::size_t v = 2; v < path.vertices.size(); v += 2) {
        rows.push_back({path.vertices[v - 2], path.vertices[v - 1], path.vertices[v],
                        path.vertices[v + 1]});
      }
      thePlotObject.setStitchesPerInch(path.perInch);
      stitch(rows);
      withALength0Stitch += stitchesOfLength0() > 0 ? 1 : 0;
      const sectionInfo& sections = stitches().sections;
      for (std::int32_t s = 1; s <= stitches().count && s <= sections.totalSections(); ++s) {
        const Line first = stitchAt(sections.first(s));
        const Line last = stitchAt(sections.Last(s));
        const bool firstOfThePath = first.x1 == rows.front().x1 && first.y1 == rows.front().y1;
        const bool lastOfThePath = last.x2 == rows.back().x2 && last.y2 == rows.back().y2;
        if (!(firstOfThePath || onTheEdge(first.x1, first.y1, area)) ||
            !(lastOfThePath || onTheEdge(last.x2, last.y2, area))) {
          ++sectionEndsOffTheEdge;
        }
      }
    }
    EXPECT_EQ(withALength0Stitch, 0) << kind.name << ": paths with a stitch of length 0";
    EXPECT_EQ(sectionEndsOffTheEdge, 0) << kind.name << ": sections ending off the edge";
  }
}

// A stitch cut by the area's edge where a cut point lies on the edge or within half a
// thousandth of it, at each edge and a corner, going out and coming in: the path leaves and
// enters where the edge cuts it, with one stitch per stitch length inside, none of length 0.
TEST_F(LastStitch, CutPointsOnTheAreasEdgeOrWithinHalfAThousandthOfIt) {
  const struct {
    const char* name;
    EdgeArea area;
    Line line;
    std::int32_t count;
    Line first, last;  // the first and the last stitch, as stored
  } cases[] = {
      {"right, going out, inside by 0.0003", {0, 0, 10.0003, 10}, {9, 5, 11, 5}, 8,
       {9, 5, 9.125, 5}, {9.875, 5, 10, 5}},
      {"right, going out, outside by 0.0003", {0, 0, 9.9997, 10}, {9, 5, 11, 5}, 8,
       {9, 5, 9.125, 5}, {9.875, 5, 10, 5}},
      {"right, coming in, inside by 0.0003", {0, 0, 10.0003, 10}, {11, 5, 9, 5}, 8,
       {10, 5, 9.875, 5}, {9.125, 5, 9, 5}},
      {"right, coming in, outside by 0.0003", {0, 0, 9.9997, 10}, {11, 5, 9, 5}, 8,
       {10, 5, 9.875, 5}, {9.125, 5, 9, 5}},
      {"left, going out, inside by 0.0003", {-0.0003, 0, 10, 10}, {1, 5, -1, 5}, 8,
       {1, 5, 0.875, 5}, {0.125, 5, 0, 5}},
      {"left, coming in, outside by 0.0003", {0.0003, 0, 10, 10}, {-1, 5, 1, 5}, 8,
       {0, 5, 0.125, 5}, {0.875, 5, 1, 5}},
      {"top, coming in, inside by 0.0003", {0, -0.0003, 10, 10}, {5, -1, 5, 1}, 8,
       {5, 0, 5, 0.125}, {5, 0.875, 5, 1}},
      {"top, going out, outside by 0.0003", {0, 0.0003, 10, 10}, {5, 1, 5, -1}, 8,
       {5, 1, 5, 0.875}, {5, 0.125, 5, 0}},
      {"bottom, going out, on the edge", {0, 0, 10, 10}, {5, 9, 5, 11}, 8, {5, 9, 5, 9.125},
       {5, 9.875, 5, 10}},
      {"bottom, coming in, on the edge", {0, 0, 10, 10}, {5, 11, 5, 9}, 8, {5, 10, 5, 9.875},
       {5, 9.125, 5, 9}},
      {"corner, going out, inside by 0.0003", {0, 0, 10.0003, 10.0003}, {9.4, 9.2, 11.2, 11.6},
       8, {9.4, 9.2, 9.475, 9.3}, {9.925, 9.9, 10, 10}},
      {"corner, coming in, inside by 0.0003", {0, 0, 10.0003, 10.0003}, {10.6, 10.8, 8.8, 8.4},
       16, {10, 10, 9.925, 9.9}, {8.875, 8.5, 8.8, 8.4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    thePlotObject.loadArea(c.area.left, c.area.top, c.area.right, c.area.bottom);
    stitch({c.line});
    EXPECT_EQ(stitchesOfLength0(), 0);
    ASSERT_EQ(stitches().count, c.count);
    EXPECT_EQ(stitches().sections.totalSections(), 1);
    EXPECT_EQ(stitchAt(1), c.first);
    EXPECT_EQ(stitchAt(c.count), c.last);
  }
}

// A row of the drawing shorter than half a thousandth is a point, wherever it lies on the
// thousandths: where its two ends round to two of them it sews no stitch of a thousandth, at a
// kept corner, a cut one, a path's start or its end; the rest is stitched as without it.
TEST_F(LastStitch, ARowUnderHalfAThousandthSewsNothingWhereverItsEndsRound) {
  const auto lines = [](const std::vector<std::array<double, 4>>& rows) {
    std::vector<Line> drawn;
    for (const auto& r : rows) drawn.push_back({r[0], r[1], r[2], r[3]});
    return drawn;
  };
  for (const HairRowPath& path : hairRowPaths()) {
    SCOPED_TRACE(path.name);
    thePlotObject.PreserveAngle = path.keepAngle;
    stitch(lines(path.without));
    const std::vector<HeldStitch> without = heldStitches();
    stitch(lines(path.with));
    expectTheSameStitchesWithoutRowsOfLength0(heldStitches(), without);
    EXPECT_EQ(stitches().sections.totalSections(), 1);
  }
}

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
