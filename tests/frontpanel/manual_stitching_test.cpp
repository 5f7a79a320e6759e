// Manual stitching from the display board: the head commands per model, the settings keys
// and the recorded trace with its rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frontpanel/manual_stitching.h"
#include "machinelink/display_commands.h"
#include "machinelink/motor_commands.h"
#include "machinewindow/machine_view.h"
#include "panel_fixture.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "sewing/calibration.h"
#include "sim/motor_timeline.h"
#include "stitchpath/plot_object.h"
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
    sewState = 0;
    flatLineCount = 0;
    PanelOnSim::TearDown();
  }

  // A key of the display board, read by the key poll.
  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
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
       {"SEW ON", "FOOT DOWN", "ACTIVATE", "QUERY", "SURE STITCH ON", "SURE STITCH SPEED 4"},
       {"SURE STITCH SPEED 5", "SURE STITCH ON", "SURE STITCH SPEED 5"},
       {"SURE STITCH OFF", "SEW OFF", "QUERY", "SINGLE STITCH"}},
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

TEST_F(ManualStitching, RecordingOnTheBoardDrawsThePathLiveAndLeavingRedrawsItAsSections) {
  ASSERT_NO_FATAL_FAILURE(connect(22));
  constexpr float kCountsPerInch = 5120.0F / 14;
  encoderCountsPerInch = {kCountsPerInch, kCountsPerInch};
  const RgbColor liveColour = rgb(0, 0, 255);
  Picture view(400, 400);
  view.Scale(-2, -2, 18, 18);
  view.ForeColor = liveColour;
  view.startRecording();
  thePlotObject.setDestObj(view);
  setMachineViewPicture(&view);
  setKeyPollEnabled(true);
  loadktScreen(12);
  press(5);
  press(5);  // Record: ON
  ASSERT_EQ(frontPanel.buttonText(5), "Record: ON");

  // What the operator does while the record loop runs inside Start: hand pushes of the
  // carriage (each reported by the recording board), Stop, a push after it, Start again (a
  // new path in the same loop), two pushes, Stop, Record off.
  const std::vector<std::function<void()>> operatorSteps = {
      [&] { machine->motor().pushCarriage(1, 0); },
      [&] { machine->motor().pushCarriage(0, 2); },
      [&] { machine->motor().pushCarriage(3, 0); },
      [&] { machine->display().pressKey(4); },
      [&] { machine->motor().pushCarriage(2, 2); },
      [&] { machine->display().pressKey(8); },
      [&] { machine->motor().pushCarriage(0, 1); },
      [&] { machine->motor().pushCarriage(1, 0); },
      [&] { machine->display().pressKey(4); },
      [&] { machine->display().pressKey(5); },
      [] { recordModeOn = 0; },  // a backstop: the loop must have ended before this
  };
  std::size_t step = 0;
  int screenAtStop = 0;
  Timer operatorTimer;
  // A step every two seconds: each turn of the loop waits for the motor board (800 ms, and a
  // little more when the wait is cut short) before it reads a key.
  operatorTimer.setInterval(2000);
  operatorTimer.onTick([&] {
    if (step == 4) screenAtStop = currentScreen;
    if (step < operatorSteps.size()) operatorSteps[step++]();
  });
  operatorTimer.setEnabled(true);
  machine->motor().clearLogs();
  press(8);  // Start: returns when Record is switched off
  operatorTimer.setEnabled(false);
  EXPECT_EQ(step, operatorSteps.size() - 1);
  EXPECT_EQ(screenAtStop, 34);
  EXPECT_EQ(currentScreen, 34);
  EXPECT_EQ(frontPanel.buttonText(5), "Record: OFF");
  const std::vector<std::string> log = commands();
  const auto recordOn = std::find(log.begin(), log.end(), "RECORD ON");
  EXPECT_NE(recordOn, log.end());
  EXPECT_NE(std::find(recordOn, log.end(), "RECORD OFF"), log.end());

  // The reported positions, a pen-up mark between the two paths; the push after Stop is not
  // recorded.
  ASSERT_EQ(tracePointCount, 6);
  const std::pair<float, float> expected[] = {{1, 0}, {1, 2}, {4, 2}, {kPenUp, kPenUp},
                                              {6, 5}, {7, 5}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(tracePoints[i].X, expected[i].first, 0.01) << i;
    EXPECT_NEAR(tracePoints[i].Y, expected[i].second, 0.01) << i;
  }
  // Drawn live: a line from each point to the next, none to the first point of a path.
  ASSERT_EQ(view.countCalls("Line"), 3);
  EXPECT_EQ(view.lastCall("Line")->color, liveColour);
  EXPECT_EQ(view.lastCall("Line")->args, (std::vector<double>{tracePoints[4].X, tracePoints[4].Y,
                                                              tracePoints[5].X, tracePoints[5].Y}));
  EXPECT_EQ(view.Point(2.5, 2), liveColour);
  EXPECT_EQ(view.Point(5, 3.5), kWhite);  // nothing joins the two paths

  // Leaving: the paths become the window's pattern, drawn again as two sections.
  press(4);
  EXPECT_EQ(currentScreen, 12);
  EXPECT_EQ(flatLineCount, 3);
  EXPECT_EQ(sectionCount, 2);
  EXPECT_EQ(view.Point(2.5, 2), kBlack);

  // A second visit that records a single point leaves that pattern and its view alone.
  press(5);
  handleManualEvent(1, "0", "0");
  const QImage before = view.image().copy();
  press(4);
  EXPECT_EQ(flatLineCount, 3);
  EXPECT_EQ(view.image(), before);
  thePlotObject.clearDestObj();
  setMachineViewPicture(nullptr);
}

