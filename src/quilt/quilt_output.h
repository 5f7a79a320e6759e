#pragma once

// The quilt leaving the quilt window: its patterned blocks rendered as straight lines in quilt
// inches into the flat line table, for export and for the machine, with the place and size of
// the output for the machine placement; and the start of printing.

#include <cstdint>

namespace farnolia {

// 1: output and printing take every block that has a pattern; 0: only the selected ones.
extern std::int32_t outputAllBlocks;

// Renders cell (column, row) with the renderer its NestMode calls for: an ordinary block below
// 5, a triangle block from 5 up.
void renderQuiltBlock(int column, int row, std::int32_t mode);

// 0 when no block of the quilt has a pattern (outputAllBlocks keeps its value); otherwise 1,
// with outputAllBlocks 0 when some selected block has a pattern and 1 when none has.
std::int16_t checkOutputScope();

// Empties flatLines and renders the output blocks into it, row by row and left to right. When
// some block went out, the output-extent values describe the lines and the rectangle of whole
// blocks they came from; otherwise flatLineCount is 0 and those values keep their old ones.
// Lines beyond the table's capacity are dropped and the user is told once.
void buildQuiltSegments();

// The Print button and menu item: opens the print wizard on the output scope; for a quilt
// without patterns it only tells the user that there is nothing to print.
void startQuiltOutput();

}  // namespace farnolia
