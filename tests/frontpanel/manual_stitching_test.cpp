// Manual stitching from the display board: the head commands per model, the settings keys
// and the recorded trace with its rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontpanel/manual_stitching.h"
#include "machinelink/display_commands.h"
#include "panel_fixture.h"
#include "pattern/flat_lines.h"
#include "sewing/calibration.h"
#include "support/scripted_dialogs.h"

namespace farnolia {
namespace {

class ManualStitching : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installManualStitching();
    encoderCountsPerInch = {10, 10};
  }

  void TearDown() override {
    encoderCountsPerInch = {};
    tracePointCount = 0;
    manualRegulateOn = false;
    manualModeUsed = 0;
    recordModeOn = 0;
    recordingFlag = 0;
    sureStitchFlag = 0;
    startStopLatch = 0;
    flatLineCount = 0;
    PanelOnSim::TearDown();
  }

  std::vector<std::string> commands() {
    std::vector<std::string> log = machine->motor().commandLog();
    machine->motor().clearLogs();
    return log;
  }
};

TEST_F(ManualStitching, HeadCommandsPerModel) {
  struct Case {
    int model;
    std::vector<std::string> init, start, speed, stop;
  };
  const Case cases[] = {
      {22, {"FOOT DOWN"},
       {"SEW ON", "FOOT DOWN", "ACTIVATE", "SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"SURE STITCH OFF", "SINGLE STITCH"}},
      {16, {"PK ENTER", "PK STOP", "PK EXIT", "PK RESET"},
       {"PK RESET", "SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"PK RESET", "SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"PK MANUAL", "SURE STITCH OFF"}},
      {17, {"PK ENTER", "PK RESET"},
       {"PK RESET", "SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"PK RESET", "SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"SURE STITCH OFF"}},
      {18, {"PK ENTER", "PK STOP", "PK EXIT", "PK RESET"},
       {"PK RESET", "SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"PK RESET", "SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"PK MANUAL", "SURE STITCH OFF"}},
      {5, {}, {"SURE STITCH ON", "SURE STITCH SPEED 4", "STARTSTOP"},
       {"SURE STITCH SPEED 5", "PULSE MODE 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"SURE STITCH OFF", "NEEDLE UP", "STARTSTOP"}},
      {2, {}, {"SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"SURE STITCH OFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ASSERT_NO_FATAL_FAILURE(connect(c.model));
    machine->motor().clearLogs();
    initStitchingScreen();
    EXPECT_EQ(commands(), c.init);
    EXPECT_EQ(currentScreen, 34);
    toggleRegulate();
    manualStart();
    EXPECT_EQ(currentScreen, 54);
    EXPECT_EQ(commands(), c.start);
    manualStart();  // the sure stitch is not sent again
    cycleManualSpeed();
    EXPECT_EQ(commands(), c.speed);
    manualStop();
    EXPECT_EQ(commands(), c.stop);
    EXPECT_EQ(currentScreen, 34);
    closeDevices();
  }
}

TEST_F(ManualStitching, TraceKeepsPathsApartAndStopsWhenFull) {
  ASSERT_NO_FATAL_FAILURE(connect(22));
  initStitchingScreen();
  handleManualEvent(1, "10", "20");  // stored, not drawn
  handleManualEvent(1, "10", "20");  // the same point again: not stored
  handleManualEvent(1, "30", "20");
  handleManualEvent(5, "", "");  // pen up after two points
  handleManualEvent(1, "50", "50");
  handleManualEvent(1, "60", "50");
  ASSERT_EQ(tracePointCount, 5);
  EXPECT_EQ(tracePoints[2].X, kPenUp);
  EXPECT_EQ(traceToFlatLines(), 2);
  EXPECT_EQ(flatLineCount, 2);
  EXPECT_DOUBLE_EQ(flatLines(1).x1, 1);
  EXPECT_DOUBLE_EQ(flatLines(1).x2, 3);
  EXPECT_FLOAT_EQ(flatLines(1).length, 2);
  EXPECT_DOUBLE_EQ(flatLines(2).x1, 5);

  // One point only: leaving keeps the rows there were.
  handleManualEvent(0, "", "");
  handleManualEvent(1, "10", "10");
  EXPECT_EQ(traceToFlatLines(), 0);
  EXPECT_EQ(flatLineCount, 2);

  dialogs().expectMessage("Manual Stitching", 1);
  for (int i = 1; i <= kTraceCapacity + 1; ++i) addTracePoint(static_cast<float>(i), 0);
  EXPECT_EQ(tracePointCount, kTraceCapacity);
  EXPECT_EQ(dialogs().messageTitles(), std::vector<std::string>{"Manual Stitching"});
  dialogs().verifyAndReset();
  markPenUp();
  EXPECT_EQ(tracePointCount, kTraceCapacity);
}

TEST_F(ManualStitching, RecordLoopEndsWhenTheBoardsAreGone) {
  ASSERT_NO_FATAL_FAILURE(connect(22));
  initStitchingScreen();
  toggleRecord();
  closeDevices();
  manualStart();  // returns instead of waiting for a key no board can send
  EXPECT_NE(recordModeOn, 0);
}

TEST_F(ManualStitching, SettingKeysLabelAndLeavingMakesRows) {
  ASSERT_NO_FATAL_FAILURE(connect(17));
  setKeyPollEnabled(true);
  loadktScreen(12);
  const auto press = [this](int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  };
  press(5);
  ASSERT_EQ(currentScreen, 34);
  EXPECT_EQ(frontPanel.buttonText(1), "REGULATE OFF");
  struct Step {
    int key;
    int label;
    const char* text;
  };
  const Step steps[] = {
      {1, 1, "Regulate ON"}, {1, 1, "Regulate OFF"}, {1, 1, "Regulate ON"},
      {5, 5, "Record: ON"},  {5, 5, "Record: OFF"},  {6, 6, "Speed: 6"},
      {6, 6, "Speed: 7"},    {6, 6, "Speed: 8"},     {6, 6, "Speed: 9"},
      {6, 6, "Speed: 10"},   {6, 6, "Speed: 1"},
  };
  for (const Step& step : steps) {
    press(step.key);
    EXPECT_EQ(frontPanel.buttonText(step.label), step.text) << step.key;
  }
  EXPECT_TRUE(manualRegulateOn);
  EXPECT_EQ(manualModeUsed, 1);

  handleManualEvent(1, "10", "10");
  handleManualEvent(1, "20", "10");
  handleManualEvent(1, "20", "30");
  machine->motor().clearLogs();
  press(4);
  EXPECT_EQ(currentScreen, 12);
  EXPECT_FALSE(manualRegulateOn);
  EXPECT_EQ(commands(), (std::vector<std::string>{"PK ENTER", "SURE STITCH OFF", "RECORD OFF"}));
  EXPECT_EQ(flatLineCount, 2);
}

}  // namespace
}  // namespace farnolia
