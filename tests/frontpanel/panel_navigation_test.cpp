// Options, margins, ruler, information and help screens and the way back from them, by key
// presses on the simulated display with the shipped screens.

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "frontpanel/text_layout.h"
#include "machinewindow/frm_kt_self_test.h"
#include "panel_fixture.h"
#include "platform/picture.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

// Drives the panel the way an operator would: a test loads a screen, presses simulated keys and
// reads back currentScreen, the display and the state the key handlers changed. The key,
// navigation and display code meet in globals such as SewParameters, the sewing area, rulerLine
// and thePlotObject, so a test sets those before the key that reads them. The fixture installs the
// shipped screens and the handlers, turns key polling on and then connects the machine. A press
// runs the simulation on, so its effects can be checked straight after it.
class PanelNavigation : public PanelOnSim {
 protected:
  // The ASSERT wrapper is needed because a fatal failure inside a helper returns from that helper
  // alone; without it, set-up would go on with no screens loaded.
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installPanelKeys();
    installPanelNavigation();
    setKeyPollEnabled(true);
    connect(22);
  }

  // These globals outlive the test, so a left-over area, scale or ruler line would change the next
  // test's ruler. Clearing the destination also covers a ruler test that ended early on an ASSERT,
  // when its local picture is already destroyed but still registered with thePlotObject.
  void TearDown() override {
    sewingAreaWidth = 0;
    sewingAreaHeight = 0;
    encoderCountsPerInch = {};
    rulerLine = {};
    thePlotObject.Init();
    thePlotObject.clearDestObj();
    PanelOnSim::TearDown();
  }

  // The simulated machine again, its encoder axes counting as `axisSign` says, and the
  // encoder scale the calibration would give it.
  void reconnect(std::array<int, 2> axisSign) {
    closeDevices();
    SimMachineOptions options;
    options.motor.headModel = 22;
    options.motor.axisSign = axisSign;
    connectSimMachine(options);
    // 5120 / 14 is about 365.7 counts per inch. With an axis sign of -1 the scale is about -365.7,
    // so 3 inches read as about -1097 counts and divide back to +3.
    constexpr float kCountsPerInch = 5120.0F / 14;
    encoderCountsPerInch = {axisSign[0] * kCountsPerInch, axisSign[1] * kCountsPerInch};
  }

  // It must return void because it uses a fatal assertion. A refused key ends press but not the
  // calling test, which goes on to its next expectation. Without the run afterwards the poll would
  // have no time to take the key and load the screen.
  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  }
};

// A case is a walk: keys[i] is pressed and screens[i] must then be shown. "four points stretch"
// starts on 42, key 7 leads to 60, key 5 to the ruler on 59, and key 4 back to 42. From 59 the
// same key 4 ends on 42, 38 or 12, so the way back depends on where the walk began.
TEST_F(PanelNavigation, KeysLeadToTheirScreensAndBack) {
  struct Case {
    const char* name;
    const char* method;
    const char* fill;
    int screen;
    std::vector<int> keys;
    std::vector<int> screens;  // shown after each key
  };
  const Case cases[] = {
      {"help returns", "Block", "Fit", 17, {4, 4}, {2, 17}},
      {"block options", "Block", "Fit", 40, {7, 4}, {72, 40}},
      {"four points fit", "Four Points", "Fit", 42, {7, 4}, {72, 42}},
      {"four points stretch", "Four Points", "Stretch", 42, {7, 5, 4}, {60, 59, 42}},
      {"four points center", "Four Points", "Center", 42, {7, 1, 4}, {60, 14, 42}},
      {"one point options", "One Point", "Center", 38, {7, 5, 4}, {60, 59, 38}},
      {"size margins", "Block", "Fit", 40, {7, 1, 4, 2, 4, 4}, {72, 73, 72, 74, 72, 40}},
      {"information", "Block", "Fit", 41, {7, 7, 4}, {72, 70, 41}},
      {"ruler from the menu", "Block", "Fit", 12, {2, 4}, {59, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are set before the screen is loaded because the routes depend on them: from screen 42,
    // key 7 leads to 72 with "Fit" but to 60 with "Stretch" or "Center".
    SewParameters.placementMethod = c.method;
    SewParameters.fillMethod = c.fill;
    loadktScreen(static_cast<std::int16_t>(c.screen));
    // The loop indexes screens by the position in keys, so a table row of unequal lengths must
    // stop here instead of reading past the end.
    ASSERT_EQ(c.keys.size(), c.screens.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      press(c.keys[i]);
      EXPECT_EQ(currentScreen, c.screens[i]) << "key " << c.keys[i];
    }
  }
}

// The default line runs from a tenth to half of the width, at a tenth of the height, with
// fractions dropped. For 25 by 7.5 that is 2.5 to 2, 0.75 to 0 and 12.5 to 12, a length of 10. A
// negative width mirrors the line, while the length in the title stays positive.
TEST_F(PanelNavigation, RulerDefaultLineFollowsTheArea) {
  struct Case {
    float width, height;
    RulerLine line;
    const char* title;  // as the board shows titles: in capitals
  };
  const Case cases[] = {
      {110, 90, {11, 9, 55, 9}, "RULER: 44"},
      {-110, 90, {-11, 9, -55, 9}, "RULER: 44"},
      {0, 0, {0, 0, 0, 0}, "RULER: 0"},
      {25, 7.5F, {2, 0, 12, 0}, "RULER: 10"},
  };
  for (const Case& c : cases) {
    sewingAreaWidth = c.width;
    sewingAreaHeight = c.height;
    loadktScreen(12);
    // Key 2 opens the ruler and computes the line, so the area has to be set before it. Loading
    // screen 12 at the top of the pass leaves the previous case's ruler.
    press(2);
    EXPECT_EQ(currentScreen, 59);
    EXPECT_DOUBLE_EQ(rulerLine.startX, c.line.startX) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.startY, c.line.startY) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.endX, c.line.endX) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.endY, c.line.endY) << c.width;
    EXPECT_EQ(machine->display().screen().title, centerText(c.title, kDisplayLineWidth));
  }
}

