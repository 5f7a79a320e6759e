/*
 * Holds the main window state that the quilt code works on and the actions that keep it
 * consistent. Code changes quiltWindow and then calls quiltWindowChanged, which runs the single
 * registered handler so that a window can catch up. Switching the zoom swaps the visible picture
 * before the redraw, and showing a block's settings holds controlEventsOn at 0 until the controls
 * are filled.
 */
#include "quilt/quilt_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/number_text.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_redraw.h"
#include "quiltedit/edit_controls.h"
#include "platform/twips_layout.h"

namespace farnolia {

QuiltWindowControls quiltWindow;
std::int32_t zoomOffFlag = 1;
std::int16_t controlEventsOn = 0;
std::int32_t suppressSelectFlag = 0;

namespace {
// A static inside the function is built on first use, so the handler exists even if another
// global's constructor asks for it during start-up.
std::function<void()>& changeHandler() {
  static std::function<void()> handler;
  return handler;
}

int pixelsOf(double twips) { return std::max(1, twipsToPixels(twips)); }
}  // namespace

QuiltWindowControls::QuiltWindowControls() {
  fraAll = {.Left = 9840, .Top = 120, .Width = 2650, .Height = 7400};
  fraQuiltCtls = {.Left = 120, .Top = 8620, .Width = 9600, .Height = 1200};
  fraEnvelopes.Visible = fraBlockMerger.Visible = fraTriangles.Visible = false;
  picZoom.Visible = false;
  for (ControlPlace& button : btnCol) button.Height = kGridControlThickness;
  for (ControlPlace& button : btnRow) button.Width = kGridControlThickness;
  for (ControlPlace& corner : btnCorner) {
    corner.Width = kGridControlThickness;
    corner.Height = kGridControlThickness;
  }
  scrVQlt.Width = kGridControlThickness;
  scrHQlt.Height = kGridControlThickness;
}

// picture_ points into the object itself, so a member-wise copy would still draw on the first
// object's picture; copying is therefore deleted.
PictureControl::PictureControl() : picture_(&own_) {}

void PictureControl::setSize(double widthTwips, double heightTwips) {
  Width = widthTwips;
  Height = heightTwips;
  picture_->resize(pixelsOf(widthTwips), pixelsOf(heightTwips));
}

void PictureControl::setPlace(double left, double top, double widthTwips, double heightTwips) {
  Left = left;
  Top = top;
  setSize(widthTwips, heightTwips);
}

// The shown picture is not owned. It must live until another bind replaces it, and still exist
// during that call, because its content is copied from it.
void PictureControl::bind(Picture* shown) {
  Picture* next = shown ? shown : &own_;
  if (next == picture_) return;
  *next = *picture_;  // image, scale and drawing state carry over
  picture_ = next;
}

void ProgressBarControl::setValue(int value) {
  value_ = value;
  quiltWindowChanged();
}

void quiltWindowChanged() {
  // Calling an empty std::function throws, so having no handler is tested first.
  if (changeHandler()) changeHandler()();
}

void setQuiltWindowChangeHandler(std::function<void()> handler) {
  changeHandler() = std::move(handler);
}

void chkZoomClick() {
  QuiltWindowControls& window = quiltWindow;
  if (window.chkZoom == 1) {
    zoomOffFlag = 0;
    window.picZoom.picture().Cls();
    window.fraQuiltPic.Visible = false;
    window.picZoom.Visible = true;
    showGridControls(false);
  } else {
    zoomOffFlag = 1;
    window.picZoom.Visible = false;
    window.fraQuiltPic.Visible = true;
    showGridControls(true);
  }
  quiltWindowChanged();
  redrawQuilt();
}

void setZoomBox(int value) {
  quiltWindow.chkZoom = value;
  chkZoomClick();
}

namespace {
std::string rippleName(int type) {
  // A type past the last name gives an empty text instead of a read beyond the table.
  return type < static_cast<int>(kRippleTypeNames.size()) ? kRippleTypeNames[type] : "";
}
}  // namespace

void showBlockSettings(int column, int row) {
  controlEventsOn = 0;
  if (column >= 0 && column < theQuilt.Columns && row >= 0 && row < theQuilt.Rows) {
    const Block& block = blockGrid(column, row);
    const bool patterned = block.hasPattern();
    quiltWindow.cmbEnvTop.Text = rippleName(patterned ? block.ENVT : int{rtNormal});
    quiltWindow.cmbEnvBtm.Text = rippleName(patterned ? block.ENVB : int{rtNormal});
    QuiltEditControls& controls = quiltEditControls;
    // Maps the sign to a tick: InvT 1 gives 0 and InvT -1 gives 1.
    controls.chkInvTop = patterned ? (1 - block.InvT) / 2 : 0;
    controls.chkInvBtm = patterned ? (1 - block.InvB) / 2 : 0;
    controls.lblRotateDeg = patterned ? formatInteger(block.Rotate()) : "0";
    controls.txtTopReps = patterned ? " " + formatSingle(block.RepT()) : "1";
    controls.txtBtmReps = patterned ? " " + formatSingle(block.RepB()) : "1";
    controls.txtRowFill = patterned ? formatInteger(block.Qty) : "1";
    // Called while controlEventsOn is still 0, so that the window's own filling of its controls is
    // not taken for a change by the user.
    quiltWindowChanged();
  }
  controlEventsOn = 1;
}

}  // namespace farnolia
