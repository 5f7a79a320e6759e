#pragma once

// What the sewing run owns and the stitch path fills: the stitch table in motor counts, its
// last row, the motor counts per inch of the two axes, and the step that loads the machine's
// speed profile and fills the table.

#include <cstdint>
#include <string>

#include "stitchpath/sew_stitch_table.h"
#include "stitchpath/stitch_result.h"

namespace farnolia {

extern SewStitchTable sewStitchTable;
// Rows 1 .. lastStitch of sewStitchTable are the stitches to sew.
extern std::int32_t lastStitch;

// Motor counts per inch of each axis, negative for an axis that runs the other way; 0 until
// the sewing area is calibrated.
struct AxisScale {
  float X = 0;
  float Y = 0;
};
extern AxisScale motorCountsPerInch;

// Loads the speed profile of thePlotObject.speedSelect for the head model, then hands the
// generated stitches to sewStitchTable (lastStitch = their number). A refused result (profile
// unreadable, speeds below 1, no stitches, too far out) leaves lastStitch 0; the caller shows
// its message and does not sew.
StitchResult prepareStitchArray(const std::string& headModelCode);

}  // namespace farnolia