TEST_F(PanelNavigation, RulerKeysMeasureBetweenCarriagePositionsOverTheViewSnapshot) {
  const RgbColor red = rgb(255, 0, 0);
  const RgbColor rulerBlue = rgb(0, 0, 200);
  struct Case {
    const char* name;
    std::array<int, 2> axisSign;
  };
  // The encoders count from where the carriage stood at power-on; a reversed axis gives the
  // same inches through a negative scale.
  const Case cases[] = {{"normal axes", {1, 1}}, {"reversed axes", {-1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine starts its encoders again from power-on, so the pushes below give the same
    // absolute inches in both cases.
    reconnect(c.axisSign);
    sewingAreaWidth = 110;
    sewingAreaHeight = 90;
    // 440 by 360 pixels over a 110 by 90 scale make 4 pixels an inch, the same on both axes.
    Picture view(440, 360);
    view.Scale(0, 0, 110, 90);
    view.DrawWidth = 3;
    view.Line(50, 50, 60, 50, red);  // what the machine view showed before
    view.DrawWidth = 1;
    // The red line is drawn before the ruler opens, so it belongs to the snapshot that has to
    // reappear under every later ruler line.
    thePlotObject.setDestObj(view);
    // Recording starts after the red line, so the last "Line" call found below comes from the
    // ruler.
    view.startRecording();

    loadktScreen(12);
    press(2);
    ASSERT_EQ(currentScreen, 59);
    EXPECT_EQ(view.Point(33, 9), rulerBlue);  // the default line (11, 9)-(55, 9)

    ASSERT_TRUE(machine->motor().pushCarriage(12, 12));
    // Key 1 moves the start to the carriage and brings the length to 0; had the old end (55, 9)
    // stayed, the title would show about 43.
    press(1);
    EXPECT_DOUBLE_EQ(rulerLine.startX, 12);
    EXPECT_DOUBLE_EQ(rulerLine.startY, 12);
    EXPECT_EQ(machine->display().screen().title, centerText("RULER: 0", kDisplayLineWidth));
    EXPECT_EQ(view.Point(33, 9), kWhite);  // the old line is gone
    EXPECT_EQ(view.Point(55, 50), red);    // the snapshot is back

    ASSERT_TRUE(machine->motor().pushCarriage(3, 4));
    // Key 5 sets the end and leaves the start alone. The push is relative, so the carriage stands
    // at (15, 16), and sides of 3 and 4 give the length 5.
    press(5);
    EXPECT_EQ(currentScreen, 59);
    EXPECT_DOUBLE_EQ(rulerLine.startX, 12);
    EXPECT_DOUBLE_EQ(rulerLine.endX, 15);
    EXPECT_DOUBLE_EQ(rulerLine.endY, 16);
    EXPECT_EQ(machine->display().screen().title, centerText("RULER: 5", kDisplayLineWidth));
    const DrawCall* line = view.lastCall("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->args, (std::vector<double>{12, 12, 15, 16}));
    EXPECT_EQ(line->color, rulerBlue);
    EXPECT_EQ(view.Point(55, 50), red);
    EXPECT_EQ(view.Point(13.5, 14), rulerBlue);
    // The picture dies at the end of this pass, so it must be detached before then.
    thePlotObject.clearDestObj();
  }
}

// Sections are counted by gaps: the second row starts where the first ends, at (1.125, 0), while
// the third starts away from (1.125, 2.375), which makes two. The length adds the rows without the
// gap: 1.125 + 2.375 + 0.25 = 3.75.
TEST_F(PanelNavigation, PatternInfoShowsTheFiguresOfTheStitches) {
  thePlotObject.Init();
  plotArray& stitches = *thePlotObject.findArray("stitches");
  // Two sections: an L of 1.125 by 2.375 inches and a short row inside it.
  const std::array<std::array<double, 4>, 3> rows = {
      {{0, 0, 1.125, 0}, {1.125, 0, 1.125, 2.375}, {0.5, 1, 0.75, 1}}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // Entries count from 1, unlike the array of rows.
    stitches.entry(static_cast<std::int32_t>(i) + 1).setSegment(r[0], r[1], r[2], r[3], 0);
  }
  stitches.count = static_cast<std::int32_t>(rows.size());
  thePlotObject.evaluateAry("stitches");
  SewParameters.placementMethod = "Block";
  SewParameters.fillMethod = "Fit";
  loadktScreen(40);
  press(7);
  ASSERT_EQ(currentScreen, 72);
  press(7);
  ASSERT_EQ(currentScreen, 70);
  const std::pair<int, const char*> keys[] = {{1, "Stitches: 3"},
                                              {2, "Sections: 2"},
                                              {5, "Length: 3.75 in"},
                                              {6, "Height: 2.38 in"},  // 2.375, half to even
                                              {7, "Width: 1.12 in"}};  // 1.125
  for (const auto& [key, text] : keys) {
    EXPECT_EQ(frontPanel.buttonText(key), text) << key;
    EXPECT_TRUE(machine->display().screen().keys[static_cast<std::size_t>(key - 1)].enabled);
  }
  press(4);
  EXPECT_EQ(currentScreen, 40);
}

TEST_F(PanelNavigation, HelpStopAndReplaceSwitchesTheMotorsOffForThePlacementMenu) {
  SewParameters.placementMethod = "Tilted Block";
  SewParameters.fillMethod = "Stretch";
  // The motors are switched on first, so that finding them off at the end shows the key did it.
  enableMotors();
  loadktScreen(19);
  loadktScreen(17);
  press(4);
  ASSERT_EQ(currentScreen, 2);
  // Emptying the log here ties the MOTOR DISABLE found below to key 8 and not to an earlier step.
  machine->motor().clearLogs();
  press(8);
  EXPECT_EQ(currentScreen, 22);
  EXPECT_FALSE(motorsEnabled);
  const std::vector<std::string>& log = machine->motor().commandLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "MOTOR DISABLE"), log.end());
  EXPECT_EQ(frontPanel.buttonText(5), "Tilted Block");
  EXPECT_EQ(frontPanel.buttonText(6), "Stretch");
}

TEST_F(PanelNavigation, SelfTestKeysTurnTheirButtonsGreen) {
  loadktScreen(69);
  press(3);  // no window open: nothing happens
  frmKtSelfTest window(nullptr);
  // Key 3 comes twice because a second press must leave its button green and not switch it back.
  for (int key : {3, 8, 3}) press(key);
  for (int key = 1; key <= 8; ++key) {
    const bool green = window.btnFrontPanelButton[static_cast<std::size_t>(key - 1)]
                           ->styleSheet()
                           .contains("rgb(0, 255, 0)");
    EXPECT_EQ(green, key == 3 || key == 8) << key;
  }
}

}  // namespace
}  // namespace farnolia
