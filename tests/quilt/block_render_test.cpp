#include "quilt/block_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "quilt/block_lines.h"
#include "quilt/quilt_window.h"
#include "quilt/row_ripple.h"
#include "render_support.h"
#include "support/quilt_fixture.h"
#include "shell/preferences.h"

namespace farnolia {
namespace {

using namespace render_test;

// A row of three 9 x 9 in blocks; the block under test is (0, 0), centred at (4.5, 4.5).
class BlockRenderTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    setQuilt(3, 1, 9, 9);
    wrapFLAG = 0;
    clearFlatLines();
  }

  static std::vector<FlatLine> render(int col = 0, int row = 0) {
    clearFlatLines();
    plotBlockPattern(col, row, rmFlatLines);
    return flatRows();
  }
};

struct Span {
  double from;
  double to;
};

struct LayoutCase {
  const char* name;
  std::uint8_t nestMode;
  std::int16_t qty;
  float stretch;  // ScaleH: a stretch of 3 makes the 2-wide copy 6 wide
  float scoot;
  float width;    // the block's width, from its left edge at 0
  std::vector<Span> copies;
};

// One level line from x = -1 to x = 1 (2 wide, centred), one row per copy.
TEST_F(BlockRenderTest, CopyLayoutByFillMethod) {
  const LayoutCase cases[] = {
      {"evenly spaced in slots", nmEvenlySpaced, 3, 1, 0, 9, {{0.5, 2.5}, {3.5, 5.5}, {6.5, 8.5}}},
      {"evenly spaced falls back to the edges", nmEvenlySpaced, 2, 3, 0, 8, {{0, 6}, {2, 8}}},
      {"evenly spaced single copy", nmEvenlySpaced, 1, 1, 1, 9, {{4.5, 6.5}}},
      {"to block edges", nmToBlockEdges, 3, 1, 0, 9, {{0, 2}, {3.5, 5.5}, {7, 9}}},
      {"to block edges single copy", nmToBlockEdges, 1, 1, 1, 9, {{4.5, 6.5}}},
      {"nested single copy fills the block", nmNested, 1, 1, 1, 9, {{0, 9}}},
      {"nested chain", nmNested, 3, 1, 0, 9, {{0, 3}, {3, 6}, {6, 9}}},
      {"code 3 as evenly spaced", 3, 3, 1, 0, 9, {{0.5, 2.5}, {3.5, 5.5}, {6.5, 8.5}}},
      {"code 4 as evenly spaced", 4, 3, 1, 0, 9, {{0.5, 2.5}, {3.5, 5.5}, {6.5, 8.5}}},
  };
  holdPattern({{-1, 0}, {1, 0}});
  for (const LayoutCase& c : cases) {
    Block& b = heldBlock(0, 0);
    b.Width = c.width;
    b.xOffset = c.width / 2;
    b.NestMode = c.nestMode;
    b.Qty = c.qty;
    b.ScaleH = c.stretch;
    b.ScootH = c.scoot;
    const std::vector<FlatLine> rows = render();
    ASSERT_EQ(rows.size(), c.copies.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NEAR(rows[i].x1, c.copies[i].from, 1e-5) << c.name << " copy " << i;
      EXPECT_NEAR(rows[i].x2, c.copies[i].to, 1e-5) << c.name << " copy " << i;
      EXPECT_FLOAT_EQ(rows[i].y1, 4.5f) << c.name;
    }
    EXPECT_EQ(b.NestMode, c.nestMode) << c.name;
  }
}

TEST_F(BlockRenderTest, NestedCopiesJoinEndToEndAcrossTheBlock) {
  // The chord from the first to the last point (1 wide) is shorter than the copy (1.5 wide),
  // and the bump above the chord keeps its height.
  holdPattern({{-0.5, 0}, {1, 0.2f}, {0.5, 0}});
  Block& b = heldBlock(1, 0);  // from x = 9 to 18
  b.NestMode = nmNested;
  b.Qty = 3;
  const std::vector<FlatLine> rows = render(1, 0);
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t copy = 1; copy < 3; ++copy) {
    EXPECT_NEAR(rows[2 * copy].x1, rows[2 * copy - 1].x2, 1e-5) << copy;
  }
  double least = 1e9, most = -1e9;
  for (const FlatLine& r : rows) {
    least = std::min({least, r.x1, r.x2});
    most = std::max({most, r.x1, r.x2});
    EXPECT_TRUE(r.y1 == 4.5 || std::abs(r.y1 - 4.3) < 1e-6) << r.y1;
  }
  EXPECT_NEAR(least, 9, 1e-5);
  EXPECT_NEAR(most, 18, 1e-4);
}

