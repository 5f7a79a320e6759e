// Keys that leave the machine to the operator or take it back, on the simulated boards and the
// link's own timing: the keys that say the motors are off switch them off on the board after a
// fault left the program unsure of them; Start Sewing tries again once a lost reply is past;
// Return to Work from a place saved past the area's edge brings the carriage back into it.

#include "whole_run_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "frontpanel/panel_navigation.h"
#include "placement_on_sim.h"
#include "support/panel_screens.h"

namespace farnolia {
namespace {

constexpr double kInchesPerEncoderCount = 14.0 / 5120;

class MachineLeftKeys : public WholeRun {
 protected:
  void SetUp() override {
    WholeRun::SetUp();
    installPlacementKeys(picture);
    installPanelNavigation();
  }
  void TearDown() override {
    forgetPlacementKeys();
    WholeRun::TearDown();
  }

  // Until the key's action (a run, a jog) is over.
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  const std::string& footer() { return machine->display().screen().footer; }

  bool motorTookSince(std::size_t from, const std::string& command) {
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (std::size_t n = from; n < log.size(); ++n) {
      if (log[n].rfind(command, 0) == 0) return true;
    }
    return false;
  }

  // The run started by key 8 of the at-start screen stopped by a frame of moves that arrived
  // damaged once 20 moves were on the board: the program no longer trusts the motors, which the
  // board still holds engaged.
  void stopForARefusedFrame(int model) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80, 100, 8)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    Timer damage;
    damage.setInterval(1);
    damage.onTick([&] {
      if (motorCommands("MOVE").size() < 20) return;
      damage.setEnabled(false);
      // A byte past the end of the short frames: the next frame of moves is the one damaged.
      machine->motor().faults().corruptReceivedByte = 20;
    });
    damage.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilIdle();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
    ASSERT_FALSE(motorsEnabled);
    ASSERT_TRUE(machine->motor().engaged());
  }

  Picture picture{400, 300};
};

// After a stop for a refused frame (the motors marked not to be trusted, the board holding the
// carriage), each key that tells the operator the motors are off, from the stopped screen and,
// with the motors in the same state, from the done and help screens: the board takes MOTOR
// DISABLE and DISENGAGE, lets the carriage be pushed, and the key's screen follows.
TEST_F(MachineLeftKeys, KeysThatSayTheMotorsAreOffSwitchThemOffOnTheBoard) {
  struct Row {
    const char* what;
    int model;
    std::int16_t from;  // the screen the keys are pressed on
    std::vector<int> keys;
    std::int16_t endsOn;
  };
  const Row rows[] = {
      {"Motors Off of the stopped screen", 16, kStoppedScreen, {5}, kMotorsOffScreen},
      {"placement reset of the stopped screen", 7, kStoppedScreen, {4}, kPlacementMenuScreen},
      {"Main Menu of the done screen", 22, kDoneScreen, {4}, kMainScreen},
      {"Motors Off of the done options", 7, kDoneScreen, {5, 5}, kMotorsOffScreen},
      // No pattern in the machine window: the placement refuses, the done screen stays.
      {"Place Again of the done screen", 16, kDoneScreen, {6}, kDoneScreen},
      {"Stop and Replace of the help screen", 22, kHelpScreen, {8}, kPlacementMenuScreen},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(stopForARefusedFrame(row.model));
    if (row.from != kStoppedScreen) loadktScreen(row.from);
    runFor(1000);
    const std::size_t before = machine->motor().commandLog().size();
    for (int key : row.keys) ASSERT_NO_FATAL_FAILURE(press(key));
    runUntilIdle();
    EXPECT_EQ(currentScreen, row.endsOn) << footer();
    EXPECT_TRUE(motorTookSince(before, "MOTOR DISABLE"));
    EXPECT_TRUE(motorTookSince(before, "DISENGAGE"));
    EXPECT_FALSE(machine->motor().engaged());
    EXPECT_TRUE(machine->motor().pushCarriage(0.5, 0.5)) << "the board still holds the carriage";
    EXPECT_FALSE(motorsEnabled);
    nextCase();
  }
}

