#pragma once

// The speed profiles of the sewing heads in supt/auxfiles/Machines.xml: one block per head
// model, <ID_code>, holding the groups <High>, <Med> and <Low>, each with
//   SMX, SMN  fastest and slowest speed, in speed steps
//   RIN, ROU  ramp lengths of slowing down and speeding up, in quarter inches
//   AMX, AMN  interior corner angles for the fastest and slowest speed, in units of 5 degrees
//   QSI, QSO  whole steps the machine speed runs below / above the sew speed on the ramps

#include <string>

#include "stitchpath/stitch_result.h"

namespace farnolia {

// Reads the group of the speed mode ("Fast" High, "Med" Med, "Slow" Low; any other mode looks
// the keys up in the whole model block) into thePlotObject's speed settings. Refused, with no
// setting changed, when the file, the model block or the group is missing, or RIN, ROU, AMX or
// AMN is missing or not a number (read with '.' as the decimal point whatever the locale), or
// SMX or SMN lies outside 1..26 (then the panel's footer reads "PROFILE ERROR"). An empty SMX or SMN reads as 0 and a missing QSI or QSO as 0.
StitchResult loadMachineSpeedProfile(const std::string& speedMode,
                                     const std::string& headModelCode);

}  // namespace farnolia
