#include "sewing/calibration.h"

#include <cmath>
#include <utility>

#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/sew_parameters.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "shell/startup.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

AxisScale encoderCountsPerInch;
AxisScale motorPerEncoderCount;

namespace {

constexpr float kEncoderCountsPerInch = 5120.0f / 14;

CalibrationWindowSteps& windowSteps() {
  static CalibrationWindowSteps steps;
  return steps;
}

float motorScale() { return motorFineScale == 1 ? 8000.0f / 7 : 4000.0f / 7; }

bool headModelIs(int model) { return sewModelCode == std::to_string(model); }

bool calibrated() { return sewingAreaWidth != 0 && sewingAreaHeight != 0; }

void showMainScreen() {
  applyCalibratedArea();
  if (windowSteps().showCalibratedLayout) windowSteps().showCalibratedLayout();
  loadktScreen(kMainScreen);
}

// The carriage's encoder position; false (with the footer saying so) without a fresh reply.
// A reply lost on the cable is often asked again: once one comes, the footer says again what
// the machine does (the carriage going to the start), not a fault that has cleared.
bool freshEncoderPosition(double& x, double& y) {
  if (getEncoderPosition(x, y)) {
    if (frontPanel.footerShown() == kNoPositionFooter) frontPanel.passingFaultCleared();
    return true;
  }
  frontPanel.showPassingFault(kNoPositionFooter);
  return false;
}

float withSign(float value, bool negative) {
  return negative ? -std::fabs(value) : std::fabs(value);
}

void recordBottomCorner(double x, double y) {
  const float width = static_cast<float>(std::fabs(roundToDecimals(x / encoderCountsPerInch.X, 3)));
  const float height =
      static_cast<float>(std::fabs(roundToDecimals(y / encoderCountsPerInch.Y, 3)));
  sewingAreaWidth = withSign(width, x < 0);
  sewingAreaHeight = withSign(height, y < 0);
  encoderCountsPerInch.X = withSign(encoderCountsPerInch.X, x < 0);
  encoderCountsPerInch.Y = withSign(encoderCountsPerInch.Y, y < 0);
  // Each motor axis takes the sign of its encoder axis.
  motorCountsPerInch.X = withSign(motorScale(), motorPerEncoderCount.X * sewingAreaWidth < 0);
  motorCountsPerInch.Y = withSign(motorScale(), motorPerEncoderCount.Y * sewingAreaHeight < 0);
  applyCalibratedArea();
}

}  // namespace

void applyCalibratedArea() {
  thePlotObject.loadArea(0, 0, std::fabs(sewingAreaWidth), std::fabs(sewingAreaHeight));
}

void calibrateStart() {
  const std::int16_t stitchesPerInch = SewParameters.stitchesPerInch();
  switchTheHeadOff();
  sendMotorCommand("Stitch Length", std::to_string(stitchesPerInch));
  sendMotorCommand("Set Origin");
  sendMotorCommand("SEND");
  encoderCountsPerInch = {kEncoderCountsPerInch, kEncoderCountsPerInch};
  motorCountsPerInch = {motorScale(), motorScale()};
  motorPerEncoderCount.X = motorCountsPerInch.X / encoderCountsPerInch.X;
  motorPerEncoderCount.Y = motorPerEncoderCount.X;
  // The origin has moved: the old area no longer describes the carriage's counts.
  sewingAreaWidth = 0;
  sewingAreaHeight = 0;
  thePlotObject.loadArea(0, 0, 0, 0);
}

bool calibrateCorner(const std::string& corner) {
  if (headModelIs(22)) sendMotorCommand("FOOT DOWN");
  if (corner != "TOP" && corner != "BOTTOM") return false;
  double x = 0, y = 0;
  if (!freshEncoderPosition(x, y)) return false;
  if (limitFlagsSet()) {
    showLimitMessage();
    return false;
  }
  if (corner == "TOP") {
    sendMotorCommand("Set Origin");
    sendMotorCommand("SEND");
    loadktScreen(kBottomCornerScreen);
  } else {
    recordBottomCorner(x, y);
  }
  return true;
}

bool carriageByEncoders(double& x, double& y) {
  double encoderX = 0, encoderY = 0;
  if (!freshEncoderPosition(encoderX, encoderY)) return false;
  x = roundHalfEven(encoderX * motorPerEncoderCount.X);
  y = roundHalfEven(encoderY * motorPerEncoderCount.Y);
  return true;
}

bool syncMotorToEncoder(double& x, double& y) {
  double motorX = 0, motorY = 0;
  if (!carriageByEncoders(motorX, motorY)) return false;
  // A stop asked while the encoders were read (their answer wait reads the keys): the counters
  // were for a move that will not come, and SET MOTOR would only hold the STOP back. They may
  // not follow the carriage then: the next start checks them and engages the motors again.
  if (machineStopAsked()) {
    motorsEnabled = false;
    return false;
  }
  sendMotorCommand("Set Motor", std::to_string(static_cast<long long>(motorX)),
                   std::to_string(static_cast<long long>(motorY)));
  sendMotorCommand("Send");
  x = motorX;
  y = motorY;
  return true;
}

void calCheck(int mode) {
  currentProcedure = "calCheck ";
  if (mode == 0 && limitFlagsSet()) {
    showLimitMessage();
  } else if (calibrated()) {
    showMainScreen();
  } else {
    loadktScreen(kCalibrationScreen);
  }
}

void checkSewingArea() {
  if (calibrated()) showMainScreen();
  else exitFrontPanel();
}

void exitFrontPanel() {
  currentProcedure = "exitFrontPanel ";
  if (headModelIs(16) || headModelIs(17) || headModelIs(18)) pkReset();
  if (headModelIs(22)) {
    footUp();
    pauseWithEvents(500);
    pkExit();
  }
  if (windowSteps().leaveRemoteDisplay) windowSteps().leaveRemoteDisplay();
  else loadktScreen(kIdleScreen);
  sendDisplayBitmap(1, 1);
}

void setCalibrationWindowSteps(CalibrationWindowSteps steps) {
  windowSteps() = std::move(steps);
}

void installCalibration() {
  setKeyAction("startCalibration", [](std::int16_t&) {
    calibrateStart();
    calibrateCorner("TOP");
  });
  setKeyAction("calibrateBottomCorner", [](std::int16_t&) {
    // Without a fresh position the operator stays on the bottom-corner screen to try again.
    if (calibrateCorner("BOTTOM") || limitFlagsSet()) calCheck(0);
  });
  setKeyAction("checkSewingArea", [](std::int16_t&) { checkSewingArea(); });
  setKeyAction("exitFrontPanel", [](std::int16_t&) { exitFrontPanel(); });
}

}  // namespace farnolia
