#include "machinewindow/stitch_out_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/rounding.h"
#include "common/text_file.h"
#include "exchange/stitch_readers.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/flat_rows.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "print/stitch_out_file.h"
#include "shell/startup.h"
#include "stitchpath/whole_stitch_lines.h"
#include "sewing/sewing_fixture.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

struct Stitch {
  float x1, y1, x2, y2;
};

// Runs `cut` with the stitch file open in `folder` and returns the stitches written.
template <typename Cut>
std::vector<Stitch> stitchesOf(const TempFolder& folder, Cut cut) {
  const std::filesystem::path path = folder / "cut.stmp";
  EXPECT_TRUE(openPreviewStitchFile(path));
  cut();
  EXPECT_TRUE(closePreviewStitchFile());
  std::vector<std::string> lines;
  EXPECT_TRUE(readTextLines(path, lines));
  std::vector<Stitch> stitches;
  for (const std::string& line : lines) {
    Stitch s{};
    EXPECT_TRUE(parseStmpLine(line, s.x1, s.y1, s.x2, s.y2)) << line;
    stitches.push_back(s);
  }
  return stitches;
}

TEST(StitchOutJunction, GapsAndCorners) {
  struct Case {
    const char* name;
    double bx1, by1, bx2, by2;
    std::int32_t cornerLimit;
    bool stitchEndsAtJunction;  // a stitch ends on A's end (1, 0) or at the gap
    bool carriedAcross;  // a stitch runs from A into B
  };
  // A runs from (0, 0) to (1, 0); stitches of 0.3.
  const Case cases[] = {
      {"gap of exactly 0.005: closed and carried", 1.005, 0, 2, 0, 180, false, true},
      {"gap of 0.0051: open, no stitch across", 1.0051, 0, 2, 0, 180, true, false},
      {"turn of exactly the limit: carried", 1, 0, 1, 1, 90, false, true},
      {"turn beyond the limit: the corner keeps a stitch end", 1, 0, 1, 1, 89, true, false},
      {"limit 0: only straight continuations carry", 1, 0, 2, 0.02, 0, true, false},
  };
  stitchPrepSettings.smallestGapKept = 0.005f;
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Stitch> stitches = stitchesOf(folder, [&] {
      double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 0;
      double bx1 = c.bx1, by1 = c.by1, bx2 = c.bx2, by2 = c.by2;
      EXPECT_TRUE(stitchOutJunction(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, 0.3f,
                                    c.cornerLimit, 0.005));
      // The rest of B is the current line now.
      EXPECT_EQ(ax2, c.bx2);
      EXPECT_EQ(ay2, c.by2);
    });
    bool endsAtJunction = false;
    bool carried = false;
    for (const Stitch& s : stitches) {
      endsAtJunction |= std::abs(s.x2 - 1) < 1e-6 && s.y2 == 0;
      carried |= s.x1 < 1 && (s.x2 > 1.0001 || s.y2 > 0.0001);
    }
    EXPECT_EQ(endsAtJunction, c.stitchEndsAtJunction);
    EXPECT_EQ(carried, c.carriedAcross);
  }
}

class StitchOutPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFolder(home_.path());
    std::filesystem::create_directories(home_ / "tmp");
    stitchPrepSettings.smallestGapKept = 0.005f;
  }
  TempFolder home_;
};

TEST_F(StitchOutPreview, ThreeStitchFileByteExactAndDrawnInTurns) {
  loadRows({{0, -1, 0.375, -1, 0}});
  Picture picture(100, 100);
  picture.Scale(-0.5, -1.5, 1, 0);
  setMachineViewPicture(&picture);
  picture.startRecording();
  std::string error;
  ASSERT_TRUE(recomputeStitchPreview(8, 0, &error)) << error;
  setMachineViewPicture(nullptr);
  EXPECT_EQ(readWholeFileForTest(home_ / "tmp/STITCHOUT.stmp"),
            " 0 -1  0.125 -1 \r\n 0.125 -1  0.25 -1 \r\n 0.25 -1  0.375 -1 \r\n");
  EXPECT_EQ(SewParameters.TotalStitches, 3);
  EXPECT_EQ(previewStitchCounter.TotalStitches, 3);
  EXPECT_EQ(stitchSegments(2).x2, 0.25f);
  std::vector<RgbColor> colours;
  for (const DrawCall& call : picture.recordedCalls()) {
    if (call.op == "Line") colours.push_back(call.color);
  }
  EXPECT_EQ(colours, (std::vector<RgbColor>{rgb(0, 255, 255), kBlack, rgb(0, 255, 255)}));
}