TEST_F(BlockRenderTest, NestedWithoutWidthKeepsItsSize) {
  holdPattern({{0, -0.5}, {0, 0.5}});
  Block& b = heldBlock(1, 0);
  b.NestMode = nmNested;
  b.Qty = 2;
  const std::vector<FlatLine> rows = render(1, 0);
  ASSERT_EQ(rows.size(), 2u);
  for (const FlatLine& r : rows) {
    EXPECT_DOUBLE_EQ(r.x2, 9);
    EXPECT_FLOAT_EQ(r.y1, 5.0f);
    EXPECT_FLOAT_EQ(r.y2, 4.0f);
  }
}

TEST_F(BlockRenderTest, QtyZeroDrawsOnceAndBecomesOne) {
  holdPattern({{-1, 0}, {1, 0}});
  Block& b = heldBlock(0, 0);
  b.Qty = 0;
  EXPECT_EQ(render().size(), 1u);
  EXPECT_EQ(b.Qty, 1);
}

struct PlaceCase {
  const char* name;
  std::int16_t rotate;
  std::int16_t flipH;
  std::int16_t flipV;
  float scaleH;
  float scaleV;
  float endX;
  float endY;
};

// The pattern runs from its origin to one right and half up; the block centre is (4.5, 4.5).
TEST_F(BlockRenderTest, ScaleTurnAndFlips) {
  const PlaceCase cases[] = {
      {"as drawn", 0, 1, 1, 1, 1, 5.5f, 4.0f},
      {"mirrored left to right", 0, -1, 1, 1, 1, 3.5f, 4.0f},
      {"mirrored top to bottom", 0, 1, -1, 1, 1, 5.5f, 5.0f},
      {"turned 90 counter-clockwise", 90, 1, 1, 1, 1, 4.0f, 3.5f},
      {"turned, then mirrored top to bottom", 90, 1, -1, 1, 1, 4.0f, 5.5f},
      {"stretched", 0, 1, 1, 2, 3, 6.5f, 3.0f},
      {"stretched, then turned", 90, 1, 1, 2, 3, 3.0f, 2.5f},
  };
  holdPattern({{0, 0}, {1, 0.5f}});
  for (const PlaceCase& c : cases) {
    Block& b = heldBlock(0, 0);
    b.setRotate(c.rotate);
    b.FlipH = c.flipH;
    b.FlipV = c.flipV;
    b.ScaleH = c.scaleH;
    b.ScaleV = c.scaleV;
    const std::vector<FlatLine> rows = render();
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_NEAR(rows[0].x1, 4.5, 1e-5) << c.name;
    EXPECT_NEAR(rows[0].y1, 4.5, 1e-5) << c.name;
    EXPECT_NEAR(rows[0].x2, c.endX, 1e-4) << c.name;
    EXPECT_NEAR(rows[0].y2, c.endY, 1e-4) << c.name;
  }
}

TEST_F(BlockRenderTest, FitAndScootMoveThePattern) {
  holdPattern({{0, 0}, {1, 0.5f}});
  Block& b = heldBlock(0, 0);
  b.PermaScaleH = b.PermaScaleV = 2;
  b.ScootH = 1;
  b.ScootV = -1;
  const std::vector<FlatLine> rows = render();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FLOAT_EQ(rows[0].x1, 5.5f);
  EXPECT_FLOAT_EQ(rows[0].y1, 3.5f);
  EXPECT_FLOAT_EQ(rows[0].x2, 7.5f);
  EXPECT_FLOAT_EQ(rows[0].y2, 2.5f);
}

TEST_F(BlockRenderTest, PenUpsBetweenCopiesAndInsideEachCopy) {
  holdPattern({{-1, 0}, {0, 0}, kSep, {0.2f, 0.3f}, {1, 0}});
  Block& b = heldBlock(0, 0);
  b.Qty = 3;
  const std::vector<FlatLine> rows = render();
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(pathBreaks(rows), 2 + 3);
  // The first point of the last copy and the last point drawn.
  EXPECT_FLOAT_EQ(b.FirstX, 6.5f);
  EXPECT_FLOAT_EQ(b.FirstY, 4.5f);
  EXPECT_FLOAT_EQ(b.LastX, 8.5f);
  EXPECT_FLOAT_EQ(b.LastY, 4.5f);
}

