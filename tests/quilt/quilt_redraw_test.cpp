/*
 * Checks what a redraw paints, by recording the drawing calls of the quilt, stage and zoom
 * pictures and by reading pixels back. drawBlockOutline paints a block's fill, outline and
 * triangle markers; redrawOutlines does so for the grid, while redrawQuilt draws the patterns as
 * well and runs the progress bar. Patterns stay on the stage picture and are combined with the
 * fills on the quilt picture, so a change of selection needs no new pattern drawing.
 */
#include "quilt/quilt_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pattern/helpers.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/mouse_selection.h"
#include "render_support.h"
#include "shell/preferences.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

using namespace render_test;

constexpr double kTwipsPerQuiltInch = 225;  // 15 pixels per inch of quilt

// A quilt of 8 in blocks with the default quilt-side colours; the quilt and stage pictures
// laid out as the window does, at 15 pixels per inch.
class QuiltRedrawTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override { makeQuilt(3, 3); }

  static void makeQuilt(int columns, int rows) {
    setQuilt(columns, rows, 8, 8);
    for (int c = 0; c < columns; ++c) {
      for (int r = 0; r < rows; ++r) clearBlock(c, r);
    }
    farnPATTERNLINECOLOR = rgb(100, 100, 100);
    farnSELECTEDBLOCKCOLOR = rgb(224, 224, 224);
    farnACTIVEBLOCKCOLOR = rgb(240, 240, 255);
    ltvoGRIDCOLOR = rgb(230, 230, 255);
    // Has to come after the colours above, from which the shades for active selected blocks and
    // for markers are worked out.
    deriveColors();
    wrapFLAG = 0;
    activeBlock = {0, 0};
    quiltWindow.chkZoom = 0;
    zoomOffFlag = 1;
    for (PictureControl* p : {&quiltWindow.picQuilt, &quiltWindow.picStage}) {
      p->setPlace(255, 255, theQuilt.Width * kTwipsPerQuiltInch,
                  theQuilt.Height * kTwipsPerQuiltInch);
      p->picture().Scale(0, 0, theQuilt.Width, theQuilt.Height);
      p->picture().Cls();
    }
  }

  static Picture& quiltPicture() { return quiltWindow.picQuilt.picture(); }
};

TEST_F(QuiltRedrawTest, BlockStateChoosesFillAndOutlineWidth) {
  // Nine tenths of the active colour in each channel: 240 gives 216, and 255 gives 229.5, rounded
  // to 230.
  const RgbColor activeSelected = rgb(216, 216, 230);
  struct Case {
    std::uint8_t selected;
    bool active;
    bool painted;
    RgbColor fill;
    int width;
  };
  // A block with Selected 2 gets neither fill nor outline, even when it is active. Otherwise
  // activity decides the width, and it changes the fill only of a selected block.
  const Case cases[] = {
      {0, true, true, kWhite, 2},  // not shaded: only selected blocks are
      {0, false, true, kWhite, 1},
      {1, true, true, activeSelected, 2},
      {1, false, true, rgb(224, 224, 224), 1},
      {2, true, false, 0, 0},
      {2, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.selected) << (c.active ? " active" : ""));
    blockGrid(1, 2).Selected = c.selected;
    activeBlock = c.active ? BlockCell{1, 2} : BlockCell{0, 0};
    quiltPicture().startRecording();
    quiltPicture().clearRecording();

    drawBlockOutline(1, 2);

    const DrawCall* fill = quiltPicture().lastCall("FilledBox");
    const DrawCall* outline = quiltPicture().lastCall("Box");
    if (!c.painted) {
      EXPECT_EQ(fill, nullptr);
      EXPECT_EQ(outline, nullptr);
      continue;
    }
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(fill->color, c.fill);
    EXPECT_EQ(fill->args, (std::vector<double>{8, 16, 16, 24}));
    EXPECT_EQ(outline->color, kBlack);
    EXPECT_EQ(outline->drawWidth, c.width);
    EXPECT_EQ(outline->args, fill->args);
    // The pen must be back at 1, or whatever is drawn next would inherit the heavy width.
    EXPECT_EQ(quiltPicture().DrawWidth, 1);
  }
}

