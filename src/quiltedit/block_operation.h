#pragma once

// The block-operation engine: every change to the pattern settings of a block is one numbered
// operation on one cell of blockGrid. applyToSelected runs one operation over the selected
// blocks of the quilt and then redraws and records one undo step; the quilt tools call
// blockOperation block by block and redraw and record undo themselves.

#include <cstdint>

#include "quilt/block.h"

namespace farnolia {

enum BlockOpCode : std::int16_t {
  opPlace = 0,
  opCopy = 1,
  opDelete = 3,
  opReset = 4,
  opPaste = 5,
  opFlipH = 6,
  opFlipV = 7,
  opRotate = 8,
  opStretchH = 10,
  opStretchV = 11,
  opScootH = 12,
  opScootV = 13,
  opRippleTypeTop = 14,
  opRippleTypeBottom = 15,
  opRippleCountTop = 16,
  opRippleCountBottom = 17,
  opRippleInvertTop = 18,
  opRippleInvertBottom = 19,
  opRepeatCount = 20,
  opFillMethod = 21,
  opMaxH = 22,
  opMaxV = 23,
  opTriangles = 24,
  opSelectMergeRange = 25,
  opMaxTurnedSide = 29,
  opAlignEndsH = 50,
  opAlignEndsV = 51,
  opRippleReset = 200,
};

// A pattern's first and last points that lie closer together than this share of its size are
// taken to meet: the pattern is closed (or nearly), so stretching it by its ends, aligning its
// ends with the block's edges or fitting it as a border corner would divide by a length close
// to 0 and throw it far out of its block.
inline constexpr float kLeastEndSpanShare = 0.25f;

// The ends of the block's pattern meet along its own horizontal (the direction a border side
// runs): |x first - x last| below kLeastEndSpanShare of the pattern's width.
bool endsMeetAlongRun(const Block& block);

// Runs `code` on every selected block of the quilt that is not a covered cell of a merged range
// (columns outer, rows inner), then redraws the quilt and writes one quilt undo snapshot, also
// when nothing was selected or changed.
void applyToSelected(std::int16_t code, float value);

// Runs `code` on block (column, row): no drawing, no undo. A code without an effect, or a block
// that fails the code's guard (a pattern in the block, controls' events on), is left alone
// without a message. Copy ignores the cell and copies the active block.
void blockOperation(std::int16_t code, int column, int row, float value);

// Copies the pattern and settings of one cell into another; the destination keeps its place
// and selection but takes the source's size, and is refitted.
void copyBlockSettings(int sourceColumn, int sourceRow, int destinationColumn,
                       int destinationRow);

}  // namespace farnolia