TEST_F(BlockRenderTest, RestartPointsAreClampedInsideTheBordersAndLinesClippedAtTheQuilt) {
  setQuilt(1, 1, 8, 8, 1, 1);  // 10 x 10, inner area 1 .. 9
  holdPattern({{0, 0}, {0.5f, 0}, kSep, {-20, -20}, {0, 0}, {-20, 0}});
  heldBlock(0, 0);  // centred at (5, 5)
  const std::vector<FlatLine> rows = render();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FLOAT_EQ(rows[1].x1, 1);  // restart point (-15, 25) moved onto the inner area
  EXPECT_FLOAT_EQ(rows[1].y1, 9);
  EXPECT_FLOAT_EQ(rows[1].x2, 5);
  // The last line leaves the quilt over its border: cut at the quilt's edge, not the block's.
  EXPECT_FLOAT_EQ(rows[2].x1, 5);
  EXPECT_DOUBLE_EQ(rows[2].x2, 0);
  EXPECT_FLOAT_EQ(rows[2].y2, 5);
}

TEST_F(BlockRenderTest, APenUpAsTheLastPointEndsTheCopy) {
  holdPattern({{-1, 0}, {1, 0}, kSep});
  Block& b = heldBlock(0, 0);
  b.Qty = 2;
  const std::vector<FlatLine> rows = render();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[0].x1, 1.25f);  // the copy is 2 wide: slots of 4.5
  EXPECT_FLOAT_EQ(rows[1].x1, 5.75f);
  EXPECT_FLOAT_EQ(b.LastX, 6.25f + 1.5f);
}

TEST_F(BlockRenderTest, RipplingBlockFollowsTheRowsWaves) {
  setQuilt(5, 1, 8, 8, 2, 0);  // first column starts at x = 2; one wave is 40 in
  holdPattern({{-0.125f, 0}, {0.125f, 0}});
  Block& b = heldBlock(0, 0);  // centred at (6, 4)
  b.PermaScaleH = b.PermaScaleV = 8;
  b.ENVT = rtZigZags;
  b.ENVB = rtZigZags;
  const std::vector<FlatLine> rows = render();
  ASSERT_EQ(rows.size(), 1u);
  // 3 in and 5 in into the wave: the band's centre lies 1.12 in and 0.8 in above the block's.
  EXPECT_FLOAT_EQ(rows[0].x1, 5);
  EXPECT_NEAR(rows[0].y1, 2.88, 1e-5);
  EXPECT_FLOAT_EQ(rows[0].x2, 7);
  EXPECT_NEAR(rows[0].y2, 3.2, 1e-5);
}

TEST_F(BlockRenderTest, AFlatBlockLeavesTheRippleStateAlone) {
  holdPattern({{-1, 0}, {1, 0}});
  heldBlock(0, 0);
  render();
  EXPECT_EQ(rippleEnvelope.height, 0);
  EXPECT_EQ(rippleEnvelope.topWaveLength, 0);
}

TEST_F(BlockRenderTest, NoPointsDrawAndRecordNothing) {
  holdPattern({});
  Block& b = heldBlock(0, 0);
  b.FirstX = b.LastX = 123;
  EXPECT_TRUE(render().empty());
  EXPECT_EQ(b.FirstX, 123);
  EXPECT_EQ(b.LastX, 123);

  b.Pattern.clear();
  holdPattern({{-1, 0}, {1, 0}});
  EXPECT_TRUE(render().empty());
  EXPECT_EQ(b.FirstX, 123);
}

TEST_F(BlockRenderTest, UnknownModesOutputNothingButStillRecordThePoints) {
  holdPattern({{-1, 0}, {1, 0}});
  Block& b = heldBlock(0, 0);
  Picture& stage = quiltWindow.picStage.picture();
  stage.startRecording();
  for (std::int32_t mode : {1, 7}) {
    b.FirstX = b.LastX = 0;
    clearFlatLines();
    plotBlockPattern(0, 0, mode);
    EXPECT_EQ(flatLineCount, 0);
    EXPECT_FLOAT_EQ(b.FirstX, 3.5f);
    EXPECT_FLOAT_EQ(b.LastX, 5.5f);
  }
  EXPECT_EQ(stage.countCalls("Line"), 0);

  plotBlockPattern(0, 0, rmStage);
  EXPECT_EQ(stage.countCalls("Line"), 1);
}