TEST_F(StitchOutPreview, SingleLineAndStitchLengths) {
  struct Case {
    std::int32_t perInch;
    double length;
    std::int32_t stitches;
  };
  // A quarter inch: two stitches at 8 per inch and no stitch of length 0; lines of a whole
  // number of stitches (of the stitch length to a thousandth) end in a whole stitch, never in a
  // hair's breadth of one.
  const Case cases[] = {{8, 0.25, 2},  {12, 0.25, 4}, {7, 1.0, 7},  {10, 0.5, 5},
                        {10, 3.0, 30}, {10, 7.0, 70}, {8, 6.0, 48}, {8, 2.5, 20},
                        {5, 2.0, 10},  {5, 7.0, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perInch);
    loadRows({{0, 0, c.length, 0, 0}});
    ASSERT_TRUE(recomputeStitchPreview(c.perInch, 0));
    ASSERT_EQ(SewParameters.TotalStitches, c.stitches);
    for (std::int32_t k = 1; k <= c.stitches; ++k) {
      EXPECT_GT(stitchSegments(k).x2 - stitchSegments(k).x1, 0);
    }
    EXPECT_FLOAT_EQ(stitchSegments(c.stitches).x2, static_cast<float>(c.length));
  }
}

// The preview's stitches as its file holds them, read back.
std::vector<HeldStitch> previewStitches() {
  std::vector<HeldStitch> held;
  for (std::int32_t k = 1; k <= SewParameters.TotalStitches; ++k) {
    const StitchSegment& s = stitchSegments(k);
    held.push_back({s.x1, s.y1, s.x2, s.y2});
  }
  return held;
}

std::vector<FlatLine> polylineRows(const std::vector<GridPoint>& vertices) {
  std::vector<FlatLine> rows;
  for (std::size_t k = 1; k < vertices.size(); ++k) {
    rows.push_back({vertices[k - 1].x, vertices[k - 1].y, vertices[k].x, vertices[k].y, 0});
  }
  return rows;
}

// The preview cuts at the stitch length to a thousandth and holds its points to a thousandth:
// a rest past the last whole stitch that its file cannot tell from the line's end goes to the
// last stitch, as in the stitch path.
TEST_F(StitchOutPreview, LinesAndPolylinesOfWholeStitchesAndAHairOverOrUnder) {
  std::vector<WholeStitchCase> cases =
      wholeStitchCases([](double perInch) { return roundToDecimals(1 / perInch, 3); });
  // Once ended (0.083, 0)-(0.083, 0).
  cases.push_back({"1/12 in at 12/in", 12, {{0, 0}, {1.0 / 12, 0}}, 1});
  // 7.2 in and a hair: once 73 stitches, the last of length 0.
  cases.push_back({"slanted 7.2 in at 10/in", 10, {{0, 0}, {5.750184, 4.333132}}, 72});
  // 26 stitches of 0.083 in a side and a third of a thousandth: once a stitch of length 0 at
  // every corner.
  const double side = 26 * 0.083 + 0.000333;
  cases.push_back({"square of 26 stitches at 12/in",
                   12,
                   {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}},
                   4 * 26});
  for (WholeStitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    loadRows(polylineRows(c.vertices));
    ASSERT_TRUE(recomputeStitchPreview(static_cast<std::int32_t>(c.perInch), 140));
    for (GridPoint& vertex : c.vertices) vertex = {onTheGrid(vertex.x), onTheGrid(vertex.y)};
    expectWholeStitches(previewStitches(), c.vertices, c.stitches);
  }
}

