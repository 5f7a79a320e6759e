#pragma once

// A calibrated machine on the simulated boards with the front panel and the sewing run's key
// actions installed; the stitch table is filled directly by the tests. Every piece of run
// state is reset afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontpanel/panel_fixture.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "stitchpath/plot_object.h"
#include "sewing/run_stop.h"

namespace farnolia {

// One row of the stitch table: start, end, sew and machine speed.
struct TestStitch {
  std::int32_t x1, y1, x2, y2, sew, machine;
};

// The calibration a test made, forgotten: no sewing area, scales or limit switches.
inline void forgetCalibration() {
  sewingAreaWidth = sewingAreaHeight = 0;
  encoderCountsPerInch = motorPerEncoderCount = motorCountsPerInch = {};
  limitSwitchStatus = 0;
  motorFineScale = 0;
  thePlotObject.loadArea(0, 0, 0, 0);
}

class SewingOnSim : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_EQ(loadScreenFolder(installedProgramTemplate() / "supt" / "Resources").loaded, 54);
    installFrontPanel();
    installCalibration();
    installSewingStart();
    installSewingLoop();
    installSewingHead();
  }

  void TearDown() override {
    forgetCalibration();
    lastStitch = currentStitch = resumeStitch = 0;
    clearStopForFreshStart();
    motorsEnabled = false;
    sewState = 0;
    autoTrimCut = 0;
    noTieOffFlag = 0;
    headStartDelayPending = -1;
    headState = {};
    headStatusByte = 0;
    savedMotorPosition = needleStopPosition = {};
    motorPositionSaved = false;
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    // A new machine for the next test: nothing written, no pace measured.
    runWriter() = MoveWriter{};
    // The next test's clock begins at this one's start again: a SEW OFF kept from here would
    // have its first stop wait out a head's time to stop.
    forgetTheBoardWatch();
    forgetUnreadStop();
    forgetFinishedSectionEnd();
    PanelOnSim::TearDown();
  }

  // The next case of a table of cases, on a machine as fresh as the first one's.
  void nextCase() {
    closeDevices();
    TearDown();
    SetUp();
  }

  // Both boards connected, the area calibrated by keys as the operator does it (origin 3 in
  // up and left of where the carriage powers on, 27.3 x 19.1 in), logs emptied.
  void connectCalibrated(int headModel) {
    connect(headModel);
    setKeyPollEnabled(true);
    motorFineScale = 1;
    calCheck(1);
    ASSERT_EQ(currentScreen, kCalibrationScreen);
    push(-3, -3);
    press(1);
    ASSERT_EQ(currentScreen, kBottomCornerScreen);
    push(10000 * 14.0 / 5120, 7000 * 14.0 / 5120);
    press(8);
    ASSERT_EQ(currentScreen, kMainScreen);
    runFor(100);
    machine->motor().clearLogs();
  }

  // No tie-offs, no trim pause, a cut at every trim, and the carriage jogged to the first
  // stitch of the table with the motors on.
  void readyAtFirstStitchWithoutPauses() {
    SewParameters.tieOffs = 0;
    SewParameters.TrimPause = 0;
    autoTrimCut = -1;
    double x = 0, y = 0;
    ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
    ASSERT_TRUE(jogToPoint(x, y, sewStitchTable(1, 1), sewStitchTable(1, 2)));
  }

  // Motors on with the counters set from the encoders, and the carriage jogged to (x, y).
  static void motorsOnAndCarriageAt(double x, double y) {
    double atX = 0, atY = 0;
    ASSERT_TRUE(motorsOnAtEncoderPosition(atX, atY));
    ASSERT_TRUE(jogToPoint(atX, atY, x, y));
  }

  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(1000);
  }
  void push(double dx, double dy) {
    ASSERT_TRUE(machine->motor().pushCarriage(dx, dy));
    runFor(100);
  }

  // The motor counters read where the encoders put the carriage: what the log shows in
  // counts was sewn (or traced) there.
  void expectCountersOnTheCarriage() {
    const auto encoders = machine->motor().encoderCounts();
    const auto counters = machine->motor().motorCounters();
    EXPECT_TRUE(withinArrivalTolerance(encoders[0] * 3.125, encoders[1] * 3.125,
                                       static_cast<double>(counters[0]),
                                       static_cast<double>(counters[1])))
        << "encoders " << encoders[0] << "," << encoders[1] << " counters " << counters[0]
        << "," << counters[1];
  }

  static void fillTable(const std::vector<TestStitch>& rows) {
    // A new table: none of its ends is sewn yet.
    forgetFinishedSectionEnd();
    lastStitch = static_cast<std::int32_t>(rows.size());
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const TestStitch& row = rows[static_cast<std::size_t>(i - 1)];
      const std::int32_t values[] = {row.x1, row.y1, row.x2, row.y2, row.sew, row.machine, 0};
      for (int column = 1; column <= 7; ++column) sewStitchTable(i, column) = values[column - 1];
    }
  }

  // A serpentine of `sections` sections of `perSection` stitches of `length` counts along X,
  // rows 300 counts apart starting at (1000, 1000); speeds 8, trims marked negative.
  static std::vector<TestStitch> sectionsPattern(int sections, int perSection,
                                                 std::int32_t length = 100, int speed = 8) {
    std::vector<TestStitch> rows;
    for (int s = 0; s < sections; ++s) {
      const std::int32_t y = 1000 + 300 * (s % 40);
      for (int k = 0; k < perSection; ++k) {
        const std::int32_t x = 1000 + length * k;
        const bool trim = k == perSection - 1 && s != sections - 1;
        rows.push_back({x, y, x + length, y, trim ? -speed : speed, trim ? -speed : speed});
      }
    }
    return rows;
  }

  std::vector<std::string> motorCommands(const std::string& prefix = "") {
    std::vector<std::string> lines;
    for (const std::string& line : machine->motor().commandLog()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  static std::string moveLine(std::int64_t x, std::int64_t y, const std::string& letters) {
    return "MOVE ABS " + std::to_string(x) + " " + std::to_string(y) + " " + letters.substr(0, 1) +
           " " + letters.substr(1, 1);
  }
};

}  // namespace farnolia
