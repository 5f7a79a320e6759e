// Head actions per model, the sewing speed cycle, moving the carriage away and back, and the
// manual jog, on the simulated boards.

#include "sewing_fixture.h"

#include <cmath>

#include "machinelink/display_commands.h"
#include "sewing/sewing_head.h"

namespace farnolia {
namespace {

class HeadOnSim : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    installSewingHead();
  }
  void TearDown() override {
    thePlotObject.speedSelect.clear();
    sureStitchFlag = 0;
    SewingOnSim::TearDown();
  }
  // Commands the board decoded, without the position reports.
  std::vector<std::string> headCommands() {
    std::vector<std::string> lines;
    for (const std::string& line : machine->motor().commandLog()) {
      if (line.rfind("REPORT", 0) != 0) lines.push_back(line);
    }
    return lines;
  }
  std::array<std::int64_t, 2> settledCarriage() {
    runFor(30000);
    return machine->motor().motorCounters();
  }
};

// A head that cannot tell whether it runs has each frame that starts or stops it twice: one
// lost on the cable leaves the other.
TEST_F(HeadOnSim, PulseAndSingleStitchByHeadModel) {
  struct Case {
    int model;
    std::vector<std::string> pulse, single;
  };
  const Case cases[] = {
      {5, {"NEEDLE UP", "NEEDLE UP"}, {"NEEDLE UP", "NEEDLE UP"}},
      {16, {"PK ENTER", "PK FORCE UP", "NEEDLE UP"}, {"NEEDLE UP"}},
      {17, {"PK ENTER", "PK FORCE UP", "NEEDLE UP"},
       {"PK ENTER", "PK ENTER", "POT TEST 240", "SEW ON", "SEW ON", "POT TEST 240", "SEW OFF",
        "SEW OFF"}},
      {18, {"PK ENTER", "PK FORCE UP", "NEEDLE UP"}, {"NEEDLE UP"}},
      {20, {"SEW ON", "SEW ON", "POT TEST 124", "SEW OFF", "SEW OFF"},
       {"SEW ON", "SEW ON", "POT TEST 124", "SEW OFF", "SEW OFF"}},
      {21, {"SEW ON", "SEW ON", "POT TEST 100", "POT TEST 0", "SEW OFF", "SEW OFF"},
       {"SEW ON", "SEW ON", "POT TEST 100", "POT TEST 0", "SEW OFF", "SEW OFF"}},
      {22, {"SINGLE STITCH"}, {"SINGLE STITCH", "FOOT UP"}},
      {2, {"ARTISTIC JOG"}, {"ARTISTIC JOG"}},
      {3, {"ARTISTIC JOG"}, {"ARTISTIC JOG"}},
      {7, {"PULSE MODE 5", "SURE STITCH OFF"},
       {"SEW ON", "SEW ON", "PULSE MODE 5", "SURE STITCH OFF", "SEW OFF", "SEW OFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    connect(c.model);
    sewState = 0;
    headStartDelayPending = -1;
    machine->motor().clearLogs();
    pulseTieOff();
    runFor(100);
    EXPECT_EQ(headCommands(), c.pulse);
    if (c.model == 22) {
      EXPECT_EQ(headStartDelayPending, 0);
    }
    machine->motor().clearLogs();
    singleStitchFootUp();
    runFor(100);
    EXPECT_EQ(headCommands(), c.single);
    closeDevices();
  }
}

TEST_F(HeadOnSim, SewSpeedCyclesThroughTheThreeSpeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"Slow", "Med"}, {"Med", "Fast"}, {"Fast", "Slow"}, {"", "Med"}, {"slow", "slow"}};
  for (const auto& [from, to] : cases) {
    thePlotObject.speedSelect = from;
    cycleSewSpeed();
    EXPECT_EQ(thePlotObject.speedSelect, to) << from;
  }
}

TEST_F(HeadOnSim, MoveAwayTargetByPositionAndEdges) {
  connectCalibrated(16);
  const double inch = motorCountsPerInch.X;
  const CountArea area = calibratedCountArea();
  const double width = area.maxX - 1;
  struct Case {
    double savedX, targetX;
  };
  const Case cases[] = {
      {4.000 * inch, std::rint(1 * inch)},        // exactly 4 in: 3 in towards X = 0
      {4.001 * inch, std::rint(7.001 * inch)},    // beyond 4 in: 3 in further
      {10 * inch, std::rint(13 * inch)},
      {width - inch, std::rint(width - 4 * inch)},  // near the far edge: back instead
      {1 * inch, std::rint(4 * inch)},
  };
  for (const Case& c : cases) EXPECT_EQ(moveAwayTargetX(c.savedX), c.targetX) << c.savedX / inch;

  // Away and back: the carriage returns to where it was and the panel to returnScreen.
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(10 * inch, 5000));
  const std::array<std::int64_t, 2> work = settledCarriage();
  returnScreen = kAtStartScreen;
  moveAwayFromWork();
  EXPECT_EQ(settledCarriage()[0], work[0] + static_cast<std::int64_t>(std::rint(3 * inch)));
  returnToWork();
  EXPECT_EQ(settledCarriage(), work);
  EXPECT_EQ(currentScreen, kAtStartScreen);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