// Level lines of 0.001 to 1 in and a third, or two thirds, of a thousandth at 12 and 18 per inch
// (stitches of 0.083 and 0.056 in), cut one after another into one file: a third is a rest the
// file cannot tell from the line's end (once a stitch of length 0 at every whole number of
// stitches), two thirds a stitch of a thousandth in the file.
TEST_F(StitchOutPreview, EveryLevelLineToAnInchEndsInAStitchOfALength) {
  for (const std::int32_t perInch : {12, 18}) {
    const double stitchThousandths = perInch == 12 ? 83 : 56;
    std::vector<double> wrongCount;
    const std::vector<Stitch> stitches = stitchesOf(home_, [&] {
      for (std::int32_t whole = 1; whole <= 1000; ++whole) {
        for (const double thousandths : {whole + 1 / 3.0, whole + 2 / 3.0}) {
          stitchSegments(1) = {0, 0, static_cast<float>(thousandths / 1000), 0};
          const std::int32_t before = stitchOutLineCount;
          cutStitchLines(1, static_cast<float>(stitchThousandths / 1000), 40);
          if (stitchOutLineCount - before != levelLineStitches(thousandths, stitchThousandths)) {
            wrongCount.push_back(thousandths);
          }
        }
      }
    });
    EXPECT_TRUE(wrongCount.empty()) << perInch << " per inch: " << wrongCount.size()
                                    << " lines of the wrong count, the first of "
                                    << (wrongCount.empty() ? 0 : wrongCount.front())
                                    << " thousandths";
    std::int32_t ofLength0 = 0;
    for (const Stitch& s : stitches) ofLength0 += s.x1 == s.x2 ? 1 : 0;
    EXPECT_EQ(ofLength0, 0) << perInch << " per inch";
  }
}

// The drawing of the stitch path's test: a LINE from a point to itself at a corner, a LINE
// shorter than a thousandth, a polyline vertex given twice and a lone point sew nothing.
TEST_F(StitchOutPreview, RowsOfLength0FromADrawingSewNothing) {
  const StitchFileRead read = readStitchFileBytes(
      "DXF", readWholeFileForTest(std::filesystem::path(FARNOLIA_FIXTURES_DIR) / "stitchpath" /
                                  "rows_of_length_0.dxf"));
  ASSERT_FALSE(read.refused()) << read.errorText;
  std::vector<FlatLine> rows;
  std::vector<FlatLine> rowsWithALength;
  for (const ImportedRow& r : read.rows) {
    rows.push_back({r.x1, r.y1, r.x2, r.y2, 0});
    const bool onePoint = onTheGrid(r.x1) == onTheGrid(r.x2) && onTheGrid(r.y1) == onTheGrid(r.y2);
    if (!onePoint) rowsWithALength.push_back(rows.back());
  }
  ASSERT_EQ(rows.size(), 13u);

  loadRows(rowsWithALength);
  ASSERT_TRUE(recomputeStitchPreview(8, 140));
  const std::vector<HeldStitch> without = previewStitches();
  loadRows(rows);
  ASSERT_TRUE(recomputeStitchPreview(8, 140));
  const std::vector<HeldStitch> with = previewStitches();

  ASSERT_EQ(with.size(), 84u);
  ASSERT_EQ(without.size(), 84u);
  expectTheSameStitchesWithoutRowsOfLength0(with, without);

  loadRows({{8, 3, 8, 3, 0}});
  ASSERT_TRUE(recomputeStitchPreview(8, 140));
  EXPECT_EQ(SewParameters.TotalStitches, 0);
}

// A row of the drawing under half a thousandth is a point, as the stitch path holds it: where
// its two ends round to two thousandths the preview shows no stitch of a thousandth for it, at
// a kept corner, a cut one, a path's start or its end; the rest is drawn as without it.
TEST_F(StitchOutPreview, ARowUnderHalfAThousandthShowsNothingWhereverItsEndsRound) {
  const auto rowsOf = [](const std::vector<std::array<double, 4>>& rows) {
    std::vector<FlatLine> drawn;
    for (const auto& r : rows) drawn.push_back({r[0], r[1], r[2], r[3], 0});
    return drawn;
  };
  for (const HairRowPath& path : hairRowPaths()) {
    SCOPED_TRACE(path.name);
    const auto keepAngle = static_cast<std::int32_t>(path.keepAngle);
    loadRows(rowsOf(path.without));
    ASSERT_TRUE(recomputeStitchPreview(8, keepAngle));
    const std::vector<HeldStitch> without = previewStitches();
    loadRows(rowsOf(path.with));
    ASSERT_TRUE(recomputeStitchPreview(8, keepAngle));
    expectTheSameStitchesWithoutRowsOfLength0(previewStitches(), without);
  }
}

