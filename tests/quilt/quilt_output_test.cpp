/*
 * Checks which blocks of a quilt go out, in what order and with what extents. buildQuiltSegments
 * turns the blocks into rows of the flat line table and sets outputAllBlocks and the output area;
 * startQuiltOutput opens the print wizard, or reports that there is nothing to print. The held
 * pattern is mostly a single line, so the position of a row tells which block and which renderer
 * it came from.
 */
#include "quilt/quilt_output.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "documents/work_folders.h"
#include "machinewindow/output_extents.h"
#include "platform/modal.h"
#include "quilt/triangle_blocks.h"
#include "quiltedit/block_reset.h"
#include "render_support.h"
#include "shell/preferences.h"
#include "support/scripted_dialogs.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

using namespace render_test;
using Cell = std::pair<int, int>;  // column, row

constexpr float kSide = 8;

// A 4 x 3 quilt of 8 in blocks, every block reset; the held pattern is a level line one inch
// long centred on its origin, so each block that goes out adds one row across its centre.
class QuiltOutputTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  // Some tests call this again for each case, because the framework runs it once per test and the
  // marks of one case would spill into the next.
  void SetUp() override {
    setQuilt(4, 3, kSide, kSide);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 3; ++r) clearBlock(c, r);
    }
    wrapFLAG = 0;
    holdPattern({{-0.5f, 0}, {0.5f, 0}});
  }

  static void placeAt(const std::vector<Cell>& cells) {
    for (const auto& [c, r] : cells) heldBlock(c, r);
  }

  // The block each row of flatLines came from, in table order.
  static std::vector<Cell> cellsOfRows() {
    std::vector<Cell> cells;
    for (const FlatLine& row : flatRows()) {
      // This works only while a pattern stays inside its block: the row for block (3, 2) has its
      // middle at (28, 20), and 28 / 8 and 20 / 8 round down to 3 and 2.
      const double midX = (row.x1 + row.x2) / 2;
      cells.emplace_back(static_cast<int>(std::floor(midX / kSide)),
                         static_cast<int>(std::floor(row.y1 / kSide)));
    }
    return cells;
  }
};

struct ScopeCase {
  const char* name;
  std::vector<Cell> patterned;
  std::vector<Cell> selected;
  std::vector<Cell> out;  // in output order
  std::int32_t all;       // outputAllBlocks afterwards
  double centreX, centreY, areaWidth, areaHeight;
};

TEST_F(QuiltOutputTest, OutputsAllOrSelectedPatternedBlocksWithTheirExtents) {
  // The extents cover the whole blocks that go out, measured from the area's own corner. Blocks
  // (1, 0) and (3, 2) span 8 to 32 by 0 to 24, which gives 24 by 24 with the centre at (12, 12),
  // not at (20, 12).
  const ScopeCase cases[] = {
      {"none selected: all go out", {{1, 0}, {3, 2}}, {}, {{1, 0}, {3, 2}}, 1, 12, 12, 24, 24},
      {"only the selected one", {{1, 0}, {3, 2}}, {{3, 2}}, {{3, 2}}, 0, 4, 4, 8, 8},
      {"a selected empty block does not count",
       {{1, 0}, {3, 2}}, {{0, 0}, {2, 1}}, {{1, 0}, {3, 2}}, 1, 12, 12, 24, 24},
      {"row by row, left to right", {{0, 1}, {1, 0}}, {}, {{1, 0}, {0, 1}}, 1, 8, 8, 16, 16},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    placeAt(c.patterned);
    for (const auto& [col, row] : c.selected) blockGrid(col, row).Selected = 1;

    buildQuiltSegments();

    EXPECT_EQ(cellsOfRows(), c.out);
    EXPECT_EQ(outputAllBlocks, c.all);
    EXPECT_DOUBLE_EQ(outputCentreX, c.centreX);
    EXPECT_DOUBLE_EQ(outputCentreY, c.centreY);
    EXPECT_DOUBLE_EQ(outputAreaWidth, c.areaWidth);
    EXPECT_DOUBLE_EQ(outputAreaHeight, c.areaHeight);
  }
}