// On the 8-series head, Return to Work puts the foot down once: the jog that brings the carriage
// back does it where it moved the carriage, and Return to Work itself where it found the carriage
// at the work already.
TEST_F(HeadOnSim, ReturnToWorkPutsTheFootDownOnce) {
  for (const bool movedAway : {true, false}) {
    SCOPED_TRACE(movedAway ? "moved away first" : "at the work");
    connectCalibrated(22);
    const double inch = motorCountsPerInch.X;
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(10 * inch, 5000));
    const std::array<std::int64_t, 2> work = settledCarriage();
    returnScreen = kAtStartScreen;
    if (movedAway) {
      moveAwayFromWork();
    } else {
      saveMotorPosition();
    }
    const std::array<std::int64_t, 2> before = settledCarriage();
    ASSERT_EQ(before != work, movedAway);
    machine->motor().clearLogs();
    returnToWork();
    EXPECT_EQ(settledCarriage(), work);
    EXPECT_EQ(currentScreen, kAtStartScreen);
    EXPECT_EQ(motorCommands("FOOT DOWN").size(), 1u);
    nextCase();
  }
}

TEST_F(HeadOnSim, ManualJogStepsAndStopsAtTheAreaEdge) {
  connectCalibrated(16);
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(1010, 5000));
  settledCarriage();
  struct Case {
    std::int16_t key;
    std::vector<std::string> moves;
  };
  const Case cases[] = {
      {1, {"MOVE ABS 1035 5000 E E"}}, {5, {"MOVE ABS 1010 5000 E E"}},
      {6, {"MOVE ABS 1010 5025 E E"}}, {2, {"MOVE ABS 1010 5000 E E"}}, {3, {}},
  };
  for (const Case& c : cases) {
    machine->motor().clearLogs();
    jogCarriage(c.key);
    runFor(1000);
    EXPECT_EQ(motorCommands("MOVE"), c.moves) << c.key;
  }
  // Towards X = 0 from 10 counts inside: the jog stops on the edge, then moves no more.
  ASSERT_EQ(settledCarriage()[0], 1010);
  ASSERT_TRUE(jogToPoint(1010, 5000, 10, 5000));
  settledCarriage();
  machine->motor().clearLogs();
  jogCarriage(5);
  jogCarriage(5);
  runFor(1000);
  EXPECT_EQ(motorCommands("MOVE"), (std::vector<std::string>{"MOVE ABS 0 5000 E E"}));
  EXPECT_EQ(settledCarriage()[0], 0);
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

// A jog key pressed again while the jog before it still runs (the carriage read, the move
// written), the carriage at the area's edge: it is not dropped unseen. Each key acts (the
// carriage is read for each), and the panel says why nothing moves.
TEST_F(HeadOnSim, AJogKeyPressedWhileTheJogBeforeItRunsAtTheEdgeActsAndSaysWhy) {
  for (const int model : {16, 22}) {
    for (const std::int64_t afterMs : {0, 10, 25}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", the second key " +
                   std::to_string(afterMs) + " ms after the first jog asked where the carriage is");
      connectCalibrated(model);
      ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(1010, 5000));
      ASSERT_TRUE(jogToPoint(1010, 5000, 10, 5000));
      jogCarriage(5);
      runFor(1000);
      ASSERT_EQ(settledCarriage()[0], 0);
      loadktScreen(65);
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(afterMs) + 11));
      machine->motor().clearLogs();
      SimDisplayBoard& display = machine->display();
      std::int64_t askedAt = -1;
      bool secondPressed = false;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        if (secondPressed) return;
        if (askedAt < 0) {
          if (!motorCommands("REPORT MOTOR POSITION").empty()) askedAt = tickCount();
          return;
        }
        if (tickCount() - askedAt >= afterMs) secondPressed = display.pressKey(5);
      });
      look.setEnabled(true);
      ASSERT_TRUE(display.pressKey(5));
      runFor(2000);
      look.setEnabled(false);
      ASSERT_TRUE(secondPressed);
      EXPECT_EQ(motorCommands("REPORT MOTOR POSITION").size(), 2u) << "a jog key was dropped";
      EXPECT_TRUE(motorCommands("MOVE").empty());
      // Each key said so: the footer turned with the second.
      EXPECT_EQ(frontPanel.footerShown(), kNoFurtherThatWayFooter);
      nextCase();
    }
  }
}

}  // namespace
}  // namespace farnolia
