/*
 * Computes the positions and sizes of the main window's parts from the window size and the quilt's
 * proportions. Control runs outside in: arrangeMainWindow places the tool frame and block
 * controls, arrangeQuiltFrames fits the quilt picture into the space they leave, and arrangeGrid
 * sets buttons, corners and scroll bars around that picture. Each step reads the positions stored
 * by the one before, so the order matters. resizeInProgress, shared by these steps, keeps a mere
 * window resize from touching the blocks.
 */
#include "quilt/quilt_layout.h"

#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

std::int32_t resizeInProgress = 0;

namespace {

// Twips the layout keeps free around its parts.
constexpr double kToolFrameRightMargin = 230;
constexpr double kBlockControlsBottomMargin = 950;
constexpr double kFreeWidthMargin = 600;
constexpr double kFreeHeightMargin = 700;
// If either free side falls below this, both are replaced by it, so the picture never gets a zero
// or negative size.
constexpr double kLeastFreeSide = 600;
constexpr double kGridMargin = 255;  // around the quilt picture, for buttons and scroll bars
constexpr double kButtonInset = 5;   // a select button is its pitch less 10 twips
constexpr double kResizedOffset = 20;
constexpr double kResizedEdgeGap = 235;

// Fresh puts the controls along the frame's edges and empties the blocks; resized puts them
// against the picture's edges and only sets the block geometry.
enum class GridVariant { fresh, resized };

std::string oneDecimal(double value) { return formatGeneral(roundToDecimals(value, 1)); }

void showSizeLabels() {
  // The quilt labels are worked out from the blocks, not from the quilt's Width and Height: 5 rows
  // of 12.5 show 62.5, without borders.
  quiltWindow.txtQuiltHeight = oneDecimal(theQuilt.Rows * theQuilt.BlockHeight);
  quiltWindow.txtQuiltWidth = oneDecimal(theQuilt.Columns * theQuilt.BlockWidth);
  quiltWindow.txtBlockHeight = oneDecimal(theQuilt.BlockHeight);
  quiltWindow.txtBlockWidth = oneDecimal(theQuilt.BlockWidth);
}

void placeSelectButtons(GridVariant variant) {
  QuiltWindowControls& window = quiltWindow;
  const PictureControl& pic = window.picQuilt;
  // A picture 6000 wide with 10 columns has a pitch of 600 and buttons 590 wide. Button 2 starts
  // 1205 from the picture's left edge when fresh, and 1225 when resized.
  const double columnPitch = pic.Width / theQuilt.Columns;
  const double rowPitch = pic.Height / theQuilt.Rows;
  const bool fresh = variant == GridVariant::fresh;
  const double inset = fresh ? kButtonInset : kButtonInset + kResizedOffset;
  // After a quilt resize with zoomOffFlag other than 1, the buttons are placed but not switched
  // on. Buttons past the row or column count are hidden in either case.
  const bool showThem = fresh || zoomOffFlag == 1;
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    ControlPlace& column = window.btnCol[i];
    if (i < theQuilt.Columns) {
      column.Width = columnPitch - 2 * kButtonInset;
      column.Top = fresh ? 0 : pic.Top - kResizedEdgeGap;
      column.Left = pic.Left + i * columnPitch + inset;
      if (showThem) column.Visible = true;
    } else {
      column.Visible = false;
    }
    ControlPlace& row = window.btnRow[i];
    if (i < theQuilt.Rows) {
      row.Height = rowPitch - 2 * kButtonInset;
      row.Left = fresh ? 0 : pic.Left - kResizedEdgeGap;
      row.Top = pic.Top + i * rowPitch + inset;
      if (showThem) row.Visible = true;
    } else {
      row.Visible = false;
    }
  }
}

void placeCornersAndScrollBars(GridVariant variant) {
  QuiltWindowControls& window = quiltWindow;
  const double pL = window.picQuilt.Left, pT = window.picQuilt.Top;
  const double pW = window.picQuilt.Width, pH = window.picQuilt.Height;
  const double fW = window.fraQuiltPic.Width, fH = window.fraQuiltPic.Height;
  auto place = [](ControlPlace& control, double left, double top) {
    control.Left = left;
    control.Top = top;
  };
  // The corners run top left, top right, bottom left, bottom right. The frame is the picture plus
  // 255 on each side, so fW - 255 is the picture's right edge: for a width of 3000, 3510 - 255 =
  // 3255 = 255 + 3000.
  if (variant == GridVariant::fresh) {
    place(window.btnCorner[0], 0, 0);
    place(window.btnCorner[1], fW - kGridMargin, 0);
    place(window.btnCorner[2], 0, fH - kGridMargin);
    place(window.btnCorner[3], fW - kGridMargin, fH - kGridMargin);
    place(window.scrVQlt, fW - kGridMargin, kGridMargin);
    place(window.scrHQlt, kGridMargin, fH - kGridMargin);
  } else {
    const double before = kResizedEdgeGap;
    place(window.btnCorner[0], pL - before, pT - before);
    place(window.btnCorner[1], pL + pW, pT - before);
    place(window.btnCorner[2], pL - before, pT + pH);
    place(window.btnCorner[3], pL + pW, pT + pH);
    place(window.scrVQlt, pL + pW, pT + kResizedOffset);
    place(window.scrHQlt, pL + kResizedOffset, pT + pH);
  }
  window.scrVQlt.Height = pH;
  window.scrHQlt.Width = pW;
}

