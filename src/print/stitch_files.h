#pragma once

// The single entry through which the block renderers hand over the lines of a block pattern:
// to the print road's temporary stitch files, or to the flat line table for export and the
// machine.

#include <cstdint>

namespace farnolia {

// Takes one rendered line in quilt inches. Render modes 3, 5 and 6 store it in flatLines; a
// pen-up line stores nothing but marks the break, and the next line, when it starts at the x
// of the line stored last, is moved by 0.001 in x so that the table still sees a new section
// there. A pen-up line has x1 = -100000.
// Mode 4 (the print road's stitch files) is not built yet and stores nothing; so do all other
// modes.
void addStitchSegment(double x1, double y1, double x2, double y2, std::int32_t mode,
                      std::int32_t colour);

// Flat-line road state, kept for the whole run: x1 of the row stored last, and whether a
// pen-up came after it.
extern double lastFlatX1;
extern bool afterSeparator;

}  // namespace farnolia
