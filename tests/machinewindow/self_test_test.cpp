/*
 * Exercises the motor self-test window and the sewing functions behind it against simulated
 * boards, and judges most results by the text commands those boards log. A test connects for a
 * head model, clicks the window's controls or calls a function, then reads the log, the window's
 * labels or the scripted dialogs. The code under test works through globals such as the sewing
 * area, the limit switch status and the run writer, so the fixture puts them back after a test.
 * Logs have to be emptied before the action under test, or commands from connecting would be
 * counted too.
 */
#include "machinewindow/self_test.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "board_state_at_messages.h"
#include "frontpanel/screen_files.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/frm_kt_self_test.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/ftd2xx.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/sewing_run.h"
#include "shell/startup.h"
#include "frontpanel/panel_fixture.h"
#include "sim/sim_boards.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class SelfTest : public PanelOnSim {
 protected:
  // These globals outlive a test, so a calibrated area or an open run left here would change the
  // next one. The dialogs are verified as well, which makes an expected message that was not asked
  // fail the test that expected it.
  void TearDown() override {
    sewingAreaWidth = 0;
    sewingAreaHeight = 0;
    limitSwitchStatus = 0;
    motorsEnabled = false;
    sewState = 0;
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    runWriter() = MoveWriter{};
    dialogs().verifyAndReset();
    PanelOnSim::TearDown();
  }

  // Both boards open, the screen files loaded, the logs empty.
  void connect(int headModel) {
    // The logs are cleared last, so commands sent while the boards open or the screens load do not
    // reach the tests' counts.
    PanelOnSim::connect(headModel);
    loadScreenFolder(installedProgramTemplate() / "supt" / "Resources");
    machine->motor().clearLogs();
    machine->display().clearLogs();
  }

  // Keeps log order and matches only at the start of a command, so origin, engage and other
  // commands drop out.
  std::vector<std::string> motorMoves() const {
    std::vector<std::string> moves;
    for (const std::string& c : machine->motor().commandLog()) {
      if (c.rfind("MOVE ABS", 0) == 0) moves.push_back(c);
    }
    return moves;
  }
  // Looks for the text anywhere inside a command, so a command that carries more than the text
  // still counts.
  bool sent(const SimBoard& board, const std::string& text) const {
    const auto& log = board.commandLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& c) { return c.find(text) != std::string::npos; });
  }
};