// Manual stitching ended every way the operator can end it, the regulator on and off, from the
// display's keys on the poll: Stop on the running screen (the record loop reading the keys when
// Record is on), Stop then leaving the mode, and the machine window left while it runs. A head
// the manual start switched on is off within 0.5 s of the key, and stays off; one it did not
// switch on is never started.
TEST_F(ManualStitching, StopAndLeavingSwitchTheHeadOffWithinHalfASecond) {
  enum class End { stopKey, stopThenExit, windowLeft };
  struct Case {
    int model;
    bool regulated;
    bool record;
    End end;
    bool headRuns;  // the manual start switches the head on
  };
  const Case cases[] = {
      {22, true, false, End::stopKey, true},     {22, true, true, End::stopThenExit, true},
      {22, true, false, End::windowLeft, true},  {22, false, false, End::stopThenExit, false},
      {16, true, false, End::stopThenExit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + (c.regulated ? ", regulated" : "") +
                 (c.record ? ", recording" : "") + ", end " + std::to_string(int(c.end)));
    ASSERT_NO_FATAL_FAILURE(connect(c.model));
    setKeyPollEnabled(true);
    loadktScreen(12);
    press(5);
    ASSERT_EQ(currentScreen, 34);
    if (c.regulated) press(1);
    if (c.record) press(5);
    const auto timeline = recordTimeline(machine->motor());
    // The operator's steps two seconds apart (a press a second after Stop would still be part of
    // its burst), from inside Start when the record loop runs.
    std::int64_t stopAt = -1;
    std::vector<std::function<void()>> steps = {[&] {
      stopAt = tickCount();
      if (c.end == End::windowLeft) {
        stopManualStitching();
      } else {
        machine->display().pressKey(4);
      }
    }};
    if (c.end == End::stopThenExit) steps.push_back([&] { machine->display().pressKey(4); });
    std::size_t step = 0;
    Timer operatorTimer;
    operatorTimer.setInterval(2000);
    operatorTimer.onTick([&] {
      if (step < steps.size()) steps[step++]();
    });
    operatorTimer.setEnabled(true);
    press(8);
    runFor(5000);
    operatorTimer.setEnabled(false);
    ASSERT_EQ(step, steps.size());
    EXPECT_EQ(currentScreen, c.end == End::stopThenExit ? 12 : 34);
    EXPECT_FALSE(machine->motor().headRunning());
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_EQ(runs.size(), c.headRuns ? 1u : 0u);
    for (const MotorTimeline::HeadRun& run : runs) {
      EXPECT_LT(run.on, stopAt);
      ASSERT_GE(run.off, 0) << "the head runs on";
      EXPECT_LE(run.off - stopAt, 500);
    }
    machine->motor().setTimeline(nullptr);
    setKeyPollEnabled(false);
    closeDevices();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace farnolia