TEST_F(QuiltOutputTest, QuiltWithoutPatternsOutputsNothingAndKeepsTheExtents) {
  flatLineCount = 7;  // rows of an earlier table
  outputAllBlocks = 1;
  // Four different values, so that a swap or a partial overwrite of the old extents shows.
  outputCentreX = 1, outputCentreY = 2, outputAreaWidth = 3, outputAreaHeight = 4;
  blockGrid(1, 1).Selected = 1;

  buildQuiltSegments();

  EXPECT_EQ(flatLineCount, 0);
  EXPECT_EQ(outputAllBlocks, 0);
  EXPECT_EQ(outputCentreX, 1);
  EXPECT_EQ(outputCentreY, 2);
  EXPECT_EQ(outputAreaWidth, 3);
  EXPECT_EQ(outputAreaHeight, 4);
}

// Block (1, 1) spans 8..16 both ways: the ordinary renderer lays the line level across the
// centre, the triangle renderer along the triangle's long side.
TEST_F(QuiltOutputTest, NestModeChoosesTheRenderer) {
  struct Case {
    std::uint8_t nestMode;
    std::uint8_t triangleMode;
    FlatLine row;
  };
  // Nested stretches the one inch line to the full 8 of the block, while mode 4 gives the same row
  // as the evenly spaced mode.
  const Case cases[] = {
      {nmEvenlySpaced, 0, {11.5, 12, 12.5, 12}},
      {nmToBlockEdges, 0, {11.5, 12, 12.5, 12}},
      {nmNested, 0, {8, 12, 16, 12}},
      {4, 0, {11.5, 12, 12.5, 12}},
      {nmDiagonal1, kTriangleTop, {8, 16, 16, 8}},
      {nmDiagonal2, kTriangleRight, {8, 8, 16, 16}},
      {nmCrissCross, kTriangleBottom, {8, 16, 16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.nestMode));
    SetUp();
    Block& block = heldBlock(1, 1);
    block.NestMode = c.nestMode;
    block.TriangleMode = c.triangleMode;

    buildQuiltSegments();

    ASSERT_EQ(flatLineCount, 1);
    // Rows of the flat line table count from 1.
    const FlatLine& row = flatLines(1);
    EXPECT_NEAR(row.x1, c.row.x1, 1e-4);
    EXPECT_NEAR(row.y1, c.row.y1, 1e-4);
    EXPECT_NEAR(row.x2, c.row.x2, 1e-4);
    EXPECT_NEAR(row.y2, c.row.y2, 1e-4);
  }
}

TEST_F(QuiltOutputTest, OutputBeyondTheTableIsCutAndReportedOnce) {
  // Two blocks of 250,000 lines each: a zigzag inside each block.
  std::vector<Point> zigzag;
  const int lines = 250000;
  for (int i = 0; i <= lines; ++i) {
    // The alternating height keeps neighbouring lines from lying in one direction, so each stays a
    // line of its own; two blocks make 500,000, more than the table takes.
    zigzag.push_back({-0.5f + static_cast<float>(i) / lines, (i % 2) * 0.25f});
  }
  holdPattern(zigzag);
  placeAt({{0, 0}, {1, 0}});
  dialogs().expectMessage("Too Many Lines", msgbox::kOk);

  buildQuiltSegments();

  EXPECT_EQ(flatLineCount, kMaxFlatLineCount);
  EXPECT_EQ(dialogs().messageTitles(), std::vector<std::string>{"Too Many Lines"});
}

TEST_F(QuiltOutputTest, PrintOpensTheWizardOnlyForAPatternedQuilt) {
  initWorkFolders();
  int opened = 0;
  // The handler closes the wizard at once, since a modal window would otherwise hold up
  // startQuiltOutput until someone dismissed it.
  onModalShown("frmPrint", [&](QWidget& window) {
    ++opened;
    window.close();
  });
  dialogs().expectMessage("Nothing to Print", msgbox::kOk);
  startQuiltOutput();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(dialogs().pendingExpectations(), 0u);

  placeAt({{2, 2}});
  // An empty selected block does not narrow the output, so the one patterned block still goes out
  // as part of all.
  blockGrid(0, 0).Selected = 1;
  startQuiltOutput();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(outputAllBlocks, 1);
}

}  // namespace
}  // namespace farnolia
