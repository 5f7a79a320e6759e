// Calibration of the sewing area on the simulated boards, driven through the display board's
// keys as the operator does it, with the carriage pushed by hand between the corners.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontpanel/panel_fixture.h"
#include "sewing_fixture.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/placement.h"
#include "pattern/flat_lines.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

// Inches the carriage travels for 10000 x 7000 encoder counts (5120/14 counts per inch).
constexpr double kAcross = 10000 * 14.0 / 5120;
// In inches, 10000 counts come to 27.34375 and 7000 to 19.140625, which the plot's area holds as
// whole thousandths, 27344 and 19141.
constexpr double kAlong = 7000 * 14.0 / 5120;

// Connects through connectWith rather than a full start, then works the panel by key presses and
// hand pushes. An ASSERT that fails in a helper returns from that helper alone, so the tests check
// the screen again after calling one.
class CalibrationOnSim : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installCalibration();
  }

  // The scales and the area are globals that outlive the fixture. RefusedCornersKeepTheScreen
  // expects a width of 0 without setting it, so a calibration left by an earlier test would break
  // it.
  void TearDown() override {
    forgetCalibration();
    PanelOnSim::TearDown();
  }

  // Both boards opened by the link with the motor board configured as given.
  void connectWith(bool fineScale, std::array<int, 2> axisSign, int headModel = 16) {
    SimMachineOptions options;
    options.motor.headModel = headModel;
    options.motor.fineScale = fineScale;
    options.motor.axisSign = axisSign;
    connectSimMachine(options);
    motorFineScale = fineScale ? 1 : 0;  // what a full start reads from the test move
    setKeyPollEnabled(true);
  }

  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(1000);
  }
  void push(double dx, double dy) {
    ASSERT_TRUE(machine->motor().pushCarriage(dx, dy));
    runFor(100);
  }
  // Searching backwards from position 0 can match only at the start of a line, so "ENGAGE" does
  // not count a "DISENGAGE". The count covers the whole log of the board, not just the last step.
  int commandsNamed(const std::string& name) {
    const std::vector<std::string>& log = machine->motor().commandLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.rfind(name, 0) == 0;
    }));
  }
  const SimScreen& screen() { return machine->display().screen(); }

  // Start Remote Display, screen 8 key 1 at the top corner, screen 5 key 8 at the bottom.
  void calibrateByKeys(double across, double along) {
    calCheck(1);
    ASSERT_EQ(currentScreen, kCalibrationScreen);
    push(-3, -3);
    press(1);
    ASSERT_EQ(currentScreen, kBottomCornerScreen);
    // The push starts from the corner just taken, so its length is the size of the area.
    push(across, along);
    press(8);
  }
};

// A reversed x axis turns the width and both x scales negative, while the area given to the plot
// stays positive, from 0 to 27344.
TEST_F(CalibrationOnSim, CornersByKeysGiveAreaAndSignedScales) {
  struct Case {
    const char* what;
    bool fine;
    std::array<int, 2> sign;
    float width, height, encoderX, motorX, motorY;
    // 1000 encoder counts are 2.734375 inches: 3125 motor counts on the fine scale, and 1562.5 on
    // the coarse one, where 1562 is expected with either sign.
    double syncedX;
  };
  const float e = 5120.0f / 14, fine = 8000.0f / 7, coarse = 4000.0f / 7;
  const Case cases[] = {
      {"fine", true, {1, 1}, 27.344f, 19.141f, e, fine, fine, 3125},
      {"coarse", false, {1, 1}, 27.344f, 19.141f, e, coarse, coarse, 1562},
      {"fine reversed x", true, {-1, 1}, -27.344f, 19.141f, -e, -fine, fine, -3125},
      {"coarse reversed x", false, {-1, 1}, -27.344f, 19.141f, -e, -coarse, coarse, -1562},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectWith(c.fine, c.sign);
    // With a calibration in hand calCheck(1) goes straight to the main screen, as the next test
    // shows, and calibrateByKeys would fail at its first check.
    sewingAreaWidth = sewingAreaHeight = 0;
    calibrateByKeys(kAcross, kAlong);
    EXPECT_EQ(currentScreen, kMainScreen);
    EXPECT_FLOAT_EQ(sewingAreaWidth, c.width);
    EXPECT_FLOAT_EQ(sewingAreaHeight, c.height);
    EXPECT_FLOAT_EQ(encoderCountsPerInch.X, c.encoderX);
    EXPECT_FLOAT_EQ(encoderCountsPerInch.Y, e);
    EXPECT_FLOAT_EQ(motorCountsPerInch.X, c.motorX);
    EXPECT_FLOAT_EQ(motorCountsPerInch.Y, c.motorY);
    const singleSegment& area = thePlotObject.sewableArea();
    EXPECT_EQ(area.storedX1(), 0);
    EXPECT_EQ(area.storedY1(), 0);
    EXPECT_EQ(area.storedX2(), 27344);
    EXPECT_EQ(area.storedY2(), 19141);
    EXPECT_TRUE(machine->motor().limitLog().empty());

    // Back by 9000 encoder counts across: 1000 from the top corner.
    push(-9000 * 14.0 / 5120, 0);
    // The sync both returns the position and writes it to the board, so the answer and the board's
    // own counter are checked.
    double x = 0, y = 0;
    ASSERT_TRUE(syncMotorToEncoder(x, y));
    EXPECT_EQ(x, c.syncedX);
    EXPECT_EQ(machine->motor().motorCounters()[0], static_cast<std::int64_t>(c.syncedX));
    // The next case connects again with another scale and sign.
    closeDevices();
  }
}