// The active block's rectangle comes last, so that no neighbour drawn after it covers a part of
// its heavy outline.
TEST_F(QuiltRedrawTest, ActiveBlockIsDrawnOverItsNeighbours) {
  // With the first, the middle and the last block active in turn, grid order alone cannot account
  // for the active one coming last.
  for (const BlockCell active : {BlockCell{0, 0}, BlockCell{1, 1}, BlockCell{2, 2}}) {
    SCOPED_TRACE(::testing::Message() << active.col << ", " << active.row);
    activeBlock = active;
    quiltPicture().startRecording();
    quiltPicture().clearRecording();

    redrawOutlines();

    // Nine rectangles for nine blocks: the active one is put off to the end, not drawn twice.
    EXPECT_EQ(quiltPicture().countCalls("Box"), 9);
    const DrawCall* last = quiltPicture().lastCall("Box");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->drawWidth, 2);
    EXPECT_EQ(last->args, (std::vector<double>{8.0 * active.col, 8.0 * active.row,
                                               8.0 * active.col + 8, 8.0 * active.row + 8}));
  }
}

TEST_F(QuiltRedrawTest, MergedRangeIsOneRectangle) {
  Block& anchor = blockGrid(0, 0);
  anchor.Merged = msAnchor;
  anchor.MergeCol = 1;
  anchor.MergeRow = 1;
  anchor.Width = 16;
  anchor.Height = 16;
  for (const auto& [c, r] : {std::pair{1, 0}, {0, 1}, {1, 1}}) blockGrid(c, r).Merged = msCovered;
  quiltPicture().startRecording();

  redrawOutlines();

  // The anchor paints the whole 16 by 16 range and the three covered blocks paint nothing, so six
  // fills remain.
  EXPECT_EQ(quiltPicture().countCalls("FilledBox"), 9 - 3);
  const auto& calls = quiltPicture().recordedCalls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const DrawCall& call) {
                            return call.op == "FilledBox" &&
                                   call.args == std::vector<double>{0, 0, 16, 16};
                          }),
            1);
}

TEST_F(QuiltRedrawTest, TriangleBlocksShowOneMarkerPerChosenTriangle) {
  struct Case {
    std::uint8_t nestMode;
    std::uint8_t triangleMode;
    std::uint8_t selected;
    int markers;
  };
  // The triangle modes add up as bits: 5 is 1 + 4 and 10 is 2 + 8. nmDiagonal1 answers to the
  // first pair and nmDiagonal2 to the second, so nmDiagonal2 with 5 shows none. A marker also
  // appears for Selected 2, where fill and outline are left out.
  const Case cases[] = {
      {nmCrissCross, 15, 0, 4}, {nmDiagonal1, 5, 0, 2}, {nmDiagonal2, 5, 0, 0},
      {nmDiagonal2, 10, 1, 2},  {nmDiagonal1, 1, 2, 1}, {8, 15, 0, 0},
      {nmNested, 15, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.nestMode) << " / " << int(c.triangleMode));
    Block& block = blockGrid(2, 1);
    block.NestMode = c.nestMode;
    block.TriangleMode = c.triangleMode;
    block.Selected = c.selected;
    quiltPicture().startRecording();
    quiltPicture().clearRecording();

    drawBlockOutline(2, 1);

    const auto& calls = quiltPicture().recordedCalls();
    const auto markerLines = std::count_if(calls.begin(), calls.end(), [](const DrawCall& call) {
      // Four fifths of the grid colour (230, 230, 255) in each channel.
      return call.op == "Line" && call.color == rgb(184, 184, 204);
    });
    EXPECT_EQ(markerLines, 3 * c.markers);
  }
}

