/*
 * Holds the run's stitch table and axis scale, and refills the table only once the speed profile
 * has loaded.
 */
#include "sewing/sewing_run.h"

#include "sewing/speed_profile_loader.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

SewStitchTable sewStitchTable;
std::int32_t lastStitch = 0;
AxisScale motorCountsPerInch;

StitchResult prepareStitchArray(const std::string& headModelCode) {
  // Cleared first, so that the early return below leaves no rows of an earlier table counted as
  // sewable.
  lastStitch = 0;
  StitchResult profile = loadMachineSpeedProfile(thePlotObject.speedSelect, headModelCode);
  if (!profile.ok()) return profile;
  return thePlotObject.exportForSew(sewStitchTable, lastStitch, motorCountsPerInch.X,
                                    motorCountsPerInch.Y);
}

}  // namespace farnolia
