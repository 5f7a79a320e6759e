/*
 * Turns control events into changes of the selection and of the selected blocks. Edit handlers
 * such as the flips and scroll bars end in applyToSelected with an operation code and an amount;
 * selection handlers end in selectBlocks, or in selectAtPoint with a point made up to lie in a
 * margin corner. Mouse-down, move and up share the rubber band and quiltDragPoints, and
 * mouseUpGate decides whether the up selects. Several handlers first check controlEventsOn, so
 * that the program can write their controls without editing blocks.
 */
#include "quiltedit/quilt_commands.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "pattern/helpers.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_operation.h"
#include "quiltedit/block_selection.h"
#include "quiltedit/block_triangles.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/merge_blocks.h"
#include "quiltedit/mouse_selection.h"
#include "shell/preferences.h"

namespace farnolia {

std::int16_t mouseUpGate = 1;

namespace {

constexpr int kMostRepeats = 32767;

bool eventsOn() { return controlEventsOn == 1; }

// Hides the zoom picture. While zoomed in, the quilt's frame is hidden too, so zoom is switched
// off instead: hiding the zoom picture alone would leave the picture area blank.
void hideZoomPicture() {
  if (zoomOffFlag == 0) {
    setZoomBox(0);
    return;
  }
  quiltWindow.picZoom.Visible = false;
  quiltWindowChanged();
}

// The number in txtRowFill when it is a repeat count the blocks can hold; otherwise the user
// is told and nothing is returned.
std::optional<float> typedRepeatCount() {
  // The range test uses the rounded number, but the number as typed is returned: 2.6 is tested as
  // 3 and returned as 2.6, while 0.5 rounds to the even 0 and is refused.
  const double typed = leadingNumber(quiltEditControls.txtRowFill);
  const double count = roundHalfEven(typed);
  if (count >= 1 && count <= kMostRepeats) return static_cast<float>(typed);
  askUser("Repeat Count", "The number of repeats must be from 1 to 32767.", "", "OK", "");
  return std::nullopt;
}

void applyRepeatCount() {
  if (const std::optional<float> count = typedRepeatCount()) {
    applyToSelected(opRepeatCount, *count);
  }
}

// The index of the last list entry equal to the list's text; 0 when none is.
int matchingEntry(const ComboControl& list) {
  // The search runs on after a match, so of two equal entries the later index wins.
  int found = 0;
  for (std::size_t i = 0; i < list.List.size(); ++i) {
    if (list.List[i] == list.Text) found = static_cast<int>(i);
  }
  return found;
}

// Setting a moved bar back to 0 raises another change; without this test it would run the
// operation a second time with an amount of 0.
void applyOnMove(std::int16_t code, int position, float amount) {
  if (position != 0) applyToSelected(code, amount);
}

void selectAndOutline(int mode, int firstCol, int firstRow, int lastCol, int lastRow) {
  selectBlocks(mode, firstCol, firstRow, lastCol, lastRow);
  redrawOutlines();
}

void selectWholeQuilt(int mode) {
  selectAndOutline(mode, 0, 0, theQuilt.Columns - 1, theQuilt.Rows - 1);
}

// A Select menu command first drops a band left over from a mouse-up the gate held back, so
// the command acts on what it names.
void menuSelectWholeQuilt(int mode) {
  cancelRubberBand();
  selectWholeQuilt(mode);
}

void menuSelectAtPoint(float x, float y) {
  cancelRubberBand();
  selectAtPoint(x, y);
}

// Two block widths past Columns * BlockWidth, so the point is clear of the last column: 4 columns
// of 10 inches end at 40 and this gives 60.
float beyondLastColumn() { return static_cast<float>(theQuilt.Columns + 2) * theQuilt.BlockWidth; }
float beyondLastRow() { return static_cast<float>(theQuilt.Rows + 2) * theQuilt.BlockHeight; }

}  // namespace

void picQuiltMouseDown(float x, float y) {
  hideZoomPicture();
  quiltDragPoints.downX = x;
  quiltDragPoints.downY = y;
  beginRubberBand(x, y);
}

void picQuiltMouseMove(float x, float y) {
  dragRubberBand(x, y);
  // A gate of -3 goes to -2, then -1, then 1, so the third move opens it. It steps over 0, because
  // 0 is the closed state that moves leave alone.
  if (mouseUpGate < -1) {
    ++mouseUpGate;
  } else if (mouseUpGate == -1) {
    mouseUpGate = 1;
  }
}

void picQuiltMouseUp(float x, float y) {
  quiltDragPoints.upX = x;
  quiltDragPoints.upY = y;
  // The up point is noted above even when the gate is closed. In that case nothing here ends the
  // band begun at mouse-down, which is why the menu commands cancel it.
  if (mouseUpGate == 1) selectAtPoint(x, y);
}

void btnPlaceClick() {
  if (!anyBlockSelected()) {
    askUser("No Selected Blocks", "To place a pattern, select at least one block.", "", "OK", "");
    return;
  }
  applyToSelected(opPlace, 0);
}

void mnuPlaceClick() { applyToSelected(opPlace, 0); }
// The zeros do not name the block to copy: the source is activeBlock, whatever is selected.
void copyClick() { blockOperation(opCopy, 0, 0, 0); }
void pasteClick() { applyToSelected(opPaste, 0); }

// Zoom ends first: the delete's redraw would otherwise zoom in on a selection that is gone.
void btnDeleteClick() {
  hideZoomPicture();
  applyToSelected(opDelete, 0);
}

void mnuDeleteClick() { applyToSelected(opDelete, 0); }
void btnResetClick() { applyToSelected(opReset, 0); }

void flipHClick() {
  if (eventsOn()) applyToSelected(opFlipH, 0);
}

void flipVClick() {
  if (eventsOn()) applyToSelected(opFlipV, 0);
}

void mnuCWRotateClick() { applyToSelected(opRotate, -90); }
void mnuCCWRotateClick() { applyToSelected(opRotate, 90); }

// The position is a distance moved, not an angle to set: at position 3 the selected blocks are
// given a rotation of three times rotateStep.
void scrRotDegChange(int position) {
  applyOnMove(opRotate, position, static_cast<float>(position) * rotateStep);
}
void scrHStretchChange(int position) {
  applyOnMove(opStretchH, position, static_cast<float>(position) * stretchStep);
}
void scrVStretchChange(int position) {
  applyOnMove(opStretchV, position, static_cast<float>(position) * stretchStep);
}
// The sign is turned for both scoot bars: position 2 gives an amount of -2 * scootStep.
void scrHScootChange(int position) {
  applyOnMove(opScootH, position, -static_cast<float>(position) * scootStep);
}
void scrVScootChange(int position) {
  applyOnMove(opScootV, position, -static_cast<float>(position) * scootStep);
}
void scrTopRepsChange(int position) {
  applyOnMove(opRippleCountTop, position, static_cast<float>(position) / 2);
}
void scrBtmRepsChange(int position) {
  applyOnMove(opRippleCountBottom, position, static_cast<float>(position) / 2);
}

void cmbEnvTopClick() {
  if (eventsOn()) {
    applyToSelected(opRippleTypeTop, static_cast<float>(matchingEntry(quiltWindow.cmbEnvTop)));
  }
}

void cmbEnvBtmClick() {
  if (eventsOn()) {
    applyToSelected(opRippleTypeBottom, static_cast<float>(matchingEntry(quiltWindow.cmbEnvBtm)));
  }
}

// The new value is stored even while events are off, so quiltEditControls keeps up with the box;
// only the block operation is held back.
void chkInvTopClick(int value) {
  quiltEditControls.chkInvTop = value;
  if (eventsOn()) applyToSelected(opRippleInvertTop, static_cast<float>(value));
}

void chkInvBtmClick(int value) {
  quiltEditControls.chkInvBtm = value;
  if (eventsOn()) applyToSelected(opRippleInvertBottom, static_cast<float>(value));
}

void btnRippleResetClick() {
  applyToSelected(opRippleReset, 0);
  // Events stay off until quiltWindowChanged has run, so handlers that check the flag do not apply
  // these defaults to the blocks as edits. The flag ends at 1 whatever it was on entry.
  controlEventsOn = 0;
  quiltWindow.cmbEnvTop.Text = kRippleTypeNames[rtNormal];
  quiltWindow.cmbEnvBtm.Text = kRippleTypeNames[rtNormal];
  quiltEditControls.txtTopReps = "1";
  quiltEditControls.txtBtmReps = "1";
  quiltEditControls.chkInvTop = 0;
  quiltEditControls.chkInvBtm = 0;
  quiltEditControls.chkBtmEn = 0;
  quiltWindowChanged();
  controlEventsOn = 1;
}

void scrRowFillChange(int position) {
  if (!eventsOn()) return;
  if (position != 0) {
    // The text is changed first and then read back by applyRepeatCount. From "3", position 2 gives
    // 5, and position -5 gives -2, which is raised to 1.
    const double grown = leadingNumber(quiltEditControls.txtRowFill) + position;
    quiltEditControls.txtRowFill = formatGeneral(std::max(1.0, grown));
  }
  applyRepeatCount();
}

void optFillClick(int index) {
  if (!eventsOn()) return;
  // The count is checked before the method is applied, so a refused count leaves the fill method
  // of the blocks unchanged too.
  const std::optional<float> count = typedRepeatCount();
  if (!count) return;
  applyToSelected(opFillMethod, static_cast<float>(index));
  applyToSelected(opRepeatCount, *count);
}

void btnMaxHClick() { applyToSelected(opMaxH, 1); }
void btnMaxVClick() { applyToSelected(opMaxV, 1); }

void optTriDrawClick(int index) { triangleCheckClick(index); }
void cmbBlockTrianglesClick() { setBlockTriangles(); }
void btnTriangleRedoClick() { setBlockTriangles(); }
void btnRowFillClick() { mergeBlocks(); }

void btnRowClick(int row) { selectAndOutline(smSelect, 0, row, theQuilt.Columns - 1, row); }
void btnColClick(int column) { selectAndOutline(smSelect, column, 0, column, theQuilt.Rows - 1); }

void btnCornerClick(int index) {
  static constexpr int kCornerModes[] = {smSelect, smBorderCycle, smCheckerBoard, smInvert};
  if (index >= 0 && index < 4) selectWholeQuilt(kCornerModes[index]);
}

void mnuAlternatingRowsClick() { menuSelectWholeQuilt(smAlternatingRows); }
void mnuAlternatingColumnsClick() { menuSelectWholeQuilt(smAlternatingColumns); }

void mnuAlternatingBlocksClick(int index) {
  // Relies on the four mode values following one another in menu order. The mode names count from
  // zero and the menu from one, so index 0, even columns and rows, is the menu's odd blocks on odd
  // rows.
  if (index >= 0 && index < 4) menuSelectWholeQuilt(smEvenColumnsEvenRows + index);
}

void mnuBorderSelClick(int index) {
  // The same holds here: the three border modes must stay consecutive from smBorder, in the order
  // of the menu.
  if (index >= 0 && index < 3) menuSelectWholeQuilt(smBorder + index);
}

// These four commands reuse the margin rule for mouse points: top left selects all, top right
// none, bottom left a checker board and bottom right the opposite.
void mnuSelectClick() { menuSelectAtPoint(-1, -1); }
void mnuClearClick() { menuSelectAtPoint(beyondLastColumn(), -1); }
void mnuCheckerBoardClick() { menuSelectAtPoint(-1, beyondLastRow()); }
void mnuOppositeClick() { menuSelectAtPoint(beyondLastColumn(), beyondLastRow()); }

}  // namespace farnolia
