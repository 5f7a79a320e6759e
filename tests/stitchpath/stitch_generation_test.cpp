/*
 * Checks how drawn lines become stitches: how many there are, where they start and end, how they
 * group into sections, which clip flags are raised and what happens at the limits. Most tests load
 * lines into "a", let stitcheTate fill "stitches", then read that array back. A table of cases
 * feeds one parameterised test; the tests after it cover empty input, the stitch limit, density
 * and extents. They all work on the shared thePlotObject, so area, density and keep angle must be
 * set before stitching.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_geometry.h"
#include "stitchpath/stitch_path_fixture.h"

namespace farnolia {
namespace {

struct Point {
  double x, y;
};

// y grows downwards, so bottom is the larger value.
struct Area {
  double left, top, right, bottom;
};

// One section's first point (of its first stitch) and last point (of its last stitch).
struct SectionEnds {
  Point first, last;
};

struct GenerationCase {
  const char* name;
  std::vector<Line> lines;
  // In degrees. The right-angled corner in the table below stays a stitch end at 140 and is cut at
  // 60.
  double keepAngle;
  Area area;
  std::int32_t count;
  std::vector<SectionEnds> sections;
  std::vector<std::pair<std::int32_t, Line>> stitchesAt;  // spot checks
  int clipFlags;
};

const Area kLargeArea{-1000, -1000, 1000, 1000};

// Expected eighth-inch stitches along the x axis, numbered from 1. Only the last one carries the
// line's colour, the others have 0.
std::vector<std::pair<std::int32_t, Line>> alongX(std::int32_t count, std::int32_t lastColour) {
  std::vector<std::pair<std::int32_t, Line>> result;
  for (std::int32_t i = 1; i <= count; ++i) {
    result.push_back({i, {(i - 1) * 0.125, 0, i * 0.125, 0, i == count ? lastColour : 0}});
  }
  return result;
}

// In CornerCutAt60 stitch 7 ends at (0.875, 0) and stitch 8 heads straight for (1, 1): 0.125 along
// that slant ends at (0.891, 0.124). The 1.0078 inches from (0.875, 0) take eight whole stitches
// and a short one, so the total is still 7 + 9 = 16. In TinyGapMakesTwoSections a gap of one
// thousandth is enough to break the path.
const GenerationCase kGenerationCases[] = {
    {"OneInchLine", {{0, 0, 1, 0, 255}}, 140, kLargeArea, 8, {{{0, 0}, {1, 0}}}, alongX(8, 255),
     0},
    {"CornerKeptAt140",
     {{0, 0, 1, 0}, {1, 0, 1, 1, 77}},
     140,
     kLargeArea,
     16,
     {{{0, 0}, {1, 1}}},
     {{7, {0.75, 0, 0.875, 0}},
      {8, {0.875, 0, 1, 0}},
      {9, {1, 0, 1, 0.125}},
      {15, {1, 0.75, 1, 0.875}},
      {16, {1, 0.875, 1, 1, 77}}},
     0},
    {"CornerCutAt60",
     {{0, 0, 1, 0}, {1, 0, 1, 1}},
     60,
     kLargeArea,
     16,
     {{{0, 0}, {1, 1}}},
     {{7, {0.75, 0, 0.875, 0}}, {8, {0.875, 0, 0.891, 0.124}}},
     0},
    {"TinyGapMakesTwoSections",
     {{0, 0, 1, 0}, {1.001, 0, 1.001, 1}},
     140,
     kLargeArea,
     16,
     {{{0, 0}, {1, 0}}, {{1.001, 0}, {1.001, 1}}},
     {{8, {0.875, 0, 1, 0}}, {9, {1.001, 0, 1.001, 0.125}}},
     0},
    // The stitches that start and end on the edge, (1, 10)-(1, 10.125) and (2, 10.125)-(2, 10),
    // leave nothing inside but a point: no stitch.
    {"LeavingAndReenteringTheArea",
     {{1, 9, 1, 11}, {1, 11, 2, 11}, {2, 11, 2, 9}},
     140,
     {0, 0, 10, 10},
     16,
     {{{1, 9}, {1, 10}}, {{2, 10}, {2, 9}}},
     {{8, {1, 9.875, 1, 10}}, {9, {2, 10, 2, 9.875}}},
     kClipBottom},
};

// gtest finds this by its name and prints the case name in failures instead of the raw bytes of
// the struct.
void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.name; }

class GenerationTest : public StitchPathTest,
                       public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(GenerationTest, LaysStitchesSectionsAndClipFlags) {
  const GenerationCase& c = GetParam();
  // Replaces the fixture's angle and area, which has to happen before stitch() generates the path.
  thePlotObject.PreserveAngle = c.keepAngle;
  thePlotObject.loadArea(c.area.left, c.area.top, c.area.right, c.area.bottom);
  stitch(c.lines);

  ASSERT_EQ(stitches().count, c.count);
  const sectionInfo& sections = stitches().sections;
  ASSERT_EQ(sections.totalSections(), static_cast<std::int32_t>(c.sections.size()));
  for (std::int32_t s = 1; s <= sections.totalSections(); ++s) {
    // Sections count from 1, the expected vector from 0.
    const SectionEnds& expected = c.sections[static_cast<std::size_t>(s) - 1];
    const Line first = stitchAt(sections.first(s));
    const Line last = stitchAt(sections.Last(s));
    EXPECT_EQ(first.x1, expected.first.x) << "section " << s;
    EXPECT_EQ(first.y1, expected.first.y) << "section " << s;
    EXPECT_EQ(last.x2, expected.last.x) << "section " << s;
    EXPECT_EQ(last.y2, expected.last.y) << "section " << s;
    EXPECT_EQ(sections.getSeqNum(s), s);
    EXPECT_FALSE(sections.Reverse(s));
  }
  for (const auto& [index, line] : c.stitchesAt) EXPECT_EQ(stitchAt(index), line) << index;
  EXPECT_EQ(thePlotObject.clipOK(), c.clipFlags);
  // The first read clears the flags, so a second one gives 0.
  EXPECT_EQ(thePlotObject.clipOK(), 0);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, GenerationTest, ::testing::ValuesIn(kGenerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StitchPathTest, StitchingAnEmptySourceLeavesNoStitchesAndNoSections) {
  stitch({{0, 0, 1, 0}, {2, 0, 3, 0}});
  ASSERT_EQ(stitches().sections.totalSections(), 2);

  // The run before left two sections, so the zeros below show that stitching an empty source
  // clears old results.
  load({});
  ASSERT_TRUE(thePlotObject.stitcheTate("a").ok());
  EXPECT_EQ(stitches().count, 0);
  std::array<std::string, 4> report;
  thePlotObject.stitchReport(report);
  EXPECT_EQ(report[1], "0");
  EXPECT_EQ(report[2], "0");
  EXPECT_EQ(report[3], "0");
}

// The call reports ok but leaves the 8 stitches of the earlier run in place.
TEST_F(StitchPathTest, NamesThatSelectNoSourceGenerateNothing) {
  stitch({{0, 0, 1, 0}});
  for (const char* name : {"stitches", "c", ""}) {
    EXPECT_TRUE(thePlotObject.stitcheTate(name).ok());
    EXPECT_EQ(stitches().count, 8) << name;
  }
}

TEST_F(StitchPathTest, StopsPastHalfAMillionStitchesAndKeepsNoPartialPath) {
  // Exactly 500,000 stitches fit; a longer line does not.
  thePlotObject.loadArea(-100000, -100000, 100000, 100000);
  // 62500 inches at 8 per inch make 500000 stitches. The area is widened first because the
  // fixture's ends at 1000 and would clip the line.
  stitch({{0, 0, 62500, 0}});
  ASSERT_EQ(stitches().count, 500000);

  // A quarter of an inch more needs 500002 stitches. The failed run must also drop the full path
  // left by the run before.
  load({{0, 0, 62500.25, 0}});
  const StitchResult result = thePlotObject.stitcheTate("a");
  EXPECT_EQ(result.outcome, StitchOutcome::tooManyStitches);
  EXPECT_FALSE(result.message.empty());
  EXPECT_EQ(stitches().count, 0);
  EXPECT_EQ(stitches().sections.totalSections(), 0);
}

// A line of a whole number of stitches ends in a whole stitch, not in a stitch of a hair's length
// (one of length 0 once held in thousandths) left by the rounding of the steps.
TEST_F(StitchPathTest, ALineOfAWholeNumberOfStitchesEndsInAWholeStitch) {
  struct Row {
    Line line;
    double perInch;
    std::int32_t count;
  };
  const Row rows[] = {
      {{0, 0, 6, 0}, 12, 72},   {{0, 0, 0.5, 0}, 12, 6},  {{0, 0, 1.5, 0}, 12, 18},
      {{0, 0, 2, 0}, 12, 24},   {{0, 0, 2.5, 0}, 12, 30}, {{0, 0, 5, 0}, 12, 60},
      {{0, 0, 7, 0}, 12, 84},   {{0, 0, 0, 7}, 12, 84},   {{0, 0, 3, 4}, 12, 60},
      {{1, 1, 4, 5}, 12, 60},   {{0, 0, 1, 0}, 8, 8},     {{0, 0, 3, 4}, 10, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.line.x2 - row.line.x1 << " x " << row.line.y2 - row.line.y1
                                      << " at " << row.perInch << " per inch");
    thePlotObject.setStitchesPerInch(row.perInch);
    stitch({row.line});
    EXPECT_EQ(stitches().count, row.count);
    // With a wrong count, entry row.count need not be the last stitch, so the checks below would
    // mislead.
    if (stitches().count != row.count) continue;
    // Stitches hold whole thousandths of an inch: each end is off by up to half of one.
    const Line last = stitchAt(row.count);
    // Half a thousandth on both axes at both ends can change the length by about 0.0014.
    EXPECT_NEAR(getLineLength(last.x1, last.y1, last.x2, last.y2), 1 / row.perInch, 0.0015);
    EXPECT_NEAR(last.x2, row.line.x2, 0.0005);
    EXPECT_NEAR(last.y2, row.line.y2, 0.0005);
  }
}

// The bound itself is accepted: 5.9 reads as 8, while 6 stays 6.
TEST_F(StitchPathTest, StitchDensityBelowSixReadsAsEight) {
  const std::pair<double, double> cases[] = {{5, 8}, {5.9, 8}, {6, 6}, {12, 12}, {0, 8}};
  for (const auto& [set, read] : cases) {
    thePlotObject.setStitchesPerInch(set);
    EXPECT_EQ(thePlotObject.stitchesPerInch(), read) << set;
  }
}

// A plain TEST, because the fixture would set 8 stitches per inch.
TEST(StitchDensityTest, NeverSetStitchesAtOneTenthOfAnInch) {
  thePlotObject.Init();
  thePlotObject.loadArea(-10, -10, 10, 10);
  flatLines(1) = {0, 0, 1, 0, 0, 0};
  ASSERT_TRUE(thePlotObject.loadArray(flatLines, 1, -100000).ok());
  ASSERT_TRUE(thePlotObject.stitcheTate("a").ok());
  EXPECT_EQ(thePlotObject.stitchLength(), 0.1);
  const singleSegment& first = thePlotObject.findArray("stitches")->entry(1);
  EXPECT_EQ(first.x2(), 0.1);
}

TEST_F(StitchPathTest, ExtentsOfLoadedLinesAndUntouchedForBorder2) {
  load({{1, 2, 3, 0.5}, {3, 0.5, -1, 4}});
  std::array<double, 12> out{};
  auto extents = [&](const char* name) {
    thePlotObject.GetExtents(name, out[0], out[1], out[2], out[3], out[4], out[5], out[6],
                             out[7], out[8], out[9], out[10], out[11]);
  };
  extents("A");
  // In order: first point, last point, smallest x and y, largest x and y, centre, width and
  // height. The centre is ((-1 + 3) / 2, (0.5 + 4) / 2) = (1, 2.25).
  EXPECT_EQ(out, (std::array<double, 12>{1, 2, -1, 4, -1, 0.5, 3, 4, 1, 2.25, 4, 3.5}));

  std::array<double, 12> untouched{};
  // No extent here would come out as -7, so a value written for "border2" would show.
  untouched.fill(-7);
  out = untouched;
  extents("border2");
  EXPECT_EQ(out, untouched);
}

}  // namespace
}  // namespace farnolia
