/*
 * Turns an operation code, a cell and a value into changes of that cell's settings in blockGrid.
 * blockOperation looks up the code's guard, checks the cell against it and hands over to
 * runEffect, which picks the helper. Some helpers reach beyond the cell: they read the pattern
 * selection, the clipboard or the edit controls, write captions back, or treat a whole merged
 * range when the cell is its anchor.
 */
#include "quiltedit/block_operation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "quiltedit/block_triangles.h"
#include "quiltedit/edit_controls.h"
#include "quiltedit/mouse_selection.h"

namespace farnolia {

namespace {

bool inGrid(int column, int row) {
  return column >= 0 && column < kGridCells && row >= 0 && row < kGridCells;
}

bool eventsOn() { return controlEventsOn == 1; }

// The whole number a value rounds to, when it lies within [low, high].
bool roundedWithin(double value, double low, double high, int& result) {
  // Rounding comes before the range check, so with a limit of 255 the value 255.4 passes as 255
  // and 255.6 fails as 256. The check comes before the cast, since casting an out-of-range double
  // to int is undefined.
  const double rounded = roundHalfEven(value);
  if (!(rounded >= low && rounded <= high)) return false;  // NaN fails too
  result = static_cast<int>(rounded);
  return true;
}

// Stores a float sum only when it stays finite, so a block never holds an infinity or NaN.
void storeFinite(float& field, float value) {
  if (std::isfinite(value)) field = value;
}

std::string repeatCaption(float repeats) { return " " + formatSingle(repeats); }

// Calls visit(column, row) for every cell of the merged range that block (column, row)
// anchors, or for the block alone when it is not an anchor. The range is read once from the
// anchor and kept within the quilt, so a damaged range from a file cannot reach other cells.
template <class Visit>
void forEachCellOfRange(int column, int row, Visit visit) {
  const Block& block = blockGrid(column, row);
  if (block.Merged != msAnchor) {
    visit(column, row);
    return;
  }
  const int lastColumn = std::min<int>(block.MergeCol, theQuilt.Columns - 1);
  const int lastRow = std::min<int>(block.MergeRow, theQuilt.Rows - 1);
  const int firstColumn = block.col;
  for (int i = firstColumn; i <= lastColumn; ++i) {
    // The anchor's row is read again for each column; clearing keeps it the anchor's own.
    for (int j = blockGrid(column, row).row; j <= lastRow; ++j) visit(i, j);
  }
}

void clearRange(int column, int row) {
  forEachCellOfRange(column, row, [](int i, int j) { clearBlock(i, j); });
}

// Copies the pattern and its sizes from the pattern selection and takes shaping, ripples and
// copies back to plain. NestMode, TriangleMode and the selection flag are left alone, so a block
// set up for triangles keeps that layout for its new pattern.
void place(int column, int row) {
  const Block& source = patternSelectionCell();
  Block& block = blockGrid(column, row);
  if (source.Pattern.empty() || block.Merged == msCovered) return;
  block.Pattern = source.Pattern;
  block.Qty = 1;
  block.PatHeight = source.PatHeight;
  block.PatWidth = source.PatWidth;
  block.EndToEnd = source.EndToEnd;
  fitPatternToBlock(column, row);
  resetShaping(block);
  resetRipples(block);
}

void copyActiveBlock() {
  const int column = activeBlock.col;
  const int row = activeBlock.row;
  if (!inGrid(column, row)) return;
  if (blockGrid(column, row).Merged == msAnchor) {
    askUser("Cannot Copy", "Sorry, KT Cannot copy from merged cells.", "", "OK", "");
    return;
  }
  copyBlockSettings(column, row, kClipboardCol, kClipboardRow);
}

// An empty clipboard is passed over silently, while a merged target, anchor or covered, is refused
// with a message. The block takes over the clipboard's size along with its settings.
void paste(int column, int row) {
  if (clipboardCell().Pattern.empty()) return;
  Block& block = blockGrid(column, row);
  if (block.Merged != msNormal) {
    askUser("Cannot Paste", "Sorry, KT Cannot paste into merged cells.", "", "OK", "");
    return;
  }
  copyBlockSettings(kClipboardCol, kClipboardRow, column, row);
  block.col = static_cast<std::uint8_t>(column);
  block.row = static_cast<std::uint8_t>(row);
}

// Clears the block, with its merged range if it is an anchor, and places the same pattern anew.
// Path and selection flag are copied first because clearing wipes both.
void reset(int column, int row) {
  const std::string path = blockGrid(column, row).Pattern;
  const std::uint8_t selected = blockGrid(column, row).Selected;
  clearRange(column, row);
  Block& block = blockGrid(column, row);
  block.Selected = selected;
  // A pattern that can no longer be read leaves the block empty (the selection keeps its own).
  if (!path.empty() && readPatternForQuilt(path)) place(column, row);
  block.ScaleH = 1;
  block.ScaleV = 1;
  block.Qty = 1;
  quiltEditControls.lblRotateDeg = "0";
}

// A sum outside the 16-bit range is ignored, leaving angle and label as they were. The label is
// filled from the stored angle, not from the sum.
void rotate(Block& block, float degrees) {
  int turned = 0;
  if (!roundedWithin(static_cast<float>(block.Rotate() + degrees), INT16_MIN, INT16_MAX, turned)) {
    return;
  }
  block.setRotate(static_cast<std::int16_t>(turned));
  quiltEditControls.lblRotateDeg = formatInteger(block.Rotate());
}

void stretch(Block& block, bool horizontal, float amount) {
  float& changed = horizontal ? block.ScaleH : block.ScaleV;
  float& other = horizontal ? block.ScaleV : block.ScaleH;
  storeFinite(changed, changed + amount);
  // The lock makes both stretches equal and does not keep their ratio: from ScaleH 1 and ScaleV 2,
  // adding 0.25 horizontally gives 1.25 for both.
  if (arLockFlag == 1) other = changed;
}

void setByte(std::uint8_t& field, float value) {
  int byte = 0;
  if (roundedWithin(value, 0, 255, byte)) field = static_cast<std::uint8_t>(byte);
}

void addTopRepeats(Block& block, float amount) {
  block.setRepT(block.RepT() + amount);
  quiltEditControls.txtTopReps = repeatCaption(block.RepT());
  // While this box is ticked the bottom count follows the top one, and its own value is
  // overwritten.
  if (quiltEditControls.chkBtmEn == 1) {
    block.setRepB(block.RepT());
    quiltEditControls.txtBtmReps = repeatCaption(block.RepB());
  }
}

void addBottomRepeats(Block& block, float amount) {
  block.setRepB(block.RepB() + amount);
  quiltEditControls.txtBtmReps = repeatCaption(block.RepB());
}

// Maps the control's value to a sign, 0 to 1 and 1 to -1; other values change nothing. The sign is
// set, not flipped, so repeating the operation has no further effect.
void setInversion(std::int16_t& field, float value) {
  if (value == 0) field = 1;
  if (value == 1) field = -1;
}

void setRepeatCount(Block& block, float value) {
  int count = 0;
  if (roundedWithin(value, INT16_MIN, INT16_MAX, count)) block.Qty = static_cast<std::int16_t>(count);
}

// The pattern's horizontal size that a fill stretches to the block: its width, or with
// "by Ends" the distance between its first and last points when they are apart.
float fillSpan(const Block& block) {
  if (quiltEditControls.chkByEnds != 0 && !endsMeetAlongRun(block)) return block.EndToEnd;
  return block.PatWidth;
}

void fillWidth(Block& block) {
  // Solved so that span x PermaScaleH x ScaleH equals the block's width: width 12, span 4 and
  // PermaScaleH 1.5 give 12 / 4 / 1.5 = 2. A span of 0 gives an infinity or NaN, which storeFinite
  // drops, so the old stretch stays.
  storeFinite(block.ScaleH, block.Width / fillSpan(block) / block.PermaScaleH);
  if (arLockFlag == 1) block.ScaleV = block.ScaleH;
}

// Sizes the pattern's horizontal span to the block's height: height 9, span 3 and PermaScaleV 1
// give ScaleH 3.
void fillTurnedSide(Block& block) {
  storeFinite(block.ScaleH, block.Height / fillSpan(block) / block.PermaScaleV);
  if (arLockFlag == 1) block.ScaleV = block.ScaleH;
}

void fillHeight(Block& block) {
  storeFinite(block.ScaleV, block.Height / block.PatHeight / block.PermaScaleV);
  if (arLockFlag == 1) block.ScaleH = block.ScaleV;
}

// Packs the triangle options into the bits of TriangleMode, taking just those that the layout has.
// With options 0 and 2 at 1, Diagonal 1 gives 1 + 4 = 5; Criss Cross with all four at 1 gives 15.
// Another triangleType changes NestMode and keeps the old bits.
void setTriangles(Block& block) {
  block.NestMode = static_cast<std::uint8_t>(triangleType);
  const auto& k = quiltEditControls.optTriDraw;
  switch (triangleType) {
    case nmDiagonal1:
      block.TriangleMode = static_cast<std::uint8_t>(k[0] + 4 * k[2]);
      break;
    case nmDiagonal2:
      block.TriangleMode = static_cast<std::uint8_t>(2 * k[1] + 8 * k[3]);
      break;
    case nmCrissCross:
      block.TriangleMode = static_cast<std::uint8_t>(k[0] + 2 * k[1] + 4 * k[2] + 8 * k[3]);
      break;
    default:
      break;
  }
}

void dissolveIntoSelection(int column, int row) {
  forEachCellOfRange(column, row, [](int i, int j) {
    clearBlock(i, j);
    // Set after clearBlock, which resets it to 0. The cells end up empty, unmerged and selected
    // one by one.
    blockGrid(i, j).Selected = 1;
  });
}

// The first drawn point goes onto the block's leading edge: the left (top) edge when the
// pattern runs rightwards (downwards), else the right (bottom) one. A pattern whose ends meet
// runs nowhere: it keeps its place in the block instead of hanging half out of it.
void alignEndsH(Block& block) {
  if (endsMeetAlongRun(block)) return;
  const float edge = block.FirstX < block.LastX ? block.Left : block.Right;
  // Replaces the old scoot instead of adding to it. With Left 10 and a pattern running from 14 to
  // 30 the scoot is -4; with Right 40 and a run from 38 to 12 it is 2.
  storeFinite(block.ScootH, edge - block.FirstX);
}

void alignEndsV(Block& block) {
  if (endsMeetAlongRun(block)) return;
  const float edge = block.FirstY < block.LastY ? block.Top : block.Bottom;
  storeFinite(block.ScootV, edge - block.FirstY);
}

// What has to hold before a code may run: nothing, a pattern in the block, or a pattern while
// control events are on.
enum class Guard { None, Pattern, PatternAndEvents };

// The guard of each code with an effect; false for codes without one.
bool guardOf(std::int16_t code, Guard& guard) {
  switch (code) {
    case opPlace:
    case opCopy:
    case opDelete:
    case opReset:
    case opPaste:
    case opTriangles:
    case opSelectMergeRange:
    case opRippleReset:
      guard = Guard::None;
      return true;
    case opRotate:
    case opRippleCountTop:
    case opRippleCountBottom:
    case opRepeatCount:
      guard = Guard::Pattern;
      return true;
    case opFlipH:
    case opFlipV:
    case opStretchH:
    case opStretchV:
    case opScootH:
    case opScootV:
    case opRippleTypeTop:
    case opRippleTypeBottom:
    case opRippleInvertTop:
    case opRippleInvertBottom:
    case opFillMethod:
    case opMaxH:
    case opMaxV:
    case opMaxTurnedSide:
    case opAlignEndsH:
    case opAlignEndsV:
      guard = Guard::PatternAndEvents;
      return true;
    default:
      return false;
  }
}

bool passes(Guard guard, const Block& block) {
  if (guard == Guard::None) return true;
  if (!block.hasPattern()) return false;
  return guard == Guard::Pattern || eventsOn();
}

void runEffect(std::int16_t code, int column, int row, float value) {
  Block& block = blockGrid(column, row);
  switch (code) {
    case opPlace: place(column, row); break;
    case opCopy: copyActiveBlock(); break;
    case opDelete: clearRange(column, row); break;
    case opReset: reset(column, row); break;
    case opPaste: paste(column, row); break;
    case opFlipH: block.FlipH = static_cast<std::int16_t>(-block.FlipH); break;
    case opFlipV: block.FlipV = static_cast<std::int16_t>(-block.FlipV); break;
    case opRotate: rotate(block, value); break;
    case opStretchH: stretch(block, true, value); break;
    case opStretchV: stretch(block, false, value); break;
    case opScootH: storeFinite(block.ScootH, block.ScootH + value); break;
    case opScootV: storeFinite(block.ScootV, block.ScootV + value); break;
    case opRippleTypeTop: setByte(block.ENVT, value); break;
    case opRippleTypeBottom: setByte(block.ENVB, value); break;
    case opRippleCountTop: addTopRepeats(block, value); break;
    case opRippleCountBottom: addBottomRepeats(block, value); break;
    case opRippleInvertTop: setInversion(block.InvT, value); break;
    case opRippleInvertBottom: setInversion(block.InvB, value); break;
    case opRepeatCount: setRepeatCount(block, value); break;
    case opFillMethod: setByte(block.NestMode, value); break;
    case opMaxH: fillWidth(block); break;
    case opMaxV: fillHeight(block); break;
    case opTriangles: setTriangles(block); break;
    case opSelectMergeRange: dissolveIntoSelection(column, row); break;
    case opMaxTurnedSide: fillTurnedSide(block); break;
    case opAlignEndsH: alignEndsH(block); break;
    case opAlignEndsV: alignEndsV(block); break;
    case opRippleReset: resetRipples(block); break;
    default: break;
  }
}

}  // namespace

// A width of 8 puts the limit at 2: ends 1.9 apart meet, ends 2 apart do not. The negated
// comparison makes NaN count as meeting. With both values 0 the ends count as apart, and the fills
// then rely on storeFinite to drop the division by 0.
bool endsMeetAlongRun(const Block& block) {
  return !(block.EndToEnd >= kLeastEndSpanShare * block.PatWidth);
}

void applyToSelected(std::int16_t code, float value) {
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      // Flags are read as the loop reaches each cell, so one operation can decide what happens to
      // later cells. Deleting an anchor unselects the cells it covered, and they are then passed
      // over; opSelectMergeRange leaves them selected and unmerged, so each is cleared again, with
      // the same result.
      const Block& block = blockGrid(column, row);
      if (block.Selected == 1 && block.Merged != msCovered) {
        blockOperation(code, column, row, value);
      }
    }
  }
  redrawQuilt();
  writeQuiltUndo();
}

