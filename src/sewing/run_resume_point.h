#pragma once

// A run stopped part way through the pattern outlives the remote display. When the display is
// left with the run standing so (the machine window closed, or the display stopped), its
// resume point is kept: the stitch it goes on from, with what that stitch counts on (the
// stitch table, the placement, the calibration, the pattern and its placement settings). The
// next remote display of the same pattern brings it back on the stopped screen; another
// pattern, a changed machine or a new placement gives it up.

#include <cstdint>

namespace farnolia {

// The stitch the run goes on from when it stands stopped part way through the pattern: on the
// stopped screen or one reached from it (motors off, the resume point, the needle stop, the
// thread tension), paused at a trim (then the next section's first stitch) or at a section's
// start, or on the head access, moved-away or help screen on the way back to one of these.
// 0 when no run stands so.
std::int32_t stitchTheRunGoesOnFrom();

// A kept run: the stitch it goes on from, of how many; stitch 0 when none is kept.
struct KeptRun {
  std::int32_t stitch = 0;
  std::int32_t lastStitch = 0;
};

// Keeps the run that stands stopped part way through the pattern (in place of any kept
// before), with the pattern in flatLines and the placement settings of SewParameters as they
// are now. False, with nothing kept, when no run stands so.
bool keepStoppedRun();
KeptRun keptRun();

enum class KeptRunFit {
  none,            // no run is kept
  fits,            // the same pattern and placement settings, and the machine as it was
  otherPattern,    // the pattern or its placement settings differ from the kept run's
  machineChanged,  // the calibration, the head model, the stitch table or the marked points
                   // changed since: the kept stitches no longer say where the carriage goes
};
// Whether the kept run can go on with the pattern in flatLines and the settings in
// SewParameters. The order and direction of the pattern's lines do not count: the kept stitch
// table holds the order the run sews in.
KeptRunFit keptRunFit();
void dropKeptRun();

// Brings the kept run back when it fits (else does nothing and answers false): the calibrated
// area, the placement made again from the pattern as the run was placed from it (so that what
// is drawn and checked is what the kept stitches sew) and drawn on the plot object's picture,
// the run at its stitch on the stopped screen. The motors are left as they are (off after the
// remote display's start), so that a carriage pushed by hand meanwhile is synced to the
// encoders before anything moves. The run is live again and no longer kept.
bool bringBackKeptRun();

}  // namespace farnolia
