/*
 * Checks how zooming in on selected blocks sizes and places the zoom picture, and what happens
 * without a selection. One test loads the shared quilt and window globals from a table, calls
 * zoomToSelection and compares the picture's frame and scale. The other enters through redrawQuilt
 * with nothing selected and a scripted message box.
 */
#include "quilt/zoom.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "render_support.h"
#include "support/scripted_dialogs.h"

namespace farnolia {
namespace {

using namespace render_test;
using Cell = std::pair<int, int>;

struct ZoomCase {
  const char* name;
  float blockWidth, blockHeight;
  std::vector<Cell> selected;
  double fraAllLeft;
  double scaleLeft, scaleTop, scaleWidth, scaleHeight;  // quilt inches
  double left, top, width, height;                      // twips
};

// The tool frame's top at 120 and the block controls' top at 9360, as in the design window.
TEST(ZoomToSelection, ShowsTheSelectedRectangleInItsProportions) {
  // The room is fraAllLeft - 200 wide and 9360 - 120 - 180 = 9060 high, with the picture centred.
  // The 6 x 8 block takes the full 9060 and 9060 * 6 / 8 = 6795 of width, so left is (9840 - 6795)
  // / 2 = 1522.5. At 700 only 500 would remain, hence the 600 square.
  const ZoomCase cases[] = {
      {"one tall block", 6, 8, {{2, 1}}, 9840, 12, 8, 6, 8, 1522.5, 210, 6795, 9060},
      {"a rectangle wider than the room",
       8, 8, {{1, 1}, {3, 2}}, 9840, 8, 8, 24, 16, 100, 1526.6667, 9640, 6426.6667},
      {"a window too narrow: a 600 twip square", 8, 8, {{4, 4}}, 700, 32, 32, 8, 8, 50, 4440,
       600, 600},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    setQuilt(5, 5, c.blockWidth, c.blockHeight);
    for (int col = 0; col < 5; ++col) {
      for (int row = 0; row < 5; ++row) clearBlock(col, row);
    }
    // The second case selects just two corner blocks, yet the zoom must span columns 1 to 3 and
    // rows 1 to 2.
    for (const auto& [col, row] : c.selected) blockGrid(col, row).Selected = 1;
    quiltWindow.fraAll.Left = c.fraAllLeft;
    quiltWindow.fraAll.Top = 120;
    quiltWindow.fraQuiltCtls.Top = 9360;

    zoomToSelection();

    const PictureControl& zoom = quiltWindow.picZoom;
    EXPECT_TRUE(zoom.Visible);
    EXPECT_NEAR(zoom.Left, c.left, 0.01);
    EXPECT_NEAR(zoom.Top, c.top, 0.01);
    EXPECT_NEAR(zoom.Width, c.width, 0.01);
    EXPECT_NEAR(zoom.Height, c.height, 0.01);
    // At 15 twips to the pixel, rounded: 9640 / 15 = 642.67 gives 643.
    EXPECT_EQ(zoom.picture().pixelWidth(), static_cast<int>(c.width / 15 + 0.5));
    EXPECT_DOUBLE_EQ(zoom.picture().ScaleLeft, c.scaleLeft);
    EXPECT_DOUBLE_EQ(zoom.picture().ScaleTop, c.scaleTop);
    EXPECT_DOUBLE_EQ(zoom.picture().ScaleWidth, c.scaleWidth);
    EXPECT_DOUBLE_EQ(zoom.picture().ScaleHeight, c.scaleHeight);
  }
}

TEST(ZoomToSelection, EmptySelectionSwitchesTheZoomOffAndSaysSo) {
  setQuilt(3, 3, 8, 8);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) clearBlock(col, row);
  }
  // Each value starts opposite to its expected end state, so a redraw that changes nothing fails.
  quiltWindow.chkZoom = 1;
  zoomOffFlag = 0;
  quiltWindow.picZoom.Visible = true;
  quiltWindow.fraQuiltPic.Visible = false;
  dialogs().expectMessage("", msgbox::kOk, "There are no selected blocks to zoom in on.");

  redrawQuilt();

  EXPECT_EQ(quiltWindow.chkZoom, 0);
  EXPECT_EQ(zoomOffFlag, 1);
  EXPECT_FALSE(quiltWindow.picZoom.Visible);
  EXPECT_TRUE(quiltWindow.fraQuiltPic.Visible);
  EXPECT_EQ(dialogs().asked().size(), 1u);
}

}  // namespace
}  // namespace farnolia
