/*
 * Checks where the quilt window puts its frames, pictures, select buttons, scroll bars and size
 * labels, in twips. The figures build on one another: arrangeQuiltFrames sizes the quilt picture
 * from the positions of the tool frame and the block controls, and arrangeQuiltGrid or
 * applyQuiltSize then lines up buttons and scroll bars with it. The last tests cover what a window
 * resize keeps, the zoom switch and the ripple lists.
 */
#include "quilt/quilt_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "support/quilt_fixture.h"

namespace farnolia {
namespace {

// The window of the worked examples: the tool frame at Left 9840 and Top 120, the block
// controls at Top 9360.
class QuiltLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetQuilt(); }
  void SetUp() override {
    defaultQuiltRows = 5;
    initQuiltEditor();
    setupQuilt(0);
    placeFrames(9840, 9360);
  }

  static void placeFrames(double toolLeft, double controlsTop) {
    quiltWindow.fraAll.Left = toolLeft;
    quiltWindow.fraAll.Top = 120;
    quiltWindow.fraQuiltCtls.Top = controlsTop;
  }

  static void sizeQuilt(float width, float height) {
    theQuilt.Width = width;
    theQuilt.Height = height;
  }
};

TEST_F(QuiltLayoutTest, QuiltPictureKeepsTheQuiltsProportions) {
  struct Row {
    const char* name;
    float quiltWidth, quiltHeight;
    double toolLeft;
    double width, height, frameLeft, frameTop;
  };
  // For the square quilt 8660 is the 9240 between the tops 120 and 9360 less 580; the frame is 510
  // larger and centred, (9840 - 9170) / 2 = 335. The wide quilt takes 9840 - 600 = 9240 across and
  // 40 / 100 of that down. In the narrow window 1100 - 600 is only 500, so the 600 minimum applies
  // and the 40 by 80 quilt gets 300 by 600.
  const Row rows[] = {
      {"square quilt, height decides", 40, 40, 9840, 8660, 8660, 335, 155},
      {"wide quilt, width decides", 100, 40, 9840, 9240, 3696, 45, 2637},
      {"narrow window: a 600 twip box", 40, 80, 1100, 300, 600, 145, 4185},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    placeFrames(row.toolLeft, 9360);
    sizeQuilt(row.quiltWidth, row.quiltHeight);
    arrangeQuiltFrames();
    const PictureControl& pic = quiltWindow.picQuilt;
    EXPECT_DOUBLE_EQ(pic.Width, row.width);
    EXPECT_DOUBLE_EQ(pic.Height, row.height);
    EXPECT_EQ(pic.Left, 255);
    EXPECT_EQ(pic.Top, 255);
    EXPECT_DOUBLE_EQ(quiltWindow.fraQuiltPic.Width, row.width + 510);
    EXPECT_DOUBLE_EQ(quiltWindow.fraQuiltPic.Height, row.height + 510);
    EXPECT_DOUBLE_EQ(quiltWindow.fraQuiltPic.Left, row.frameLeft);
    EXPECT_DOUBLE_EQ(quiltWindow.fraQuiltPic.Top, row.frameTop);
    EXPECT_EQ(pic.picture().ScaleWidth, row.quiltWidth);
    EXPECT_EQ(pic.picture().ScaleHeight, row.quiltHeight);
    EXPECT_EQ(pic.picture().pixelWidth(), static_cast<int>(std::lround(row.width / 15)));

    // The stage follows the quilt picture in size and scale, so a quilt position means the same
    // pixel in both.
    const PictureControl& stage = quiltWindow.picStage;
    EXPECT_DOUBLE_EQ(stage.Width, pic.Width);
    EXPECT_DOUBLE_EQ(stage.Height, pic.Height);
    EXPECT_EQ(stage.picture().ScaleWidth, row.quiltWidth);
    EXPECT_EQ(stage.picture().pixelHeight(), pic.picture().pixelHeight());
  }
}

TEST_F(QuiltLayoutTest, SelectButtonsFollowTheBlocks) {
  arrangeQuiltFrames();
  arrangeQuiltGrid();
  for (int i = 0; i < 5; ++i) {
    // Five blocks share 8660 twips, 1732 each. A button starts 5 twips after its block, at 255 +
    // 5, and is 10 twips shorter than it.
    const ControlPlace& column = quiltWindow.btnCol[i];
    EXPECT_DOUBLE_EQ(column.Left, 260 + 1732 * i);
    EXPECT_DOUBLE_EQ(column.Width, 1722);
    EXPECT_EQ(column.Top, 0);
    EXPECT_TRUE(column.Visible);
    EXPECT_DOUBLE_EQ(quiltWindow.btnRow[i].Top, 260 + 1732 * i);
    EXPECT_EQ(quiltWindow.btnRow[i].Left, 0);
  }
  for (int i = 5; i < kMaxQuiltLines; ++i) {
    EXPECT_FALSE(quiltWindow.btnCol[i].Visible) << i;
    EXPECT_FALSE(quiltWindow.btnRow[i].Visible) << i;
  }

  applyQuiltSize();
  // applyQuiltSize sets the buttons 20 twips further in, both along the edge and away from it,
  // than the fresh grid did.
  EXPECT_DOUBLE_EQ(quiltWindow.btnCol[1].Left, 280 + 1732);
  EXPECT_EQ(quiltWindow.btnCol[1].Top, 20);
  EXPECT_DOUBLE_EQ(quiltWindow.btnRow[1].Top, 280 + 1732);
  EXPECT_EQ(quiltWindow.btnRow[1].Left, 20);
}

