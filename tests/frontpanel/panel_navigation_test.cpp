// Options, margins, ruler, information and help screens and the way back from them, by key
// presses on the simulated display with the shipped screens.

#include <gtest/gtest.h>

#include <QPushButton>

#include <string>

#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "frontpanel/text_layout.h"
#include "machinewindow/frm_kt_self_test.h"
#include "panel_fixture.h"
#include "sewing/calibration.h"

namespace farnolia {
namespace {

class PanelNavigation : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    installPanelKeys();
    installPanelNavigation();
    setKeyPollEnabled(true);
    connect(22);
  }

  void TearDown() override {
    sewingAreaWidth = 0;
    sewingAreaHeight = 0;
    rulerLine = {};
    PanelOnSim::TearDown();
  }

  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  }
};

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
    SewParameters.placementMethod = c.method;
    SewParameters.fillMethod = c.fill;
    loadktScreen(static_cast<std::int16_t>(c.screen));
    ASSERT_EQ(c.keys.size(), c.screens.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      press(c.keys[i]);
      EXPECT_EQ(currentScreen, c.screens[i]) << "key " << c.keys[i];
    }
  }
}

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
    press(2);
    EXPECT_EQ(currentScreen, 59);
    EXPECT_DOUBLE_EQ(rulerLine.startX, c.line.startX) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.startY, c.line.startY) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.endX, c.line.endX) << c.width;
    EXPECT_DOUBLE_EQ(rulerLine.endY, c.line.endY) << c.width;
    EXPECT_EQ(machine->display().screen().title, centerText(c.title, kDisplayLineWidth));
  }
}

TEST_F(PanelNavigation, SelfTestKeysTurnTheirButtonsGreen) {
  loadktScreen(69);
  press(3);  // no window open: nothing happens
  frmKtSelfTest window(nullptr);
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