void blockOperation(std::int16_t code, int column, int row, float value) {
  Guard guard = Guard::None;
  if (!guardOf(code, guard)) return;
  if (code != opCopy && !inGrid(column, row)) return;
  if (code != opCopy && !passes(guard, blockGrid(column, row))) return;
  runEffect(code, column, row, value);
}

void copyBlockSettings(int sourceColumn, int sourceRow, int destinationColumn,
                       int destinationRow) {
  if (!inGrid(sourceColumn, sourceRow) || !inGrid(destinationColumn, destinationRow)) return;
  const Block& source = blockGrid(sourceColumn, sourceRow);
  Block& destination = blockGrid(destinationColumn, destinationRow);
  destination.Width = source.Width;
  destination.Height = source.Height;
  destination.Pattern = source.Pattern;
  destination.ScootH = source.ScootH;
  destination.ScootV = source.ScootV;
  destination.FlipH = source.FlipH;
  destination.FlipV = source.FlipV;
  destination.ScaleH = source.ScaleH;
  destination.ScaleV = source.ScaleV;
  destination.setRotate(source.Rotate());
  destination.Qty = source.Qty;
  destination.NestMode = source.NestMode;
  destination.ENVT = source.ENVT;
  destination.ENVB = source.ENVB;
  destination.setRepT(source.RepT());
  destination.setRepB(source.RepB());
  destination.InvT = source.InvT;
  destination.InvB = source.InvB;
  // The copy is a plain block even when its source belongs to a merged range; MergeCol and
  // MergeRow are not carried over.
  destination.Merged = msNormal;
  destination.TriangleMode = source.TriangleMode;
  fitPatternToBlock(destinationColumn, destinationRow);
  // Written after the fit, so the source's sizes stand whatever the fit leaves in these fields.
  destination.PatWidth = source.PatWidth;
  destination.PatHeight = source.PatHeight;
  destination.EndToEnd = source.EndToEnd;
}

}  // namespace farnolia
