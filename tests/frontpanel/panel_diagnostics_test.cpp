// The diagnostic, tension and contrast keys on the simulated boards with the shipped screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "frontpanel/panel_diagnostics.h"
#include "common/number_text.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/sewing_start.h"
#include "panel_fixture.h"

namespace farnolia {
namespace {

class PanelDiagnostics : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installPanelDiagnostics();
    setKeyPollEnabled(true);
    connect(22);
  }

  void TearDown() override {
    currentTension.clear();
    sewingAreaWidth = 0;
    sewingAreaHeight = 0;
    motorCountsPerInch = {};
    disableMotors();
    PanelOnSim::TearDown();
  }

  // A calibrated area of 100 x 30 inches; xSign -1 for an X axis that counts backwards.
  static void calibrate(float xSign) {
    constexpr float kMotorCountsPerInch = 4000.0F / 7;
    sewingAreaWidth = 100 * xSign;
    sewingAreaHeight = 30;
    motorCountsPerInch = {kMotorCountsPerInch * xSign, kMotorCountsPerInch};
  }

  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  }

  std::vector<std::string> motorCommandsStartingWith(const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& command : machine->motor().commandLog()) {
      if (command.rfind(start, 0) == 0) found.push_back(command);
    }
    return found;
  }
};

TEST_F(PanelDiagnostics, KeyAndBacklightTestsAndContrast) {
  loadktScreen(66);
  press(3);
  EXPECT_EQ(frontPanel.buttonInvert(3), "1");
  EXPECT_TRUE(machine->display().screen().keys[2].inverted);
  press(3);
  EXPECT_EQ(frontPanel.buttonInvert(3), "0");
  EXPECT_FALSE(machine->display().screen().keys[2].inverted);
  press(8);
  EXPECT_EQ(currentScreen, 67);

  const std::pair<int, int> backlights[] = {{1, 1}, {2, 2}, {5, 3}};
  for (const auto& [key, backlight] : backlights) {
    press(key);
    EXPECT_EQ(machine->display().screen().backlight, backlight) << key;
  }
  press(4);
  EXPECT_EQ(currentScreen, 12);

  loadktScreen(75);
  press(1);
  press(1);
  press(2);
  EXPECT_EQ(machine->display().screen().contrast, 1);
  EXPECT_FALSE(machine->display().screen().contrastSaved);
  press(4);
  EXPECT_TRUE(machine->display().screen().contrastSaved);
  EXPECT_EQ(currentScreen, 27);
}

TEST_F(PanelDiagnostics, TensionKeysStepWithinTheirRange) {
  struct Case {
    const char* start;
    void (*key)();
    const char* tension;
    const char* title;
    bool sent;  // the head takes 0.10 .. 1.00
  };
  const Case cases[] = {
      {"0.97", tensionUpFine, "0.98", "Tension: 9.8", true},
      {"0.98", tensionUpFine, "0.98", "Tension: 9.8", true},
      {"0.25", tensionUpCoarse, "0.35", "Tension: 3.5", true},
      {"0.31", tensionDownFine, "0.30", "Tension: 3", true},
      {"0.05", tensionDownCoarse, "0.02", "Tension: 0.2", false},
      {"0.02", tensionDownFine, "0.02", "Tension: 0.2", false},
      {"0.91", tensionDefault, "0.30", "Tension: 3", true},
      {"0.40", tensionDownCoarse, "0.30", "Tension: 3", true},
  };
  for (const Case& c : cases) {
    loadktScreen(71);
    currentTension = c.start;
    machine->motor().clearLogs();
    c.key();
    EXPECT_EQ(currentTension, c.tension) << c.start;
    EXPECT_EQ(frontPanel.titleText, c.title) << c.start;
    EXPECT_EQ(motorCommandsStartingWith("SET TENSION").size(), c.sent ? 1U : 0U) << c.start;
  }
}

