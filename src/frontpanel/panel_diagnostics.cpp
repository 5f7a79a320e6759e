#include "frontpanel/panel_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/number_text.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/text_layout.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/self_test.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/move_writer.h"
#include "sewing/motor_control.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "shell/startup.h"

namespace farnolia {

std::string currentProcName;

namespace {

constexpr std::int16_t kMainMenuScreen = 12;
constexpr double kMinTension = 0.02;
constexpr double kMaxTension = 0.98;
constexpr double kDefaultTensionValue = 0.3;
constexpr double kFineTensionStep = 0.01;
constexpr double kCoarseTensionStep = 0.1;
constexpr double kSewnMoveX = 1500;
constexpr double kSewnMoveY = 500;

std::string positionLabel(double x, double y) {
  return formatGeneral(x) + "   " + formatGeneral(y);
}

void applyTension(const std::string& tension) {
  currentTension = tension;
  frontPanel.titleText = "Tension: " + formatGeneral(10 * leadingNumber(tension));
  sendDisplayCommand("HEADER TEXT", centerText(frontPanel.titleText, kDisplayLineWidth));
  // The head takes a narrower range than the keys offer; the operator sees when it was not
  // told.
  if (!setTension(tension)) frontPanel.changeFooterText("TENSION NOT SENT");
}

void stepTension(double step) { applyTension(tensionAfterStep(currentTension, step)); }

// One move through the run's writer from where the carriage stands at (fromX, fromY) to
// (toX, toY) at the speed `letter`, waited for until carried out (carryOutTheWrittenMoves).
WriterFault moveFrom(double fromX, double fromY, double toX, double toY, const char* letter) {
  MoveWriter& writer = runWriter();
  writer.restart(fromX, fromY);
  if (writer.move(toX, toY, letter, letter)) writer.flush();
  return carryOutTheWrittenMoves(writer);
}

// The same from where the board says the carriage stands.
WriterFault moveFromTheCarriage(double toX, double toY, const char* letter) {
  double x = 0, y = 0;
  if (!getMotorPosition(x, y)) return WriterFault::noAnswer;
  return moveFrom(x, y, toX, toY, letter);
}

void refuseMove() {
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(kOutsideAreaFooter);
}

}  // namespace

void debugData(const std::string&, int, double&, double&) { currentProcName = "debugData "; }

void diagnosticsToMainMenu() { loadktScreen(kMainMenuScreen); }

void keyInvertTest(std::int16_t key) {
  frontPanel.invertButtonText(frontPanel.buttonInvert(key) == "0" ? "1" : "0", key);
}

void backlightTestKey(std::int16_t key) {
  switch (key) {
    case 1:
      frontPanel.setBackLight("red");
      break;
    case 2:
      frontPanel.setBackLight("blue");
      break;
    case 5:
      frontPanel.setBackLight("magenta");
      break;
    default:
      break;
  }
}

void motionTestKey() {
  double x = 0;
  double y = 0;
  getEncoderPosition(x, y);
  debugData("Test Encoder", 0, x, y);
  frontPanel.setButtonText(positionLabel(x, y), 2);
  syncMotorToEncoder(x, y);
  saveMotorPosition();
  MotorPoint motor = savedMotorPosition;
  debugData("Test Motor", 0, motor.X, motor.Y);
  frontPanel.setButtonText(positionLabel(motor.X, motor.Y), 6);
}

void startMotionTest() { motionTestKey(); }

void motionTestSetOrigin() {
  disableMotors();
  enableMotors();
  // The self test's motor test: no question on the computer, a refusal shown on the board.
  if (runMotorTest(false).refused) {
    refuseMove();
    disableMotors();
    return;
  }
  double x = 0;
  double y = 0;
  getEncoderPosition(x, y);
  disableMotors();
}

void motionTestMove() {
  motionTestKey();
  const double x = std::floor(-motorCountsPerInch.X * sewingAreaWidth / 2);
  const double y = std::floor(sewingAreaHeight * motorCountsPerInch.Y / 2);
  if (!targetAllowed(x, y) || !targetAllowed(x + kSewnMoveX, y + kSewnMoveY)) {
    refuseMove();
    disableMotors();
    return;
  }
  // While the carriage moves a key only stops it: where it is, the head off at once, and the
  // motors off once it stands.
  const KeysOnlyStopScope keysStop([] { requestMachineStop(); });
  enableMotors();
  WriterFault fault = moveFromTheCarriage(x, y, "J");
  if (fault == WriterFault::none) {
    saveMotorPosition();
    // A stop asked while the head starts leaves the rest of its start unsent; a start the board
    // refused would have the carriage make the move without a stitch.
    fault = switchTheHeadOn(carriageStopAsked) == HeadStart::on
                ? moveFrom(x, y, x + kSewnMoveX, y + kSewnMoveY, "E")
                : WriterFault::refused;
  }
  // The head runs until the board's answers show the move carried out.
  fault = standTheCarriage(fault, 0);
  disableMotors();
  tellWhyItStopped(fault, false);
}

std::string tensionAfterStep(const std::string& tension, double step) {
  const double value = step == 0 ? kDefaultTensionValue : leadingNumber(tension) + step;
  const double limited = std::clamp(value, kMinTension, kMaxTension);
  // Hundredths, so that repeated fine steps never drift.
  return paddedTension(formatGeneral(std::round(limited * 100) / 100));
}

void tensionUpFine() { stepTension(kFineTensionStep); }
void tensionDownFine() { stepTension(-kFineTensionStep); }
void tensionUpCoarse() { stepTension(kCoarseTensionStep); }
void tensionDownCoarse() { stepTension(-kCoarseTensionStep); }
void tensionDefault() { stepTension(0); }

void contrastUp() { sendDisplayCommand("CONTRAST UP"); }
void contrastDown() { sendDisplayCommand("CONTRAST DOWN"); }
void contrastSave() { sendDisplayCommand("CONTRAST SAVE"); }

void installPanelDiagnostics() {
  installPanelKey("diagnosticsToMainMenu", diagnosticsToMainMenu);
  installPanelKeyWithKey("keyInvertTest", keyInvertTest);
  installPanelKeyWithKey("backlightTestKey", backlightTestKey);
  installPanelKey("startMotionTest", startMotionTest);
  installPanelKey("motionTestKey", motionTestKey);
  installPanelKey("motionTestSetOrigin", motionTestSetOrigin);
  installPanelKey("motionTestMove", motionTestMove);
  installPanelKey("tensionUpFine", tensionUpFine);
  installPanelKey("tensionDownFine", tensionDownFine);
  installPanelKey("tensionUpCoarse", tensionUpCoarse);
  installPanelKey("tensionDownCoarse", tensionDownCoarse);
  installPanelKey("tensionDefault", tensionDefault);
  installPanelKey("contrastUp", contrastUp);
  installPanelKey("contrastDown", contrastDown);
  installPanelKey("contrastSave", contrastSave);
}

}  // namespace farnolia