// Each line goes on from where the one before ended, the first from where the carriage stands.
TEST_F(SelfTest, TestLineMovesAndRamp) {
  connect(22);
  enableMotors();
  ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{0, 0}));
  struct Case {
    double y1, y2;
    std::vector<std::string> moves;
  };
  // A 1200-count line is split into 12 moves whose letters climb from D to V and fall back to J.
  // The steps are 100 counts except the one from 500 to 700. One count less, 1200 to 2399, goes
  // out as a single move at E.
  const Case cases[] = {
      {0, 1200,
       {"MOVE ABS 0 0 D D", "MOVE ABS 0 100 G G", "MOVE ABS 0 200 J J", "MOVE ABS 0 300 M M",
        "MOVE ABS 0 400 P P", "MOVE ABS 0 500 S S", "MOVE ABS 0 700 V V", "MOVE ABS 0 800 V V",
        "MOVE ABS 0 900 S S", "MOVE ABS 0 1000 P P", "MOVE ABS 0 1100 M M",
        "MOVE ABS 0 1200 J J"}},
      {1200, 1200, {}},  // equal points: nothing, not even the send
      {1200, 2399, {"MOVE ABS 0 2399 E E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y2 - c.y1);
    machine->motor().clearLogs();
    EXPECT_TRUE(sewTestLine(0, c.y1, 0, c.y2));
    machine->advance();
    EXPECT_EQ(motorMoves(), c.moves);
    // An empty move list alone would let other commands through, so for equal points the whole log
    // must be empty.
    if (c.moves.empty()) {
      EXPECT_TRUE(machine->motor().commandLog().empty());
    }
  }
  runWriter().close();
}

TEST_F(SelfTest, GetSwitchesShowsTheFirstReply) {
  connect(22);
  ASSERT_TRUE(machine->motor().pushCarriage(-20, 0));  // against the left side
  // A read returns the status held from before its own request. The first one therefore shows no
  // switch although the carriage is already on the left one, and the second shows left although
  // the carriage has moved off.
  EXPECT_EQ(readLimitSwitches(), LimitSwitchBoxes{});  // the status before its request
  ASSERT_TRUE(machine->motor().pushCarriage(5, 0));    // off the switch before the second pass
  EXPECT_EQ(readLimitSwitches(), (LimitSwitchBoxes{true, false, false, false}));

  // The window's two passes end showing the first request's reply.
  limitSwitchStatus = 0;
  ASSERT_TRUE(machine->motor().pushCarriage(-20, 0));
  frmKtSelfTest window;
  // The status was set to zero just before, so a checked left box can only come from a reply to
  // this click's own requests.
  window.btnLimitSwitches->click();
  EXPECT_TRUE(window.chkLeft->isChecked());
  EXPECT_FALSE(window.chkTop->isChecked());
}

TEST_F(SelfTest, OpenAndCloseStepsPerHeadModel) {
  connect(22);
  // The hook must be in place before showSelfTest, which waits for the window to close; the hook
  // closes it and lets the call return.
  onModalShown("frmKtSelfTest", [](QWidget& window) {
    EXPECT_EQ(window.windowTitle(), "Motion Control Self Test");
    window.close();
  });
  const std::int64_t start = tickCount();
  showSelfTest();
  clearModalHooks();
  EXPECT_GE(tickCount() - start, 500);
  const auto& log = machine->motor().commandLog();
  const auto enter = std::find(log.begin(), log.end(), "PK ENTER");
  const auto foot = std::find(log.begin(), log.end(), "FOOT UP");
  const auto reset = std::find(log.begin(), log.end(), "PK RESET");
  // Each command must be found before positions are compared, because a missing one yields end(),
  // which would sort after the others and could pass the order checks.
  ASSERT_NE(enter, log.end());
  ASSERT_NE(foot, log.end());
  ASSERT_NE(reset, log.end());
  EXPECT_LT(enter, foot);
  EXPECT_LT(foot, reset);

  // Models 16 and 18: Exit resets the head, closing adds nothing.
  closeDevices();
  connect(16);
  {
    // The block destroys the window before the log is read, so anything sent while closing is
    // included. Clearing the log after construction leaves out what opening sent.
    frmKtSelfTest window;
    machine->motor().clearLogs();
    window.btnExit->click();
  }
  EXPECT_TRUE(sent(machine->motor(), "PK RESET"));
  EXPECT_FALSE(sent(machine->motor(), "FOOT UP"));
}

TEST_F(SelfTest, DisplayControlsAndDriverReset) {
  connect(22);
  frmKtSelfTest window;
  machine->display().clearLogs();
  window.optDispColor[3]->click();
  machine->advance();
  EXPECT_TRUE(sent(machine->display(), "BACKLIGHT OFF"));
  // The invert state is a toggle: one click must change it and a second must restore it. Control
  // index 0 belongs to button number 1.
  const std::string inverted = frontPanel.buttonInvert(1);
  window.btnFrontPanelButton[0]->click();
  EXPECT_NE(frontPanel.buttonInvert(1), inverted);
  window.btnFrontPanelButton[0]->click();
  EXPECT_EQ(frontPanel.buttonInvert(1), inverted);

  const std::filesystem::path marker = programFolder() / "supt" / "ftdi" / "DriverLoaded.txt";
  // A file stream does not create missing folders. The temporary stream below closes at the end of
  // its statement, so the marker is complete and no longer held open when the click has to remove
  // it.
  std::filesystem::create_directories(marker.parent_path());
  std::ofstream(marker) << "loaded";
  window.btnDriverLoad->click();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// No connect() here, so both boards are closed. The clicks must leave state and labels as they
// were and must not raise a question either.
TEST_F(SelfTest, ControlsAreInertWithoutTheirBoard) {
  frmKtSelfTest window;
  const std::string inverted = frontPanel.buttonInvert(1);
  window.btnFrontPanelButton[0]->click();
  window.optDispColor[3]->click();
  EXPECT_EQ(frontPanel.buttonInvert(1), inverted);
  window.btnMotorEngage->click();
  window.btnRunMotors->click();
  window.btnStartSewing->click();
  EXPECT_EQ(window.lblEngaged->text(), "Disengaged");
  EXPECT_EQ(window.Label1[0]->text(), "X:");
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(SelfTest, RunTestMovesSafelyAndLeavesTheAreaUncalibrated) {
  connect(22);
  frmKtSelfTest window;
  window.btnMotorEngage->click();
  EXPECT_EQ(window.lblEngaged->text(), "Engaged");

  // Calibrated area whose edge is nearer than the test distance: refused, nothing moves.
  sewingAreaWidth = 1;
  sewingAreaHeight = 1;
  // At 8000/7 counts an inch the test distance of 2300 counts is about 2.01 inches, against an
  // area set to 1 by 1.
  motorCountsPerInch = {8000.0f / 7, 8000.0f / 7};
  dialogs().expectMessage("Motor Test", msgbox::kOk, "Move Sewing Maching to center of sewing area.");
  // The second message is expected without its text; the refusal wording is checked below through
  // the last prompt asked.
  dialogs().expectMessage("Motor Test", msgbox::kOk);
  window.btnRunMotors->click();
  EXPECT_NE(dialogs().asked().back().prompt.find("outside the calibrated sewing area"), std::string::npos);
  EXPECT_TRUE(motorMoves().empty());
  EXPECT_EQ(sewingAreaWidth, 1);

  // Not calibrated: runs after the question; the origin moved, so the area is forgotten.
  sewingAreaWidth = 0;
  sewingAreaHeight = 0;
  dialogs().expectMessage("Motor Test", msgbox::kOk);
  machine->motor().clearLogs();
  // Without a calibrated area only the one question comes. The last logged move must agree with
  // the position shown in the labels.
  window.btnRunMotors->click();
  EXPECT_TRUE(sent(machine->motor(), "SET ORIGIN"));
  EXPECT_EQ(motorMoves().back(), "MOVE ABS 2300 2300 J J");
  EXPECT_EQ(window.Label1[0]->text(), "X:  2300");
  EXPECT_EQ(window.Label1[1]->text(), "Y:  2300");
  EXPECT_EQ(sewingAreaWidth, 0);
  EXPECT_EQ(sewingAreaHeight, 0);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

TEST_F(SelfTest, TestRectangleFromWhereTheCarriageStands) {
  connect(22);
  dialogs().expectMessage("Motor Test", msgbox::kOk);
  machine->motor().clearLogs();
  EXPECT_TRUE(sewTestRectangle());
  machine->advance();
  const std::vector<std::string> moves = motorMoves();
  // The long sides are 2300 counts and ramp in 12 moves each, while the short sides are 230 counts
  // and take one move each: 12 + 1 + 12 + 1 = 26. Index 11 thus ends the first long side, index 12
  // is the first short side, and the last move returns to the start.
  ASSERT_EQ(moves.size(), 12u + 1 + 12 + 1);
  EXPECT_EQ(moves[11], "MOVE ABS 2300 0 J J");
  EXPECT_EQ(moves[12], "MOVE ABS 2300 230 E E");
  EXPECT_EQ(moves.back(), "MOVE ABS 0 0 E E");
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

// The motor test's button clicked while the program waits on the link (a click comes with the
// events such a wait pumps), the motors engaged, heads 16 and 22 on the link's timing: the
// message that asks for the carriage to be moved by hand comes once the board has its motors
// off, and the test then runs.
TEST_F(SelfTest, TheMotorTestAsksForAPushOnlyOnceTheMotorsAreOff) {
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    connect(model);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    frmKtSelfTest window;
    window.btnMotorEngage->click();
    // Gives the engage command time to reach the board; with link timing on, the click alone does
    // not prove that the motors are on.
    runFor(500);
    ASSERT_TRUE(machine->motor().engaged());
    dialogs().expectMessage("Motor Test", msgbox::kOk,
                            "Move Sewing Maching to center of sewing area.");
    // Has to exist before the message appears, since it records the board's state at that moment.
    const BoardStateAtEachMessage board(machine);
    bool clicked = false;
    Timer click;
    click.setInterval(1);
    click.onTick([&] {
      // Clicks once, and only while the link is busy, which places the click inside another call's
      // wait. The flag is set before the click because waits inside the click pump events too and
      // could run this handler again.
      if (clicked || !machineIoBusy()) return;
      clicked = true;
      window.btnRunMotors->click();
    });
    click.setEnabled(true);
    double x = 0, y = 0;
    // The position itself is not used; the call supplies the wait on the link during which the
    // timer fires.
    getMotorPosition(x, y);
    click.setEnabled(false);
    // Leaves time for the motor test to run its course before the log is checked.
    runFor(10000);
    ASSERT_TRUE(clicked);
    // One entry, false: exactly one message was shown, and the motors were off at that point.
    EXPECT_EQ(board.engagedAtMessage, std::vector<bool>{false});
    EXPECT_TRUE(sent(machine->motor(), "SET ORIGIN"));
    // Verified and closed inside the loop so that the second head model starts with no leftover
    // expectations and no open boards.
    dialogs().verifyAndReset();
    closeDevices();
  }
}

}  // namespace
}  // namespace farnolia
