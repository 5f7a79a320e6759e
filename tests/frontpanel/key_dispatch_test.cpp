// From a key on the simulated display board to its action and the next screen, with the
// shipped screen files; the safety-area indication.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machinelink/motor_commands.h"
#include "panel_fixture.h"
#include "stitchpath/plot_object.h"

namespace farnolia {
namespace {

class KeyDispatch : public PanelOnSim {
 protected:
  void SetUp() override {
    PanelOnSim::SetUp();
    ASSERT_NO_FATAL_FAILURE(installShippedPanel());
    connect();
  }

  // Installs an action that logs its name and the key number it was given.
  void logAction(const std::string& name) {
    setKeyAction(name, [this, name](std::int16_t& key) {
      calls.push_back(name + " " + std::to_string(key));
    });
  }

  // Presses the key and lets the poll take it.
  void press(int key) {
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(300);
  }

  // A key taken as a stop while an action runs (the stopped screen drawn meanwhile, its
  // Resume logged): a burst of presses begins.
  void beginABurstByAStop() {
    calls.clear();
    setKeyAction("markSelfTestKey", [this](std::int16_t&) {
      loadktScreen(19);
      const KeysOnlyStopScope everyKeyStops([this] { calls.push_back("stop"); });
      machine->display().pressKey(7);
      runFor(100);
      pollDisplay();
    });
    logAction("resumeSewing");
    setKeyPollEnabled(true);
    loadktScreen(69);
    press(1);
    ASSERT_EQ(calls, (std::vector<std::string>{"stop"}));
  }

