#pragma once

// Calibration of the sewing area from the display board: the top and bottom corners marked
// with the carriage give the size of the area, the counts per inch of encoders and motors with
// the sign of each axis, and the sewable area of the stitch path. Also the check made when the
// remote display starts, syncing the motor counters to the encoders, and leaving the remote
// display.
//
// The sizes (sewingAreaWidth/Height, shell/startup.h) are 0 while not calibrated, negative for
// a reversed axis; motorCountsPerInch lives with the sewing run.

#include <functional>
#include <string>

#include "sewing/sewing_run.h"

namespace farnolia {

extern AxisScale encoderCountsPerInch;
extern AxisScale motorPerEncoderCount;

// Screens of the calibration.
inline constexpr std::int16_t kMainScreen = 12;
inline constexpr std::int16_t kCalibrationScreen = 8;
inline constexpr std::int16_t kBottomCornerScreen = 5;

// Sets the origin at the carriage and the unsigned scales; the area counts as not calibrated
// (sizes 0, no sewable area) until a bottom corner is recorded.
void calibrateStart();
// "TOP": the origin at the carriage and screen 5; "BOTTOM": the sizes, signs and sewable area.
// At a limit switch the step is refused with the limit message. False when the step could not
// be taken (limit switch, or no fresh position from the board: footer "NO CARRIAGE REPLY").
bool calibrateCorner(const std::string& corner);
// The carriage's encoder position in motor counts (rounded); false, with the footer "NO
// CARRIAGE REPLY", when the board gave no fresh position.
bool carriageByEncoders(double& x, double& y);
// Sets the motor counters from the encoders; x and y receive the motor counts sent. False,
// with nothing sent, when the board gave no fresh position or a stop was asked meanwhile (the
// motors are then marked off, as the counters may not follow the carriage).
bool syncMotorToEncoder(double& x, double& y);

// The sewable area of the stitch path set to the calibrated area again (another window may
// have set its own); a placement start calls it too.
void applyCalibratedArea();

// 1 from Start Remote Display, 0 after the bottom corner: screen 12 when calibrated (the
// sewable area applied again), else screen 8; with mode 0 at a limit switch the limit message.
void calCheck(int mode);
// Key 4 of screens 5 and 8: screen 12 when calibrated, else leaves the remote display.
void checkSewingArea();
// Leaves the remote display: head steps, the window's own steps, the machine picture.
void exitFrontPanel();

// What the machine window does around the calibration: its layout for the calibrated panel
// (instructions and remote-display layout), and its steps on leaving the remote display
// (view mode, Start caption, layout without the panel showing idle screen 58, redraw,
// preferences, remoteDisplayOn = 0). Until installed, leaving shows screen 58 only.
struct CalibrationWindowSteps {
  std::function<void()> showCalibratedLayout;
  std::function<void()> leaveRemoteDisplay;
};
void setCalibrationWindowSteps(CalibrationWindowSteps steps);

// The calibration's key actions (startCalibration, calibrateBottomCorner, checkSewingArea,
// exitFrontPanel) on the front panel.
void installCalibration();

}  // namespace farnolia