TEST_F(StitchOutPreview, NoPatternLeavesTheFileUntouched) {
  clearFlatLines();
  sectionCount = 0;
  home_.write("tmp/STITCHOUT.stmp", "old");
  EXPECT_TRUE(recomputeStitchPreview(8, 0));
  EXPECT_EQ(readWholeFileForTest(home_ / "tmp/STITCHOUT.stmp"), "old");
}

TEST(StmpLine, ReadsBothNumberForms) {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  EXPECT_TRUE(parseStmpLine(" .125 -.5  1  0 ", x1, y1, x2, y2));
  EXPECT_EQ(x1, 0.125f);
  EXPECT_EQ(y1, -0.5f);
  EXPECT_TRUE(parseStmpLine("0.125,-0.5,1,2", x1, y1, x2, y2));
  EXPECT_EQ(y2, 2);
  EXPECT_FALSE(parseStmpLine(" 1  2  3 ", x1, y1, x2, y2));
  EXPECT_FALSE(parseStmpLine(" 1  2  3  4  5 ", x1, y1, x2, y2));
  EXPECT_FALSE(parseStmpLine(" 1  2  x  4 ", x1, y1, x2, y2));
  EXPECT_EQ(stmpLine(0.0625, -0.0005, 2.675, 0), " 0.062  0  2.675  0 ");
}

class SewPointList : public ::testing::Test {
 protected:
  void TearDown() override { forgetCalibration(); }
};

TEST_F(SewPointList, StitchingOrderCentredOnTheSewingArea) {
  struct Case {
    const char* name;
    float areaWidth, areaHeight;
    double moveX, moveY;
  };
  // Pattern extents 0..10 x 0..2: centre (5, 1).
  const Case cases[] = {
      {"negative width counts by its size", -20, 10, 5, 4},
      {"uncalibrated 0 x 0: centre on the origin", 0, 0, -5, -1},
      {"smaller area: centred, not shrunk", 4, 1, -3, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadRows({{0, 0, 2, 0, 7}, {2, 0, 2, 2, 7}, {4, 0, 6, 0, 7}, {8, 0, 10, 2, 7}});
    patternSections(2).Reverse = true;
    sewingAreaWidth = c.areaWidth;
    sewingAreaHeight = c.areaHeight;
    buildSewPointList();
    ASSERT_EQ(SewParameters.TotalStitches, 4);
    ASSERT_EQ(sewPointList.size(), 5u);
    const double expected[4][4] = {{0, 0, 2, 0}, {2, 0, 2, 2}, {6, 0, 4, 0}, {8, 0, 10, 2}};
    for (int r = 0; r < 4; ++r) {
      SCOPED_TRACE(r + 1);
      const SewPoint& p = sewPointList[static_cast<std::size_t>(r + 1)];
      EXPECT_DOUBLE_EQ(p.x1, expected[r][0] + c.moveX);
      EXPECT_DOUBLE_EQ(p.y1, expected[r][1] + c.moveY);
      EXPECT_DOUBLE_EQ(p.x2, expected[r][2] + c.moveX);
      EXPECT_DOUBLE_EQ(p.y2, expected[r][3] + c.moveY);
      EXPECT_EQ(p.colour, 0);
    }
  }
}

// The preview's stitch file takes its place only when whole: a write cut short leaves the file
// that was there, nothing beside it, and says which file and why.
TEST(StitchOutPreviewFile, AWriteCutShortKeepsTheFileBeforeAndSaysWhy) {
  TempFolder folder;
  const std::filesystem::path path = folder / "STITCHOUT.stmp";
  const auto writeFile = [&](double y, std::string* error) {
    if (!openPreviewStitchFile(path, error)) return false;
    for (int i = 0; i < 20; ++i) writePreviewStitchLine(i, y, i + 1, y);
    return closePreviewStitchFile(error);
  };
  ASSERT_TRUE(writeFile(1, nullptr));
  const std::string before = readWholeFileForTest(path);
  std::string error;
  {
    const FileSizeLimit full(64);
    EXPECT_FALSE(writeFile(2, &error));
  }
  EXPECT_NE(error.find(path.string() + ": File too large"), std::string::npos) << error;
  EXPECT_EQ(readWholeFileForTest(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  ASSERT_TRUE(writeFile(2, &error)) << error;
  EXPECT_NE(readWholeFileForTest(path), before);
}

}  // namespace
}  // namespace farnolia