  std::vector<std::string> calls;
};

TEST(ButtonNumbers, OnlySingleKeyCodesMakeAButton) {
  const std::pair<const char*, int> cases[] = {
      {"1", 1}, {"2", 2}, {"8", 4}, {"16", 5}, {"128", 8}, {"3", 0}, {"0", 0},
      {"256", 0}, {"", 0}, {"abc", 0}, {"-1", 0},
  };
  for (const auto& [code, button] : cases) EXPECT_EQ(convertToButtonNum(code), button) << code;
}

TEST_F(KeyDispatch, PollRunsTheActionThenDrawsTheNextScreen) {
  setKeyPollEnabled(true);
  logAction("setPlacementMethod");
  logAction("ditchMarginUp");
  logAction("startCalibration");
  struct Step {
    int screen;
    int key;
    std::vector<std::string> calls;
    int screenAfter;
    const char* titleAfter;
  };
  const Step steps[] = {
      {20, 7, {"setPlacementMethod 7"}, 18, "  MULTI-POINT FILL  "},
      {14, 5, {"ditchMarginUp 7"}, 14, ""},          // fixed argument, screen stays
      {12, 6, {}, 8, "   ~CALIBRATE TOP   "},         // no action, next screen
      {8, 1, {"startCalibration 0"}, 8, ""},         // action not leading anywhere
      {12, 8, {}, 12, ""},                           // disabled in the file
      {12, 3, {}, 12, ""},                           // disabled for head 22
      {58, 1, {}, 58, ""},                           // idle screen: nothing
  };
  for (const Step& step : steps) {
    loadktScreen(static_cast<std::int16_t>(step.screen));
    if (step.screen == 58) frontPanel.letButtonEnable(1, "1");
    machine->display().clearLogs();
    calls.clear();
    press(step.key);
    EXPECT_EQ(calls, step.calls) << step.screen << "/" << step.key;
    EXPECT_EQ(currentScreen, step.screenAfter) << step.screen << "/" << step.key;
    if (*step.titleAfter != '\0') {
      EXPECT_EQ(machine->display().screen().title, step.titleAfter) << step.screen;
    } else {
      EXPECT_TRUE(machine->display().frameLog().empty()) << step.screen << "/" << step.key;
    }
  }
}

TEST_F(KeyDispatch, AnActionThatRefusesItsKeyKeepsTheScreen) {
  // Key 7 of screen 20 leads to screen 18; a refusing action keeps 20 and its footer.
  setKeyAction("setPlacementMethod", [](std::int16_t&) {
    frontPanel.changeFooterText("REFUSED");
    keepCurrentScreen();
  });
  loadktScreen(20);
  keystate = "64";
  dispatchKey();
  EXPECT_EQ(currentScreen, 20);
  EXPECT_NE(machine->display().screen().footer.find("REFUSED"), std::string::npos);
  // The next key whose action does not refuse goes on as the table says.
  setKeyAction("setPlacementMethod", [](std::int16_t&) {});
  dispatchKey();
  EXPECT_EQ(currentScreen, 18);
}

TEST_F(KeyDispatch, TwoKeysAtOnceAndMissingScreensChangeNothing) {
  loadktScreen(12);
  keystate = "3";
  dispatchKey();
  EXPECT_EQ(currentScreen, 12);
  kpScreens[8].reset();
  dialogs().expectMessage("Screen Files", msgbox::kOk);
  keystate = "32";  // key 6 leads to screen 8, which has no record now
  dispatchKey();
  dispatchKey();  // reported once
  EXPECT_EQ(currentScreen, 12);
  ASSERT_EQ(dialogs().asked().size(), 1u);
  EXPECT_NE(dialogs().asked()[0].prompt.find("\"Calibrate Top.txt\" is missing"), std::string::npos)
      << dialogs().asked()[0].prompt;
}

TEST_F(KeyDispatch, NoPollWithTheDisplayBoardClosed) {
  logAction("startCalibration");
  loadktScreen(8);
  closeDevices();
  setKeyPollEnabled(true);
  EXPECT_FALSE(machine->display().pressKey(1));
  runFor(1000);
  EXPECT_TRUE(calls.empty());
}

// Keys pressed while nothing read them (the remote display off) were pressed for no screen: once
// the keys are read again none of them acts, and a key pressed then does.
TEST_F(KeyDispatch, KeysPressedWhileNoneWereReadNeverActLater) {
  logAction("startCalibration");
  loadktScreen(8);
  setKeyPollEnabled(false);
  ASSERT_TRUE(machine->display().pressKey(1));
  ASSERT_TRUE(machine->display().pressKey(1));
  runFor(1000);
  setKeyPollEnabled(true);
  runFor(1000);
  EXPECT_TRUE(calls.empty());
  press(1);
  runFor(300);
  EXPECT_EQ(calls, (std::vector<std::string>{"startCalibration 0"}));
}

TEST_F(KeyDispatch, AKeyPressedWhileAnActionPumpsWaitsForIt) {
  // An action that pumps events (as a slow one does) while another key is pressed.
  setKeyAction("markSelfTestKey", [this](std::int16_t& key) {
    calls.push_back("start " + std::to_string(key));
    if (key == 1) {
      machine->display().pressKey(5);
      runFor(1000);
    }
    calls.push_back("end " + std::to_string(key));
  });
  setKeyPollEnabled(true);
  loadktScreen(69);
  press(1);
  runFor(300);
  EXPECT_EQ(calls, (std::vector<std::string>{"start 1", "end 1", "start 5", "end 5"}));
}

// A key pressed while an action draws another screen (as a run draws the stopped or the done
// screen), or before the screen the key leads to is drawn, was pressed on a screen going away:
// it goes no further, never acting as a key of the screen shown afterwards. Nor does one pressed
// while the action had the machine act (Resume pressed during the stopped screen's Cut Thread).
TEST_F(KeyDispatch, AKeyPressedBeforeTheScreenItWouldActOnStandsWholeGoesNoFurther) {
  struct Case {
    const char* what;
    int screen, key;
    int argument;          // what the key's action is given
    int drawnByTheAction;  // 0: none
    bool machineActs;      // the action writes to the motor board
    int pressedMeanwhile;
    int screenAfter;
  };
  const Case cases[] = {
      {"the action draws the stopped screen", 69, 1, 1, 19, false, 7, 19},
      {"the table draws the next screen", 20, 7, 7, 0, false, 1, 18},
      {"the action has the machine act", 19, 2, 0, 0, true, 7, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    const auto action = [this, &c](std::int16_t& key) {
      calls.push_back("start " + std::to_string(key));
      if (c.drawnByTheAction != 0) loadktScreen(static_cast<std::int16_t>(c.drawnByTheAction));
      if (c.machineActs) askMotorBoard("REPORT MOTOR POSITION");
      machine->display().pressKey(c.pressedMeanwhile);
      runFor(1000);
      calls.push_back("end " + std::to_string(key));
    };
    setKeyAction("markSelfTestKey", action);
    setKeyAction("setPlacementMethod", action);
    setKeyAction("cutThread", action);
    logAction("resumeSewing");
    logAction("setMultiPointFill");
    setKeyPollEnabled(true);
    loadktScreen(static_cast<std::int16_t>(c.screen));
    press(c.key);
    runFor(1000);
    const std::string given = std::to_string(c.argument);
    EXPECT_EQ(calls, (std::vector<std::string>{"start " + given, "end " + given}));
    EXPECT_EQ(currentScreen, c.screenAfter);
  }
}
// A key taken as a stop while an action runs (the stopped screen drawn meanwhile), then presses
// at a steady pace, whatever their labels (Resume, Tension's next screen): each that comes
// within kStopBurstGapMs of the press before it is the stop again, nothing acts and the footer
// says so from the second press on; once no press came for that long the screen's own footer is
// back, and the next press acts as its label says.
TEST_F(KeyDispatch, PressesCloseAfterAStopAreTheStopAgainUntilAPause) {
  struct Case {
    int key;
    std::int64_t everyMs;
    int presses;
  };
  const Case cases[] = {{7, 100, 12}, {7, 500, 5}, {6, 250, 6}, {7, 700, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " every " + std::to_string(c.everyMs) + " ms");
    ASSERT_NO_FATAL_FAILURE(beginABurstByAStop());
    ASSERT_EQ(currentScreen, 19);
    bool burstFooterShown = false;
    for (int n = 0; n < c.presses; ++n) {
      ASSERT_TRUE(machine->display().pressKey(c.key));
      for (std::int64_t ms = 0; ms < c.everyMs; ms += 10) {
        runFor(10);
        machine->display().advance();
        burstFooterShown = burstFooterShown ||
                           machine->display().screen().footer.rfind(kStopBurstFooter, 0) == 0;
      }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(currentScreen, 19);
    EXPECT_TRUE(burstFooterShown);
    runFor(1300);
    machine->display().advance();
    EXPECT_EQ(machine->display().screen().footer.rfind("CHOOSE HOW TO GO ON", 0), 0u)
        << machine->display().screen().footer;
    press(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "resumeSewing 0"}));
    loadktScreen(69);
    runFor(2000);
  }
}


// A press of the burst read late (the program busy when it came), then a key of the screen a
// while after that press came, read at once: within the burst's gap of the late read, but
// counted from when the presses came. One that came more than the gap after the burst's last
// acts as labelled; one that came within it is the stop again.
TEST_F(KeyDispatch, ThePauseAfterABurstCountsFromWhenItsLastPressCameNotFromItsRead) {
  struct Case {
    std::int64_t afterMs;  // from the burst's last press to the key
    bool acts;
  };
  for (const Case c : {Case{980, true}, Case{1100, true}, Case{900, false}}) {
    SCOPED_TRACE("a key " + std::to_string(c.afterMs) + " ms after the burst's last press");
    ASSERT_NO_FATAL_FAILURE(beginABurstByAStop());
    setKeyPollEnabled(false);
    ASSERT_TRUE(machine->display().pressKey(7));
    runFor(200);
    pollDisplay();
    ASSERT_EQ(calls, (std::vector<std::string>{"stop"}));
    runFor(c.afterMs - 200);
    ASSERT_TRUE(machine->display().pressKey(7));
    runFor(20);
    pollDisplay();
    const std::vector<std::string> acted{"stop", "resumeSewing 0"};
    EXPECT_EQ(calls, c.acts ? acted : std::vector<std::string>{"stop"});
    runFor(2000);
    loadktScreen(69);
  }
}

TEST_F(KeyDispatch, SafetyAreaFollowsTheClipIndication) {
  std::vector<std::string> shown;
  setPlacementHooks({{}, {}, [&](const std::string& state) { shown.push_back(state); },
                     [&](int side) { shown.push_back("side " + std::to_string(side)); }});
  ClipPieces pieces;
  int p1 = 0, p2 = 0, p3 = 0;
  struct Case {
    std::vector<std::array<double, 4>> cuts;  // lines clipped to 0..10 x 0..10
    const char* backlight;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{}, "BL3", {"in"}},
      {{{-5, 5, 5, 5}, {5, -5, 5, 5}}, "BL1", {"out", "side 0", "side 3"}},  // left, top: 9
      {{{-5, 5, 15, 5}, {5, -5, 5, 15}}, "BL1", {"out", "side 0", "side 1", "side 2", "side 3"}},
  };
  for (const Case& c : cases) {
    for (const auto& cut : c.cuts) {
      thePlotObject.clipBox(cut[0], cut[1], cut[2], cut[3], 0, 0, 10, 10, pieces, 0, p1, p2, p3);
    }
    shown.clear();
    machine->display().clearLogs();
    checkSafetyArea();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(machine->display().frameLog(), std::vector<std::string>{c.backlight});
  }
  // The indication was read: a second check finds the area clear.
  thePlotObject.clipBox(-5, 5, 5, 5, 0, 0, 10, 10, pieces, 0, p1, p2, p3);
  checkSafetyArea();
  shown.clear();
  checkSafetyArea();
  EXPECT_EQ(shown, std::vector<std::string>{"in"});
  // Without the placement installed, a redraw does nothing.
  machine->display().clearLogs();
  redrawPlacement();
  EXPECT_TRUE(machine->display().frameLog().empty());
}

}  // namespace
}  // namespace farnolia