// Key 8 of the at-start screen while the motor board does not answer (silent, or its answers
// lost on the cable): NO CARRIAGE REPLY, nothing moves, and once the board answers again the
// same key, pressed again, starts the run, which sews every stitch once.
TEST_F(MachineLeftKeys, StartSewingTriesAgainOnceTheBoardAnswers) {
  struct Row {
    const char* what;
    int model;
    bool silent;  // else every answer is lost on the cable
  };
  const Row rows[] = {
      {"silent board, head 7", 7, true},
      {"answers lost, head 16", 16, false},
      {"silent board, head 22", 22, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(row.model, sectionsPattern(2, 40)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(row.model)));
    runFor(1000);
    SimFaults& faults = machine->motor().faults();
    if (row.silent) faults.silent = true;
    else faults.dropSentBytes = 1000000;
    ASSERT_NO_FATAL_FAILURE(press(8));
    runUntilIdle();
    EXPECT_EQ(currentScreen, kAtStartScreen);
    EXPECT_NE(footer().find(kNoPositionFooter), std::string::npos) << footer();
    EXPECT_TRUE(motorCommands("MOVE").empty());
    EXPECT_EQ(frontPanel.buttonEnable(8), "1");
    faults.silent = false;
    faults.dropSentBytes = 0;
    runFor(1000);
    ASSERT_NO_FATAL_FAILURE(press(8));
    runFor(1000);
    runUntilIdle();
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    expectEveryStitchOnce();
    nextCase();
  }
}

// The carriage left just past the area's left edge (pushed with the motors off until the
// counters, synced to the encoders, read -3 where the area starts at -1), then moved away for
// the bobbin from the at-start, the done and the resume-point screens: Return to Work brings it
// back to the nearest place inside the area, on the first press, and shows the screen the
// bobbin was asked from; from there the run starts or resumes (jogging to its stitch with the
// head off) and sews every stitch to the end.
TEST_F(MachineLeftKeys, ReturnToWorkFromPastTheAreasEdgeComesBackInside) {
  struct Row {
    const char* what;
    int model;
    std::int16_t from;  // the screen the bobbin is asked from
    int bobbinKey;      // its key to the bobbin screen
  };
  const Row rows[] = {
      {"at the start, head 7", 7, kAtStartScreen, 3},
      {"pattern done, head 16", 16, kDoneScreen, 3},
      {"stopped run's resume point, head 22", 22, kResumePointScreen, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(row.model, sectionsPattern(2, 40)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(row.model)));
    if (row.from == kDoneScreen) {
      ASSERT_NO_FATAL_FAILURE(press(8));
      runUntilIdle();
      ASSERT_EQ(currentScreen, kDoneScreen) << footer();
    } else if (row.from == kResumePointScreen) {
      stopOnceSewn(20);
      ASSERT_NO_FATAL_FAILURE(press(8));
      runUntilIdle();
      ASSERT_EQ(currentScreen, kStoppedScreen) << footer();
    }
    // A push stands the carriage within a count of where it is aimed.
    disableMotors();
    for (int tries = 0; tries < 3 && machine->motor().encoderCounts()[0] != -1; ++tries) {
      const auto at = machine->motor().encoderCounts();
      push(static_cast<double>(-1 - at[0]) * kInchesPerEncoderCount,
           static_cast<double>(2000 - at[1]) * kInchesPerEncoderCount);
    }
    ASSERT_EQ(machine->motor().encoderCounts()[0], -1);
    if (row.from == kResumePointScreen) {
      ASSERT_NO_FATAL_FAILURE(press(1));
    }
    ASSERT_EQ(currentScreen, row.from);
    ASSERT_NO_FATAL_FAILURE(press(row.bobbinKey));
    ASSERT_EQ(currentScreen, kBobbinScreen);
    ASSERT_NO_FATAL_FAILURE(press(8));
    runUntilIdle();
    ASSERT_EQ(currentScreen, kMovedAwayScreen) << footer();
    ASSERT_EQ(savedMotorPosition.X, -3) << "not past the area's edge";
    ASSERT_NO_FATAL_FAILURE(press(8));
    runUntilIdle();
    EXPECT_EQ(currentScreen, row.from) << footer();
    EXPECT_EQ(footer().find(kOutsideAreaFooter), std::string::npos) << footer();
    const auto counters = machine->motor().motorCounters();
    EXPECT_EQ(counters[0], -1);
    EXPECT_EQ(counters[1], savedMotorPosition.Y);
    if (row.from != kDoneScreen) {
      ASSERT_NO_FATAL_FAILURE(press(8));
      runFor(1000);
      runUntilIdle();
      EXPECT_EQ(currentScreen, kDoneScreen) << footer();
      if (row.from == kAtStartScreen) expectEveryStitchOnce();
      else expectOnlyTableStitches();
    }
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