// On the stage, a fine pattern whose points crowd onto pixels draws the very pixels of its lines
// drawn one by one (as a recording picture draws them): in copy and XOR mode, across pen-ups and
// lines cut at the quilt's edge, on a stage so close up that much of the pattern lies far off
// it, with the zoom picture drawn too, with a wide pen, whose line within one pixel still
// draws a dot, and with the whole quilt on the stage.
TEST_F(BlockRenderTest, CrowdedPointsOnTheStageDrawWhatTheirLinesDraw) {
  std::vector<Point> spiral{{0, 0}};
  // Lines to and fro between the centre and a place 5.4 in off: close up, the far ends make the
  // lines clipped, where the exact places of the near ends steer them, two on one pixel each.
  for (int j = 0; j < 60; ++j) {
    const Point near{1e-6f * static_cast<float>(j % 7), 1e-6f * static_cast<float>(j % 5)};
    spiral.push_back(near);
    spiral.push_back({near.x, near.y + 1e-7f});
    spiral.push_back({0.6f, 0.001f * static_cast<float>(j)});
  }
  for (int i = 0; i < 3000; ++i) {
    const float t = static_cast<float>(i) / 3000;
    const Point p{0.6f * t * std::cos(40 * t), 0.6f * t * std::sin(40 * t)};
    spiral.push_back(p);
    spiral.push_back({p.x + 2e-6f, p.y});  // on the same pixel even close up
    spiral.push_back(p);
    if (i % 700 == 350) spiral.push_back(kSep);
  }
  holdPattern(spiral);
  Block& block = heldBlock(0, 0);  // centred at (4.5, 4.5); the spiral leaves the quilt
  block.PermaScaleH = block.PermaScaleV = 9;
  block.Qty = 2;
  const FlatLine first = render().front();  // from the first copy's centre
  farnPATTERNLINECOLOR = rgb(100, 100, 100);  // not black: an XOR with it shows
  Picture& stage = quiltWindow.picStage.picture();
  Picture& zoom = quiltWindow.picZoom.picture();
  zoom.resize(90, 90);
  zoom.Scale(0, 0, 9, 9);

  struct Case {
    const char* name;
    DrawModeKind mode;
    bool closeUp;  // 200,000 pixels an inch at the first copy's centre: 0.05 in off is far
    bool zoomed;
    int drawWidth;
    int stageWidth = 60;  // pixels across the quilt's 27 in; a third as many down
    double shownWidth = 27;  // inches across the stage, a third as many down
  };
  const Case cases[] = {
      {"copy", DrawModeKind::Copy, false, false, 1},
      {"xor", DrawModeKind::Xor, false, false, 1},
      {"copy, close up", DrawModeKind::Copy, true, false, 1},
      {"xor, close up", DrawModeKind::Xor, true, false, 1},
      {"xor, zoomed", DrawModeKind::Xor, false, true, 1},
      {"wide pen", DrawModeKind::Copy, false, false, 2},
      {"xor, wide pen", DrawModeKind::Xor, false, false, 2},
      {"xor, fine stage", DrawModeKind::Xor, false, false, 1, 1200},
      {"copy, quilt within the stage", DrawModeKind::Copy, false, false, 1, 60, 30},
  };
  for (const Case& c : cases) {
    zoomOffFlag = c.zoomed ? 0 : 1;
    stage.resize(c.stageWidth, c.stageWidth / 3);
    if (c.closeUp)
      stage.Scale(first.x1 - 1.5e-4, first.y1 - 5e-5, first.x1 + 1.5e-4, first.y1 + 5e-5);
    else
      stage.Scale(0, 0, c.shownWidth, c.shownWidth / 3);
    const auto draw = [&](bool lineByLine) {
      for (Picture* picture : {&stage, &zoom}) {
        picture->Cls();
        picture->DrawMode = c.mode;
        picture->DrawWidth = c.drawWidth;
        if (lineByLine) picture->startRecording();
      }
      plotBlockPattern(0, 0, rmStage);
      stage.stopRecording();
      zoom.stopRecording();
      return std::vector<QImage>{stage.image().copy(), zoom.image().copy()};
    };
    const std::vector<QImage> expected = draw(true);
    const std::vector<QImage> drawn = draw(false);
    stage.Cls();
    zoom.Cls();
    ASSERT_NE(expected[0], stage.image()) << c.name << ": the stage shows nothing";
    if (c.zoomed) {
      ASSERT_NE(expected[1], zoom.image()) << c.name << ": the zoom picture shows nothing";
    }
    EXPECT_EQ(drawn[0], expected[0]) << c.name;
    EXPECT_EQ(drawn[1], expected[1]) << c.name;
  }
  for (Picture* picture : {&stage, &zoom}) {
    picture->DrawMode = DrawModeKind::Copy;
    picture->DrawWidth = 1;
  }
  zoomOffFlag = 1;
  farnPATTERNLINECOLOR = 0;
}

}  // namespace
}  // namespace farnolia
