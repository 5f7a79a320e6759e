// The diagnostic, tension and contrast keys on the simulated boards with the shipped screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "frontpanel/panel_diagnostics.h"
#include "common/number_text.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_start.h"
#include "sim/motor_timeline.h"
#include "support/motors_let_go.h"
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

// The Motion Test's move on the link's timing, heads 16 and 22, on a machine whose X counters
// run backwards (the middle of the area lies on their negative side) with the carriage near the
// middle of its travel.
class MotionTestOnTheLink : public PanelDiagnostics {
 protected:
  static constexpr std::int64_t kStartX = -28572, kStartY = 8571;  // the middle of the area
  static constexpr std::int64_t kStopWithinMs = 500;

  void TearDown() override {
    watcher.setEnabled(false);
    if (machine) machine->motor().setTimeline(nullptr);
    clearStopForFreshStart();
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    runWriter() = MoveWriter{};
    sewState = 0;
    PanelDiagnostics::TearDown();
  }

  // The Motion Test screen on head `model`, the boards on the link's timing, the keys read by
  // the key poll, and the motor board's record begun.
  void open(int model) {
    machine->motor().setTimeline(nullptr);
    closeDevices();
    SimMachineOptions options;
    options.motor.headModel = model;
    options.motor.axisSign = {-1, 1};
    options.motor.startInches = {60.0, 12.0};
    connectSimMachine(options);
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installPanelDiagnostics();
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    setKeyPollEnabled(true);
    calibrate(-1);
    loadktScreen(68);
    runFor(300);
    machine->motor().clearLogs();
    timeline = recordTimeline(machine->motor());
  }

  // Key 8 (the test's move), the test run to its end and on a while.
  void runTheTest() {
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(30000);
  }

  std::vector<std::string> sewn() const {
    std::vector<std::string> lines;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // The motors were let go only with the carriage standing (expectMotorsLetGoStanding).
  void expectLetGoStanding() {
    expectMotorsLetGoStanding(*timeline, machine->motor());
    EXPECT_FALSE(motorsEnabled);
  }

  std::shared_ptr<MotorTimeline> timeline;
  Timer watcher;
};

TEST_F(MotionTestOnTheLink, TheMoveSewsItsLineFromTheMiddleOfTheArea) {
  // The move goes to half the area's width on the negative side: inside the area only where
  // the X axis counts backwards, as on the machine.
  open(22);
  runTheTest();
  const std::vector<std::string> expected = {"MOVE ABS -28572 8571 J J",
                                             "MOVE ABS -27072 9071 E E"};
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

// The carriage goes to the middle of the area with the head off, then makes the sewn move
// whole with the head running from before it sets off until it stands at the move's end; the
// motors go off with it standing there.
TEST_F(MotionTestOnTheLink, TheSewnMoveIsCarriedOutWholeAndTheMotorsGoOffStanding) {
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    open(model);
    runTheTest();
    const std::string sewnMove = "sew " + std::to_string(kStartX) + "," + std::to_string(kStartY) +
                                 " -> " + std::to_string(kStartX + 1500) + "," +
                                 std::to_string(kStartY + 500);
    EXPECT_EQ(sewn(), std::vector<std::string>{sewnMove});
    EXPECT_EQ(machine->motor().motorCounters(),
              (std::array<std::int64_t, 2>{kStartX + 1500, kStartY + 500}));
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_EQ(runs.size(), 1u);
    for (const MotorTimeline::Move& move : timeline->moves()) {
      if (move.steps == 0) continue;
      // The jog to the middle is made before the head starts; the sewn move within its run.
      const bool sewnOne = move.start >= runs[0].on;
      if (sewnOne) {
        EXPECT_GE(runs[0].off, move.end);
      } else {
        EXPECT_LE(move.end, runs[0].on);
      }
    }
    expectLetGoStanding();
    EXPECT_EQ(currentScreen, 68);
  }
}

// A key pressed on the way to the middle or during the sewn move: within half a second the head
// is off and the carriage stands; the sewn move is not finished, and the motors go off with the
// carriage standing. The stop is taken up: no fault is said.
TEST_F(MotionTestOnTheLink, AKeyStopsTheTestWithinHalfASecond) {
  struct Moment {
    const char* what;
    bool sewing;  // asked while the head runs, else on the way to the middle
    int key;
  };
  const Moment moments[] = {
      {"on the way to the middle", false, 3},
      {"during the sewn move", true, 8},
  };
  for (int model : {16, 22}) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string("head ") + std::to_string(model) + ", " + moment.what);
      open(model);
      std::int64_t askedAt = -1;
      watcher.setInterval(2);
      watcher.onTick([&] {
        if (askedAt >= 0 || !machine->motor().moving()) return;
        if (machine->motor().headRunning() != moment.sewing) return;
        askedAt = tickCount();
        machine->display().pressKey(moment.key);
      });
      watcher.setEnabled(true);
      runTheTest();
      watcher.setEnabled(false);
      ASSERT_GE(askedAt, 0) << "the moment never came";
      std::int64_t headOffMs = 0, standingMs = 0;
      for (const MotorTimeline::HeadChange& change : timeline->headChanges()) {
        if (change.at >= askedAt && !change.running) {
          headOffMs = change.at - askedAt;
          break;
        }
      }
      for (const MotorTimeline::Move& move : timeline->moves()) {
        if (move.steps > 0) standingMs = std::max(standingMs, move.end - askedAt);
      }
      EXPECT_LE(headOffMs, kStopWithinMs);
      EXPECT_LE(standingMs, kStopWithinMs);
      EXPECT_NE(machine->motor().motorCounters(),
                (std::array<std::int64_t, 2>{kStartX + 1500, kStartY + 500}));
      expectLetGoStanding();
      EXPECT_NE(machine->display().screen().backlight, 1);  // not red: no fault said
      std::cout << "[ motion   ] head " << model << ", " << moment.what << ": head off "
                << headOffMs << " ms, carriage standing " << standingMs << " ms after the key\n";
    }
  }
}

}  // namespace
}  // namespace farnolia