TEST_F(PanelDiagnostics, MotionTestKeysShowTheEncoderAndMotorPositions) {
  loadktScreen(67);
  press(8);  // readings taken on 67, screen 68 drawn from its file
  ASSERT_EQ(currentScreen, 68);
  press(1);
  double x = 0;
  double y = 0;
  ASSERT_TRUE(getEncoderPosition(x, y));
  EXPECT_EQ(frontPanel.buttonText(2), formatGeneral(x) + "   " + formatGeneral(y));
  EXPECT_EQ(frontPanel.buttonText(6), formatGeneral(savedMotorPosition.X) + "   " +
                                          formatGeneral(savedMotorPosition.Y));
  EXPECT_EQ(currentProcName, "debugData ");
}

TEST_F(PanelDiagnostics, MotionTestMovesNothingOutsideTheCalibratedArea) {
  loadktScreen(68);
  machine->motor().clearLogs();
  press(8);
  EXPECT_TRUE(motorCommandsStartingWith("MOVE").empty());
  EXPECT_NE(machine->display().screen().footer.find("OUTSIDE SEWING AREA"), std::string::npos);
}

TEST_F(PanelDiagnostics, MotionTestMoveSewsItsLineFromTheMiddleOfTheArea) {
  // The move goes to half the area's width on the negative side: inside the area only where
  // the X axis counts backwards, as on the machine.
  calibrate(-1);
  sewState = 0;  // the head is not sewing
  loadktScreen(68);
  machine->motor().clearLogs();
  press(8);
  const std::vector<std::string> expected = {"MOVE ABS -28572 8571 J J", "MOVE REL 1500 500 E E"};
  EXPECT_EQ(motorCommandsStartingWith("MOVE"), expected);
  const std::vector<std::string>& log = machine->motor().commandLog();
  const auto at = [&](const std::string& command) {
    return std::find(log.begin(), log.end(), command) - log.begin();
  };
  EXPECT_LT(at("ENGAGE"), at(expected[0]));
  EXPECT_LT(at("SEW ON"), at(expected[1]));
  EXPECT_LT(at(expected[1]), at("SEW OFF"));
  EXPECT_LT(at("SEW OFF"), at("MOTOR DISABLE"));
  EXPECT_LT(at("MOTOR DISABLE"), static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_EQ(machine->display().screen().footer.find("OUTSIDE SEWING AREA"), std::string::npos);
  EXPECT_EQ(currentScreen, 68);

  // The same area with X counting forwards: the middle move would leave the area.
  calibrate(1);
  machine->motor().clearLogs();
  press(8);
  EXPECT_TRUE(motorCommandsStartingWith("MOVE").empty());
}

TEST_F(PanelDiagnostics, MotionTestSetOriginMovesFromTheNewOriginAndForgetsTheArea) {
  // An area too small for the test move: refused on the board, nothing moves, no question on
  // the computer (an unexpected one fails the test).
  sewingAreaWidth = 1;
  sewingAreaHeight = 1;
  motorCountsPerInch = {4000.0F / 7, 4000.0F / 7};
  loadktScreen(68);
  machine->motor().clearLogs();
  press(7);
  EXPECT_TRUE(motorCommandsStartingWith("SET ORIGIN").empty());
  EXPECT_TRUE(motorCommandsStartingWith("MOVE").empty());
  EXPECT_NE(machine->display().screen().footer.find("OUTSIDE SEWING AREA"), std::string::npos);
  EXPECT_EQ(machine->display().screen().backlight, 1);  // red
  EXPECT_EQ(sewingAreaWidth, 1);
  EXPECT_FALSE(motorsEnabled);

  calibrate(1);
  loadktScreen(68);
  machine->motor().clearLogs();
  press(7);
  EXPECT_FALSE(motorCommandsStartingWith("SET ORIGIN").empty());
  const std::vector<std::string> moves = motorCommandsStartingWith("MOVE ABS");
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "MOVE ABS 2300 2300 J J");
  EXPECT_FALSE(motorsEnabled);
  // The counters start again where the carriage stood: the calibrated area no longer fits them.
  EXPECT_EQ(sewingAreaWidth, 0);
  EXPECT_EQ(sewingAreaHeight, 0);
  EXPECT_EQ(currentScreen, 68);
}

}  // namespace
}  // namespace farnolia
