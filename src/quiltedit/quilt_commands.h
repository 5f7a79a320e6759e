#pragma once

// The main window's block-editing and selection commands, one function per control event, so
// that the window only forwards its events here. Scroll bars report their new position; the
// window sets a moved bar back to 0 afterwards, and the change that raises does nothing (the
// repeat bar excepted, which applies the repeat count on every change).

#include <cstdint>

namespace farnolia {

// Mouse on the quilt picture, in quilt inches. A mouse-up selects only while mouseUpGate is 1;
// reading a pattern sets the gate to 0 while its dialog is open and to -3 afterwards, and each
// mouse move raises a negative gate by one and turns -1 into 1.
extern std::int16_t mouseUpGate;
void picQuiltMouseDown(float x, float y);
void picQuiltMouseMove(float x, float y);
void picQuiltMouseUp(float x, float y);

// Place: the button asks for a selection first ("No Selected Blocks"); the menu item does not.
void btnPlaceClick();
void mnuPlaceClick();
// Copy (button and menu): the active block into the clipboard cell; no redraw, no undo step.
void copyClick();
void pasteClick();
// Delete: the button also hides the zoom picture.
void btnDeleteClick();
void mnuDeleteClick();
void btnResetClick();
// Flips act only while controlEventsOn is 1.
void flipHClick();
void flipVClick();
void mnuCWRotateClick();
void mnuCCWRotateClick();

// Scroll bars, by their new position; a position of 0 does nothing.
void scrRotDegChange(int position);
void scrHStretchChange(int position);
void scrVStretchChange(int position);
void scrHScootChange(int position);
void scrVScootChange(int position);
void scrTopRepsChange(int position);
void scrBtmRepsChange(int position);

// The ripple lists apply the index of the entry that matches the list's text.
void cmbEnvTopClick();
void cmbEnvBtmClick();
// The ripple inversion boxes, with the box's new value (0 or 1).
void chkInvTopClick(int value);
void chkInvBtmClick(int value);
// "Re-initialize": clears the ripples of the selected blocks, then sets the ripple controls
// back without their events acting.
void btnRippleResetClick();

// The repeat bar grows the number in txtRowFill by the position (at least 1) and applies it,
// also on the change with position 0. A number outside 1..32767 is refused with a message.
void scrRowFillChange(int position);
// Fill method buttons (0 evenly spaced, 1 to block edges, 2 nested): the method, then the
// repeat count, two undo steps. Refused as a whole when the repeat count is not valid.
void optFillClick(int index);

void btnMaxHClick();
void btnMaxVClick();

// Triangle panel and merging, carried out by the triangle and merge tools.
void optTriDrawClick(int index);
void cmbBlockTrianglesClick();
void btnTriangleRedoClick();
void btnRowFillClick();

// Selection buttons around the quilt picture and the Select menu; each redraws the outlines.
void btnRowClick(int row);
void btnColClick(int column);
void btnCornerClick(int index);  // 0 top left .. 3 bottom right
void mnuAlternatingRowsClick();
void mnuAlternatingColumnsClick();
// 0 "Odd Blocks on Odd Rows", 1 "Even Blocks on Odd Rows", 2 "Odd Blocks on Even Rows",
// 3 "Even Blocks on Even Rows" (counted from one).
void mnuAlternatingBlocksClick(int index);
// 0 "Border", 1 "Corners", 2 "Borders with no Corners".
void mnuBorderSelClick(int index);
void mnuSelectClick();
void mnuClearClick();
void mnuCheckerBoardClick();
void mnuOppositeClick();

}  // namespace farnolia
