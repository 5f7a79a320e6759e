#include "quilt/triangle_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "print/stitch_files.h"
#include "quilt/block_lines.h"
#include "quilt/quilt_window.h"
#include "render_support.h"
#include "shell/preferences.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

using namespace render_test;

struct P {
  double x;
  double y;
};

// Two blocks 8 wide and 4 high; the block under test is (1, 0): L 8, T 0, R 16, B 4.
class TriangleBlocksTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    setQuilt(2, 1, 8, 4);
    wrapFLAG = 0;
  }

  static Block& triangleBlock(std::uint8_t nestMode, std::uint8_t triangles, int row = 0) {
    Block& b = heldBlock(1, row);
    b.NestMode = nestMode;
    b.TriangleMode = triangles;
    return b;
  }

  // The path drawn, as the points it passes through (a row's start where it does not go on
  // from the row before).
  static std::vector<std::vector<P>> render(int row = 0) {
    clearFlatLines();
    plotTriangleBlock(1, row, rmFlatLines);
    std::vector<std::vector<P>> runs;
    for (const FlatLine& r : flatRows()) {
      if (runs.empty() || std::abs(runs.back().back().x - r.x1) > 1e-4 ||
          std::abs(runs.back().back().y - r.y1) > 1e-4) {
        runs.push_back({{r.x1, r.y1}});
      }
      runs.back().push_back({r.x2, r.y2});
    }
    return runs;
  }
};

void expectPath(const std::vector<P>& actual, const std::vector<P>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << what << " point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << what << " point " << i;
  }
}

// A level pattern with a bump of a quarter unit above the middle of its chord.
const std::vector<Point> kBump = {{-0.5f, 0}, {0, 0.25f}, {0.5f, 0}};

TEST_F(TriangleBlocksTest, DiagonalOneLaysTheChordAlongTheDiagonal) {
  holdPattern(kBump);
  Block& b = triangleBlock(nmDiagonal1, kTriangleTop);
  // None of the ordinary block's shaping applies.
  b.setRotate(45);
  b.ScaleH = 3;
  b.FlipH = -1;
  b.ScootH = 2;
  b.Qty = 3;

  const auto runs = render();
  ASSERT_EQ(runs.size(), 1u);
  // From (L, B) to (R, T); the bump, 0.25 x across (= 0.25 x diagonal / 2) off the diagonal's
  // middle (12, 2), towards the corner (L, T).
  expectPath(runs[0], {{8, 4}, {11.5, 1}, {16, 0}}, "upper-left half");
  EXPECT_FALSE(afterSeparator);
}

TEST_F(TriangleBlocksTest, HalvesAndTheirPenUps) {
  holdPattern(kBump);
  triangleBlock(nmDiagonal1, kTriangleTop | kTriangleBottom);
  auto runs = render();
  ASSERT_EQ(runs.size(), 1u);  // the second half starts where the first ends
  expectPath(runs[0], {{8, 4}, {11.5, 1}, {16, 0}, {12.5, 3}, {8, 4}}, "both halves");
  EXPECT_FALSE(afterSeparator);  // no pen-up after the last triangle

  triangleBlock(nmDiagonal1, kTriangleTop | kTriangleRight);  // 2 is no Diagonal 1 bit
  runs = render();
  ASSERT_EQ(runs.size(), 1u);
  expectPath(runs[0], {{8, 4}, {11.5, 1}, {16, 0}}, "upper-left with a foreign bit");
  EXPECT_TRUE(afterSeparator);  // the foreign bit still counts as a triangle to come

  triangleBlock(nmDiagonal2, kTriangleRight | kTriangleLeft);
  runs = render();
  ASSERT_EQ(runs.size(), 1u);
  expectPath(runs[0], {{8, 0}, {12.5, 1}, {16, 4}, {11.5, 3}, {8, 0}}, "diagonal 2");

  triangleBlock(nmDiagonal1, 0);
  EXPECT_TRUE(render().empty());
  EXPECT_FALSE(afterSeparator);
}

TEST_F(TriangleBlocksTest, CrissCrossDrawsLeftBottomRightTop) {
  // A block inside the quilt (L 8, T 4, R 16, B 8), so no quarter runs along the quilt's edge.
  setQuilt(2, 3, 8, 4);
  holdPattern({{-0.5f, 0}, {0.5f, 0}});
  triangleBlock(nmCrissCross, 15, 1);
  const auto runs = render(1);
  // Each quarter is one row along its edge; after a pen-up a row that starts at the x of the
  // row before is moved by 0.001, which shows the pen-ups after the left and right quarters.
  ASSERT_EQ(runs.size(), 3u);
  expectPath(runs[0], {{8, 4}, {8, 8}}, "left");
  expectPath(runs[1], {{8.001, 8}, {16, 8}, {16, 4}}, "bottom, then right");
  expectPath(runs[2], {{16.001, 4}, {8, 4}}, "top");
  EXPECT_FALSE(afterSeparator);
}

