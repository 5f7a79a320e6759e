#pragma once

// Small operations on the flat line table shared by the importers, the exporters and the
// hand-over between the working areas.

#include <cstdint>
#include <string>

namespace farnolia {

// x1, y1, x2 and y2 of every valid row times the factor (about the origin).
void scaleFlatLines(double factor);
// The pattern becomes one unselected straight segment per valid row, in the row's colour, under
// the pattern's size limit.
void flatLinesToPattern();
// Turns the imported lines of the mail segment file into a pattern file whose larger side is 800
// units. Returns the written file's path, or "CANCEL" when nothing was written.
std::string convertMailSegToPattern();
// Builds the sections and sets the output area to a square of the table's larger side.
void measureFlatLines();
// Zeroes the rows from the smaller to the larger of the two counts and ten rows beyond.
void clearFlatRows(double total, std::int32_t count);

}  // namespace farnolia