void arrangeGrid(GridVariant variant) {
  showSizeLabels();
  theQuilt.BorderSide = 0;
  theQuilt.BorderTop = 0;
  placeSelectButtons(variant);
  placeCornersAndScrollBars(variant);
  // A window resize also comes through the fresh variant; without this test it would empty the
  // whole quilt.
  if (resizeInProgress != 1) {
    for (int column = 0; column < theQuilt.Columns; ++column) {
      for (int row = 0; row < theQuilt.Rows; ++row) {
        if (variant == GridVariant::fresh) {
          clearBlock(column, row);
        } else {
          setBlockGeometry(column, row);
        }
      }
    }
  }
  quiltWindowChanged();
  setActiveBlock(0, 0);
}

}  // namespace

void arrangeMainWindow() {
  QuiltWindowControls& window = quiltWindow;
  // These two edges bound the free space, so they are set before arrangeQuiltFrames measures it.
  window.fraAll.Left = window.Width - window.fraAll.Width - kToolFrameRightMargin;
  window.fraQuiltCtls.Top =
      window.Height - window.fraQuiltCtls.Height - kBlockControlsBottomMargin;
  // Must cover both calls: the first would otherwise finish the mouse selection, the second clear
  // the blocks.
  resizeInProgress = 1;
  arrangeQuiltFrames();
  arrangeQuiltGrid();
  resizeInProgress = 0;
  redrawQuilt();
  // Only switches one of the two views on; the other is not hidden here.
  if (zoomOffFlag != 0) {
    window.fraQuiltPic.Visible = true;
  } else {
    window.picZoom.Visible = true;
  }
  quiltWindowChanged();
}

void arrangeQuiltFrames() {
  QuiltWindowControls& window = quiltWindow;
  if (resizeInProgress != 1) finishMouseSelection(1);
  window.picQuilt.picture().Cls();

  double freeWidth = window.fraAll.Left - kFreeWidthMargin;
  double freeHeight = window.fraQuiltCtls.Top - kFreeHeightMargin;
  // Height over width. Both quilt sides must be above 0, since the width divides here and the
  // ratio divides below.
  const double ratio = static_cast<double>(theQuilt.Height) / theQuilt.Width;
  if (freeWidth < kLeastFreeSide || freeHeight < kLeastFreeSide) {
    freeWidth = kLeastFreeSide;
    freeHeight = kLeastFreeSide;
  }
  // Tries the full free height first and falls back to the full width. With 6000 x 4000 free and a
  // ratio of 0.5, the width would be 8000, so the picture becomes 6000 x 3000.
  double height = freeHeight;
  double width = freeHeight / ratio;
  if (width > freeWidth) {
    width = freeWidth;
    height = freeWidth * ratio;
  }

  ControlPlace& frame = window.fraQuiltPic;
  frame.Width = width + 2 * kGridMargin;
  frame.Height = height + 2 * kGridMargin;
  // Centred between the window's left edge and the tool frame, and below between the tops of the
  // tool frame and the block controls.
  frame.Left = (window.fraAll.Left - frame.Width) / 2;
  frame.Top = window.fraAll.Top + (window.fraQuiltCtls.Top - window.fraAll.Top - frame.Height) / 2;

  // Both pictures get the same place and scale, so a position in quilt inches falls on the same
  // spot in either.
  for (PictureControl* pic : {&window.picQuilt, &window.picStage}) {
    pic->setPlace(kGridMargin, kGridMargin, width, height);
    pic->picture().ScaleWidth = theQuilt.Width;
    pic->picture().ScaleHeight = theQuilt.Height;
  }
  quiltWindowChanged();
}

void arrangeQuiltGrid() { arrangeGrid(GridVariant::fresh); }

void applyQuiltSize() { arrangeGrid(GridVariant::resized); }

void showGridControls(bool visible) {
  QuiltWindowControls& window = quiltWindow;
  // Only buttons of existing rows and columns are switched, so showing the controls does not bring
  // up the spare ones.
  for (int i = 0; i < theQuilt.Rows && i < kMaxQuiltLines; ++i) window.btnRow[i].Visible = visible;
  for (int i = 0; i < theQuilt.Columns && i < kMaxQuiltLines; ++i) {
    window.btnCol[i].Visible = visible;
  }
  for (ControlPlace& corner : window.btnCorner) corner.Visible = visible;
  window.scrVQlt.Visible = visible;
  window.scrHQlt.Visible = visible;
  quiltWindowChanged();
}

void setRippleCombo(int edge, int item) {
  ComboControl& list = edge == 1 ? quiltWindow.cmbEnvBtm : quiltWindow.cmbEnvTop;
  // An item outside the list, which for an empty list is every item, leaves the shown text as it
  // was.
  if (item < 0 || item >= static_cast<int>(list.List.size())) return;
  list.Text = list.List[item];
  quiltWindowChanged();
}

}  // namespace farnolia