// calCheck(1) must do more than skip the corner screens: loadArea has overwritten the plot's area,
// and X2 back at 27344 shows that the calibrated one was loaded again.
TEST_F(CalibrationOnSim, StartRemoteDisplayAfterACalibrationGoesStraightToTheMainScreen) {
  connectWith(true, {1, 1});
  calibrateByKeys(kAcross, kAlong);
  ASSERT_EQ(currentScreen, kMainScreen);
  thePlotObject.loadArea(-100000, -100000, 100000, 100000);  // another window's area
  loadktScreen(58);
  calCheck(1);
  EXPECT_EQ(currentScreen, kMainScreen);
  EXPECT_EQ(thePlotObject.sewableArea().storedX2(), 27344);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

TEST_F(CalibrationOnSim, RefusedCornersKeepTheScreen) {
  connectWith(true, {1, 1});
  calCheck(1);
  // Top corner on the left limit switch.
  ASSERT_TRUE(machine->motor().pushCarriage(-40, 0));
  runFor(100);
  press(1);
  EXPECT_EQ(currentScreen, kCalibrationScreen);
  EXPECT_EQ(screen().footer.find("MOVE TOWARDS RIGHT"), 0u) << screen().footer;
  EXPECT_EQ(screen().backlight, 1);

  // Off the switch, top corner taken; the board then falls silent at the bottom corner.
  push(5, 0);
  press(1);
  ASSERT_EQ(currentScreen, kBottomCornerScreen);
  // Set only after the top corner was taken, so that the reading at the bottom corner is the one
  // that fails.
  machine->motor().faults().silent = true;
  push(kAcross, kAlong);
  press(8);
  EXPECT_EQ(currentScreen, kBottomCornerScreen);
  EXPECT_EQ(screen().footer.find(kNoPositionFooter), 0u) << screen().footer;
  EXPECT_EQ(sewingAreaWidth, 0);
  double x = 5, y = 6;
  // With one corner taken there is no area to work from: the sync reports failure and no SET MOTOR
  // shows in the log.
  EXPECT_FALSE(syncMotorToEncoder(x, y));
  EXPECT_EQ(commandsNamed("SET MOTOR"), 0);
}

// Key 6 on the main screen starts the corners over, and key 4 leaves them half done. The old width
// and height must not survive that, though the encoder scale of the first calibration does. One PK
// RESET is expected over both calibrations together.
TEST_F(CalibrationOnSim, AbandonedRecalibrationLeavesTheAreaUncalibrated) {
  connectWith(true, {1, 1});
  calibrateByKeys(kAcross, kAlong);
  ASSERT_EQ(currentScreen, kMainScreen);
  press(6);
  ASSERT_EQ(currentScreen, kCalibrationScreen);
  push(1, 1);
  press(1);
  ASSERT_EQ(currentScreen, kBottomCornerScreen);
  press(4);
  EXPECT_EQ(currentScreen, kIdleScreen);
  EXPECT_EQ(sewingAreaWidth, 0);
  EXPECT_EQ(sewingAreaHeight, 0);
  EXPECT_FLOAT_EQ(encoderCountsPerInch.X, 5120.0f / 14);
  EXPECT_EQ(commandsNamed("PK RESET"), 1);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

TEST_F(CalibrationOnSim, MotorsSwitchOnceAndLimitMessagesPointAway) {
  connectWith(true, {1, 1});
  enableMotors();
  enableMotors();
  EXPECT_EQ(commandsNamed("ENGAGE"), 1);
  disableMotors();
  disableMotors();
  EXPECT_EQ(commandsNamed("DISENGAGE"), 1);

  // Four bits count: 0x40, 0x10, 0x04 and 0x01. When several are set a single message is shown,
  // the vertical one first: 0x14 is 0x10 with 0x04 and gives BOTTOM, not LEFT, and 0x55 has all
  // four and gives TOP, so 0x40 goes before 0x10.
  const std::pair<int, const char*> cases[] = {
      {0x14, "MOVE TOWARDS BOTTOM"}, {0x40, "MOVE TOWARDS TOP"}, {0x55, "MOVE TOWARDS TOP"},
      {0x04, "MOVE TOWARDS LEFT"},   {0x01, "MOVE TOWARDS RIGHT"}};
  for (const auto& [bits, message] : cases) {
    limitSwitchStatus = static_cast<std::uint8_t>(bits);
    ASSERT_TRUE(limitFlagsSet());
    showLimitMessage();
    EXPECT_EQ(screen().footer.find(message), 0u) << bits << " " << screen().footer;
  }
  // 0x2A is 0x20, 0x08 and 0x02, the bits lying between the four that count.
  limitSwitchStatus = 0x2A;  // no switch bits
  EXPECT_FALSE(limitFlagsSet());
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(CalibrationOnSim, PatternOutsideTheAreaShowsItsCutSides) {
  connectWith(true, {1, 1});
  installPlacement();
  std::vector<bool> warnings;
  // The callback holds a reference to the local vector, so the view has to be cleared before the
  // test returns.
  setSafetyStateView({[&](bool shown) { warnings.push_back(shown); }, {}});
  Picture picture(200, 200);
  picture.Scale(-5, -5, 20, 20);
  thePlotObject.Init();
  thePlotObject.setDestObj(picture);
  thePlotObject.loadArea(0, 0, 10, 10);
  // Cuts the left (8), bottom (4) and top (1) sides: 13.
  clearFlatLines();
  // The three lines reach x = -1, y = -1 and y = 11 but never go past x = 10, so the right side
  // (2) stays out of the sum.
  addFlatLine(-1, 5, 5, 5, 0);
  addFlatLine(5, 5, 5, -1, 0);
  addFlatLine(5, -1, 5, 11, 0);
  ASSERT_TRUE(thePlotObject.loadArray(flatLines, flatLineCount, 0).ok());
  thePlotObject.setStitchesPerInch(8);
  ASSERT_TRUE(thePlotObject.stitcheTate("a").ok());
  // Recording starts once the stitches are made, so that only what checkSafetyArea draws is looked
  // at.
  picture.startRecording();
  checkSafetyArea();
  std::vector<std::vector<double>> bold;
  for (const DrawCall& call : picture.recordedCalls()) {
    // Width 4 is how plotBoldLine draws a side of the area, which tells these lines from the rest
    // of the drawing.
    if (call.op == "Line" && call.drawWidth == 4) bold.push_back(call.args);
  }
  EXPECT_EQ(bold, (std::vector<std::vector<double>>{{0, 10, 0, 0}, {10, 10, 0, 10}, {0, 0, 10, 0}}));
  EXPECT_EQ(screen().backlight, 1);
  EXPECT_EQ(screen().footer.find("OUT OF SAFETY AREA"), 0u) << screen().footer;
  EXPECT_EQ(warnings, std::vector<bool>{true});
  showSafetyState("reset");
  EXPECT_EQ(warnings, (std::vector<bool>{true, false}));
  EXPECT_EQ(screen().footer.find("OUT OF SAFETY AREA"), 0u) << "reset leaves the footer";
  // The picture is a local too, and the plot object outlives it.
  thePlotObject.clearDestObj();
  setSafetyStateView({});
  clearFlatLines();
}

}  // namespace
}  // namespace farnolia