TEST_F(TriangleBlocksTest, CrissCrossScalesAcrossByTheBlocksHeight) {
  holdPattern(kBump);
  triangleBlock(nmCrissCross, kTriangleBottom);
  const auto runs = render();
  ASSERT_EQ(runs.size(), 1u);
  expectPath(runs[0], {{8, 4}, {12, 3}, {16, 4}}, "bottom quarter");
}

TEST_F(TriangleBlocksTest, ChordsThatSlopeOrRunLeftStillSpanTheDiagonal) {
  const std::vector<Point> patterns[] = {
      {{-0.4f, -0.3f}, {0.4f, 0.3f}},
      {{0.4f, 0.3f}, {-0.4f, -0.3f}},
      {{0.5f, 0}, {-0.5f, 0}},
      {{0, 0.5f}, {0, -0.5f}},
  };
  triangleBlock(nmDiagonal1, kTriangleTop);
  for (const auto& pattern : patterns) {
    holdPattern(pattern);
    const auto runs = render();
    ASSERT_EQ(runs.size(), 1u);
    expectPath(runs[0], {{8, 4}, {16, 0}}, "chord");
  }
}

TEST_F(TriangleBlocksTest, AClosedPatternKeepsTheBlockSize) {
  holdPattern({{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}});
  triangleBlock(nmCrissCross, kTriangleBottom);
  auto runs = render();
  ASSERT_EQ(runs.size(), 1u);
  expectPath(runs[0], {{8, 4}, {12, 4}, {12, 2}, {8, 4}}, "criss cross, chord 0");

  // Diagonal: scaled by the diagonal's length along, and by the block's height over its width
  // of that across.
  triangleBlock(nmDiagonal1, kTriangleTop);
  runs = render();
  ASSERT_EQ(runs.size(), 1u);
  // (0.5, 0) lies half a diagonal from the start corner (8, 4), on the block's centre.
  expectPath(runs[0], {{8, 4}, {12, 2}, {11, 0}, {8, 4}}, "diagonal, chord 0");
}

TEST_F(TriangleBlocksTest, PenUpsInsideThePatternRestartUnclamped) {
  setQuilt(2, 1, 8, 4, 1, 1);  // borders: block (1, 0) is L 9, T 1, R 17, B 5
  holdPattern({{-0.5f, 0}, {-0.25f, 0}, kSep, {0.25f, -0.1f}, {0.5f, 0}});
  triangleBlock(nmCrissCross, kTriangleTop);  // along the top edge from (R, T) to (L, T)
  const auto runs = render();
  ASSERT_EQ(runs.size(), 2u);
  expectPath(runs[0], {{17, 1}, {15, 1}}, "before the pen-up");
  expectPath(runs[1], {{11, 0.6}, {9, 1}}, "after it, in the top border");
}

TEST_F(TriangleBlocksTest, NothingForOtherCodesZeroWidthOrNoPoints) {
  holdPattern(kBump);
  triangleBlock(4, 15);
  EXPECT_TRUE(render().empty());

  Block& b = triangleBlock(nmDiagonal1, kTriangleTop);
  b.Right = b.Left;
  EXPECT_TRUE(render().empty());

  triangleBlock(nmDiagonal1, kTriangleTop);
  holdPattern({});
  EXPECT_TRUE(render().empty());
}

TEST_F(TriangleBlocksTest, OnlyDrawingTheZoomBlockOnScreenClearsTheZoomPicture) {
  holdPattern(kBump);
  Picture& zoom = quiltWindow.picZoom.picture();
  zoom.startRecording();
  quiltWindow.picZoom.Visible = true;
  heldBlock(0, 0).NestMode = nmDiagonal2;
  triangleBlock(nmDiagonal2, kTriangleRight);
  plotTriangleBlock(1, 0, rmStage);
  EXPECT_EQ(zoom.countCalls("Cls"), 0);
  plotTriangleBlock(0, 0, rmStage);
  EXPECT_EQ(zoom.countCalls("Cls"), 1);
  // Printing or exporting the block leaves the picture on the screen alone.
  for (std::int32_t mode : {rmPrint, rmFlatLines}) plotTriangleBlock(0, 0, mode);
  EXPECT_EQ(zoom.countCalls("Cls"), 1);
  quiltWindow.picZoom.Visible = false;
  plotTriangleBlock(0, 0, rmStage);
  EXPECT_EQ(zoom.countCalls("Cls"), 1);
}

}  // namespace
}  // namespace farnolia
