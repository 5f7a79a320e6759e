#include "machinewindow/self_test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinewindow/machine_busy.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "shell/startup.h"

namespace farnolia {
namespace {

inline constexpr std::int16_t kSelfTestScreen = 69;

std::string countText(double value) {
  return std::to_string(static_cast<long long>(roundHalfEven(value)));
}

std::string speedLetterText(int speed) { return std::string(1, static_cast<char>(64 + speed)); }

void moveAbs(double x, double y, int speed) {
  // Once a stop is asked the test writes no further move.
  if (carriageStopAsked()) return;
  const std::string letter = speedLetterText(speed);
  sendMotorCommand("Move Abs", countText(x), countText(y), letter, letter);
}

bool calibrated() { return sewingAreaWidth != 0 && sewingAreaHeight != 0; }

bool inRange(double value, double edge) {
  return value >= std::min(0.0, edge) && value <= std::max(0.0, edge);
}

// The origin moved to the carriage: the stored area no longer describes its counts.
void forgetCalibratedArea() {
  sewingAreaWidth = 0;
  sewingAreaHeight = 0;
  applyCalibratedArea();
}

// Where the carriage stands, in motor counts, after the operator moved it by hand with the
// motors off: once calibrated (the encoders' scale known), the counters are set from the
// encoders first, so that the area check and the test's moves count from where it is.
bool carriageMovedByHand(double& x, double& y) {
  return calibrated() ? syncMotorToEncoder(x, y) : getMotorPosition(x, y);
}

bool refuseOutsideArea(double x, double y) {
  if (selfTestPointAllowed(x, y)) return false;
  askUser("Motor Test", "This test would move the carriage outside the calibrated sewing area. "
                        "Move the carriage towards the center and try again.", "OK", "", "");
  return true;
}

bool headIs(int model) { return headModel() == model; }

}  // namespace

void sewTestLine(double x1, double y1, double x2, double y2) {
  const double d = getDistance(x1, y1, x2, y2);
  if (d == 0) return;
  const double n = d > 100 ? d / 100 : 1;
  const double rx = (x2 - x1) / n;
  const double ry = (y2 - y1) / n;
  if (n < 12) {
    moveAbs(x2, y2, 5);
  } else {
    const auto at = [&](double i, int speed) { moveAbs(x1 + i * rx, y1 + i * ry, speed); };
    static constexpr std::array<int, 6> rampUp = {4, 7, 10, 13, 16, 19};
    for (std::size_t i = 0; i < rampUp.size(); ++i) at(static_cast<double>(i), rampUp[i]);
    at(n - 5, 22);
    static constexpr std::array<int, 5> rampDown = {22, 19, 16, 13, 10};
    for (std::size_t k = 0; k < rampDown.size(); ++k) at(n - 4 + static_cast<double>(k), rampDown[k]);
  }
  if (carriageStopAsked()) {
    commandBuffer.clear();
    return;
  }
  sendMotorCommand("Send");
}

bool selfTestPointAllowed(double x, double y) {
  if (!calibrated()) return true;
  return inRange(x, std::fabs(sewingAreaWidth) * motorCountsPerInch.X) &&
         inRange(y, std::fabs(sewingAreaHeight) * motorCountsPerInch.Y);
}

LimitSwitchBoxes readLimitSwitches() {
  const LimitSwitchBoxes boxes{(limitSwitchStatus & 1) != 0, (limitSwitchStatus & 4) != 0,
                               (limitSwitchStatus & 16) != 0, (limitSwitchStatus & 64) != 0};
  double x = 0, y = 0;
  getEncoderPosition(x, y);
  return boxes;
}

MotorTestResult runMotorTest(bool askOperator) {
  MotorTestResult result;
  // The operator moves the carriage by hand: off whatever the program believes them to be.
  switchMotorsOff();
  if (askOperator) {
    askUser("Motor Test", "Move Sewing Maching to center of sewing area.", "OK", "", "");
  }
  double x = 0, y = 0;
  if (calibrated()) {
    if (!carriageMovedByHand(x, y)) {
      if (askOperator) {
        askUser("Motor Test", "The motor board did not report its position.", "OK", "", "");
      }
      result.refused = true;
      return result;
    }
    const double farX = x + kSelfTestLongCounts;
    const double farY = y + kSelfTestLongCounts;
    if (askOperator ? refuseOutsideArea(farX, farY) : !selfTestPointAllowed(farX, farY)) {
      result.refused = true;
      return result;
    }
  }
  enableMotors();
  sendMotorCommand("SET ORIGIN");
  sendMotorCommand("SEND");
  forgetCalibratedArea();
  double x0 = 0, y0 = 0;
  getMotorPosition(x0, y0);
  sewTestLine(x0, y0, x0 + kSelfTestLongCounts, y0 + kSelfTestLongCounts);
  sleepMs(500);
  result.ran = true;
  result.commandedX = x0 + kSelfTestLongCounts;
  result.commandedY = y0 + kSelfTestLongCounts;
  getEncoderPosition(result.encoderX, result.encoderY);
  disableMotors();
  return result;
}

bool sewTestRectangle() {
  switchMotorsOff();
  askUser("Motor Test",
          "Move Sewing Maching to center of sewing area. (This test will sew a small rectangle)",
          "OK", "", "");
  double x0 = 0, y0 = 0;
  if (!carriageMovedByHand(x0, y0) && calibrated()) {
    askUser("Motor Test", "The motor board did not report its position.", "OK", "", "");
    return false;
  }
  const std::array<std::array<double, 2>, 4> corners = {{{x0, y0},
                                                         {x0 + kSelfTestLongCounts, y0},
                                                         {x0 + kSelfTestLongCounts, y0 + kSelfTestShortCounts},
                                                         {x0, y0 + kSelfTestShortCounts}}};
  for (const auto& corner : corners) {
    if (refuseOutsideArea(corner[0], corner[1])) return false;
  }
  enableMotors();
  sewOn();
  for (std::size_t k = 0; k < corners.size() && !carriageStopAsked(); ++k) {
    const auto& from = corners[k];
    const auto& to = corners[(k + 1) % corners.size()];
    sewTestLine(from[0], from[1], to[0], to[1]);
  }
  sewOff();
  sleepMs(500);
  disableMotors();
  if (headIs(22)) cutThread();
  return true;
}

void selfTestOpening() {
  if (displayConnected()) loadktScreen(kSelfTestScreen);
  if (motorConnected()) disableMotors();
}

void selfTestClosing() {
  if (!headIs(22)) return;
  footUp();
  sleepMs(500);
  pkReset();
}

void selfTestExitSteps() {
  sendDisplayBitmap(1, 1);
  if (headIs(16) || headIs(18)) pkReset();
}

void setSelfTestBacklight(const std::string& option) {
  if (!displayConnected()) return;
  if (option == "None") {
    sendDisplayCommand("BACKLIGHT OFF");
    return;
  }
  std::string word = option;
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  frontPanel.setBackLight(word);
}

void toggleSelfTestKeyLabel(int key) {
  if (!displayConnected() || key < 1 || key > 8) return;
  frontPanel.invertButtonText(frontPanel.buttonInvert(key) == "0" ? "1" : "0", key);
}

void resetUsbDriverLoad() {
  std::error_code ignored;
  std::filesystem::remove(programFolder() / "supt" / "ftdi" / "DriverLoaded.txt", ignored);
}

}  // namespace farnolia