TEST_F(QuiltLayoutTest, CornersAndScrollBarsOfBothVariants) {
  struct Place {
    double left, top;
  };
  struct Row {
    const char* name;
    void (*arrange)();
    Place corners[4];
    Place vertical, horizontal;
  };
  // pL = pT = 255, pW = pH = 8660, fW = fH = 9170.
  const Row rows[] = {
      {"fresh grid", arrangeQuiltGrid,
       {{0, 0}, {8915, 0}, {0, 8915}, {8915, 8915}}, {8915, 255}, {255, 8915}},
      {"resized quilt", applyQuiltSize,
       {{20, 20}, {8915, 20}, {20, 8915}, {8915, 8915}}, {8915, 275}, {275, 8915}},
  };
  // Both variants build on the picture size from this one call; 8915 is 255 + 8660, the picture's
  // far edge. applyQuiltSize moves the near positions by 20 and leaves the far ones.
  arrangeQuiltFrames();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(quiltWindow.btnCorner[i].Left, row.corners[i].left) << i;
      EXPECT_DOUBLE_EQ(quiltWindow.btnCorner[i].Top, row.corners[i].top) << i;
    }
    EXPECT_DOUBLE_EQ(quiltWindow.scrVQlt.Left, row.vertical.left);
    EXPECT_DOUBLE_EQ(quiltWindow.scrVQlt.Top, row.vertical.top);
    EXPECT_DOUBLE_EQ(quiltWindow.scrVQlt.Height, 8660);
    EXPECT_DOUBLE_EQ(quiltWindow.scrHQlt.Left, row.horizontal.left);
    EXPECT_DOUBLE_EQ(quiltWindow.scrHQlt.Top, row.horizontal.top);
    EXPECT_DOUBLE_EQ(quiltWindow.scrHQlt.Width, 8660);
  }
}

TEST_F(QuiltLayoutTest, SizeLabelsShowTheBlocksAreaToOneDecimal) {
  theQuilt.Rows = 3;
  theQuilt.Columns = 4;
  theQuilt.BlockHeight = 2.25f;
  theQuilt.BlockWidth = 7.3f;
  arrangeQuiltGrid();
  EXPECT_EQ(quiltWindow.txtQuiltHeight, "6.8");  // 6.75, the half to the even digit
  EXPECT_EQ(quiltWindow.txtQuiltWidth, "29.2");
  // 2.25 and 6.75 have exact binary values, so both are true halves: one goes down to 2.2 and the
  // other up to 6.8, each to the even digit.
  EXPECT_EQ(quiltWindow.txtBlockHeight, "2.2");
  EXPECT_EQ(quiltWindow.txtBlockWidth, "7.3");
}

TEST_F(QuiltLayoutTest, ResizeKeepsSelectionAndPatternsALayoutClearsThem) {
  // The reference leads into the live grid, so each check below sees what the latest layout call
  // did to the block.
  Block& block = blockGrid(2, 3);
  block.Selected = 1;
  block.Pattern = "keep.tpf";
  quiltWindow.Width = 15000;
  quiltWindow.Height = 12000;
  arrangeMainWindow();
  EXPECT_DOUBLE_EQ(quiltWindow.fraAll.Left, 15000 - 2650 - 230);
  EXPECT_DOUBLE_EQ(quiltWindow.fraQuiltCtls.Top, 12000 - 1200 - 950);
  EXPECT_EQ(block.Selected, 1);
  EXPECT_EQ(block.Pattern, "keep.tpf");
  EXPECT_EQ(resizeInProgress, 0);

  // Called on its own, the frame layout clears the selection but leaves the patterns;
  // arrangeQuiltGrid then drops those too.
  arrangeQuiltFrames();
  EXPECT_EQ(block.Selected, 0);
  EXPECT_EQ(block.Pattern, "keep.tpf");
  arrangeQuiltGrid();
  EXPECT_TRUE(block.Pattern.empty());
}

TEST_F(QuiltLayoutTest, ResizeWhileZoomedShowsTheZoomPicture) {
  blockGrid(0, 0).Selected = 1;
  setZoomBox(1);
  // The flag runs the opposite way from the check box: 0 while zoomed, 1 once the zoom is off.
  EXPECT_EQ(zoomOffFlag, 0);
  EXPECT_FALSE(quiltWindow.fraQuiltPic.Visible);
  EXPECT_FALSE(quiltWindow.btnCol[0].Visible);

  quiltWindow.picZoom.Visible = false;  // the window hides both before it lays out
  arrangeMainWindow();
  EXPECT_FALSE(quiltWindow.fraQuiltPic.Visible);
  EXPECT_TRUE(quiltWindow.picZoom.Visible);

  setZoomBox(0);
  EXPECT_EQ(zoomOffFlag, 1);
  EXPECT_TRUE(quiltWindow.fraQuiltPic.Visible);
  EXPECT_TRUE(quiltWindow.btnCol[4].Visible);
  EXPECT_FALSE(quiltWindow.btnCol[5].Visible);  // beyond the quilt: not touched
  EXPECT_FALSE(quiltWindow.picZoom.Visible);
}

TEST_F(QuiltLayoutTest, RippleComboShowsTheItem) {
  // The first argument picks the list, 1 for the bottom and 0 for the top; the second counts items
  // from 0.
  setRippleCombo(1, 3);
  EXPECT_EQ(quiltWindow.cmbEnvBtm.Text, "Valleys");
  setRippleCombo(1, 0);
  EXPECT_EQ(quiltWindow.cmbEnvBtm.Text, "Normal");
  setRippleCombo(0, 4);
  EXPECT_EQ(quiltWindow.cmbEnvTop.Text, "Arches");
}

}  // namespace
}  // namespace farnolia