TEST_F(QuiltRedrawTest, UpperLeftMarkerIsTheHalfShrunkAndMovedInwards) {
  // A 10 x 8 block at (20, 40): the marker's corners lie 7.5 % and 87.5 % along its sides.
  quiltPicture().startRecording();
  drawTriangleMarker(20, 48, 20, 40, 30, 40, -1, -1);

  const auto& calls = quiltPicture().recordedCalls();
  ASSERT_EQ(calls.size(), 3u);
  // Across, 7.5 % and 87.5 % of 10 give 20.75 and 28.75; down, the same shares of 8 are 0.6 and 7
  // and give 40.6 and 47. The lines join the corners in the order they were passed and then close
  // the triangle.
  const std::vector<std::vector<double>> expected = {
      {20.75, 47, 20.75, 40.6}, {20.75, 40.6, 28.75, 40.6}, {28.75, 40.6, 20.75, 47}};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(calls[i].args.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(calls[i].args[k], expected[i][k], 1e-5);
  }
}

TEST_F(QuiltRedrawTest, PatternsStayOverNewFillsWhenOnlyOutlinesAreRedrawn) {
  holdPattern({{-0.5f, 0}, {0.5f, 0}});
  heldBlock(1, 1);  // a level line from (11.5, 12) to (12.5, 12)
  const RgbColor line = rgb(100, 100, 100);

  redrawQuilt();
  EXPECT_EQ(quiltPicture().Point(12, 12), line);
  EXPECT_EQ(quiltPicture().Point(12, 10), kWhite);

  blockGrid(1, 1).Selected = 1;
  // Recording starts after the full redraw, so the count below covers redrawOutlines alone.
  quiltWindow.picStage.picture().startRecording();
  redrawOutlines();

  EXPECT_EQ(quiltWindow.picStage.picture().countCalls("Line"), 0);
  // Fill and pattern are joined bit by bit: 100 & 224 is 96 on the line, while beside it white &
  // 224 leaves 224.
  EXPECT_EQ(quiltPicture().Point(12, 12), rgb(100 & 224, 100 & 224, 100 & 224));
  EXPECT_EQ(quiltPicture().Point(12, 10), rgb(224, 224, 224));
}

TEST_F(QuiltRedrawTest, ProgressBarRunsWithTheBlocksAndEndsAtZero) {
  makeQuilt(5, 5);
  progressStep = 0.5f;  // left behind by some earlier work
  std::vector<int> shown;
  setQuiltWindowChangeHandler([&] { shown.push_back(quiltWindow.QuiltProgressBar.value()); });

  redrawQuilt();
  // The handler refers to the local list, so it is taken out before that list goes out of scope.
  setQuiltWindowChangeHandler(nullptr);

  ASSERT_FALSE(shown.empty());
  EXPECT_GT(*std::max_element(shown.begin(), shown.end()), 0);
  EXPECT_EQ(shown.back(), 0);
  EXPECT_EQ(quiltWindow.QuiltProgressBar.value(), 0);
  EXPECT_EQ(progressStep, 0.0f);
}

TEST_F(QuiltRedrawTest, ZoomedRedrawDrawsThePatternsOnStageAndZoomPicture) {
  holdPattern({{-0.5f, 0}, {0.5f, 0}});
  heldBlock(0, 0);
  heldBlock(1, 1).Selected = 1;
  quiltWindow.fraAll.Left = 9840;
  quiltWindow.fraAll.Top = 120;
  quiltWindow.fraQuiltCtls.Top = 9360;
  quiltWindow.chkZoom = 1;
  zoomOffFlag = 0;
  Picture& zoom = quiltWindow.picZoom.picture();
  zoom.startRecording();
  quiltWindow.picStage.picture().startRecording();

  redrawQuilt();

  EXPECT_EQ(zoom.countCalls("Line"), 2);
  EXPECT_EQ(quiltWindow.picStage.picture().countCalls("Line"), 2);
  EXPECT_EQ(zoom.Point(12, 12), rgb(100, 100, 100));
  // This point lies in the selected block and is still white, so the zoom picture shows no
  // selection fill. The line count of 2 also shows that both patterned blocks are drawn there,
  // selected or not.
  EXPECT_EQ(zoom.Point(12, 10), kWhite);
}

}  // namespace
}  // namespace farnolia
