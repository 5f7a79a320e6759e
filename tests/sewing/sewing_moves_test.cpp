// Every move of a resume checked on the simulated boards: the resume ramp at the area's edge,
// the last END tie-off resumed after a hand push or an emergency stop, Resume Here asked twice,
// and the 8-series head's fault named when it stops the START tie-off.

#include "sewing_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "machinelink/wire_protocol.h"
#include "sewing/sewing_trace.h"
#include "support/sewn_piece.h"

namespace farnolia {
namespace {

class MovesOnSim : public SewingOnSim {
 protected:
  // Starts over with a fresh machine for the next head model of a table.
  void restart() {
    nextCase();
  }

  // The x of every "MOVE ABS" the program wrote.
  std::vector<long long> moveXs() {
    std::vector<long long> xs;
    for (const std::string& line : motorCommands("MOVE ABS")) {
      long long x = 0, y = 0;
      if (std::sscanf(line.c_str(), "MOVE ABS %lld %lld", &x, &y) == 2) xs.push_back(x);
    }
    return xs;
  }

  std::size_t sewnStitches() {
    const std::vector<std::string>& log = machine->motor().sewnLog();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("sew ", 0) == 0;
    }));
  }

  std::string footer() {
    runFor(100);
    return machine->display().screen().footer;
  }

  bool displayShowed(const std::string& text) {
    const std::vector<std::string> frames = machine->display().frameLog();
    return std::any_of(frames.begin(), frames.end(), [&text](const std::string& frame) {
      return frame.find(text) != std::string::npos;
    });
  }

};

// A row of 20 stitches of 100 counts at speed 17 (a ramp of 13 moves) whose 11th stitch ends
// past the area's right edge. The run stops at stitch 10 with OUTSIDE SEWING AREA. A resume
// there (key 7 or 8) is refused before anything moves or the head starts; a resume from stitch
// 5 sews 5 to 10 in its ramp and stops at the edge again. Nothing is written past the edge.
TEST_F(MovesOnSim, TheResumeRampStopsAtTheAreasEdge) {
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    connectCalibrated(model);
    const double edge = calibratedCountArea().maxX;
    const auto firstX = static_cast<std::int32_t>(std::floor(edge)) - 1001;
    std::vector<TestStitch> rows;
    for (std::int32_t k = 0; k < 20; ++k) {
      rows.push_back({firstX + 100 * k, 1000, firstX + 100 * (k + 1), 1000, 17, 17});
    }
    fillTable(rows);
    ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    currentStitch = 1;
    sewThePattern();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_EQ(resumeStitch, 10);
    EXPECT_NE(footer().find(kOutsideAreaFooter), std::string::npos) << footer();

    struct Case {
      const char* what;
      std::int32_t resumeAt;
      int key;
      std::size_t sewn;
    };
    const Case cases[] = {{"where it stopped, key 7", 10, 7, 0},
                          {"where it stopped, key 8", 10, 8, 0},
                          {"five stitches back, key 7", 5, 7, 6}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      machine->motor().clearLogs();
      resumeStitch = c.resumeAt;
      press(c.key);
      EXPECT_EQ(currentScreen, kStoppedScreen);
      EXPECT_NE(footer().find(kOutsideAreaFooter), std::string::npos) << footer();
      EXPECT_EQ(sewnStitches(), c.sewn);
      const std::vector<long long> xs = moveXs();
      EXPECT_TRUE(std::all_of(xs.begin(), xs.end(), [edge](long long x) { return x <= edge; }));
      if (c.sewn == 0) {
        EXPECT_TRUE(xs.empty());
      }
      runFor(10000);
      EXPECT_LE(static_cast<double>(machine->motor().motorCounters()[0]), edge);
      EXPECT_FALSE(machine->motor().headRunning());
      EXPECT_EQ(resumeStitch, 10);
    }
    restart();
  }
}

// The run stopped in the pattern's last END tie-off (resumeStitch is the last stitch, the
// carriage on it). Then either the motors are switched off and the carriage pushed 1 in away,
// or the emergency stop is pressed. The resume goes back to the last stitch with the motors
// engaged before the tie-off; a tie-off the board refused stops the run, not PATTERN DONE, and
// the next resume finishes once the stop is released.
TEST_F(MovesOnSim, ResumeInTheLastEndTieOffFinishesOnlyWhatTheBoardCarriedOut) {
  struct Case {
    const char* what;
    bool emergencyStop;
  };
  for (int model : {7, 22}) {
    for (const Case& c : {Case{"pushed by hand", false}, Case{"emergency stop", true}}) {
      SCOPED_TRACE(std::to_string(model) + " " + c.what);
      connectCalibrated(model);
      fillTable(sectionsPattern(1, 10));
      SewParameters.tieOffs = 3;
      ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(1900, 1000));
      resumeStitch = lastStitch;
      loadktScreen(kStoppedScreen);
      if (c.emergencyStop) {
        machine->motor().setEmergencyStop(true);
      } else {
        disableMotors();
        push(1.0, 0.5);
      }
      machine->motor().clearLogs();
      press(7);
      if (c.emergencyStop) {
        EXPECT_EQ(currentScreen, kStoppedScreen);
        EXPECT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
        EXPECT_FALSE(machine->motor().headRunning());
        EXPECT_EQ(resumeStitch, lastStitch);
        machine->motor().setEmergencyStop(false);
        press(7);
      }
      EXPECT_EQ(currentScreen, kDoneScreen);
      runFor(10000);
      // The tie-off's three passes ended at the start of the last stitch, where the carriage is.
      EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{1900, 1000}));
      expectCountersOnTheCarriage();
      EXPECT_FALSE(machine->motor().headRunning());
      restart();
    }
  }
}

// Resume Here (key 8 of screen 65) after the needle was jogged 100 counts along X: refused by
// the head check while the thread is broken, then pressed again once it is mended. The pattern
// is shifted once, and the rest is sewn from where the operator put the needle.
TEST_F(MovesOnSim, ResumeHereShiftsThePatternOnceWhateverWasRefusedBefore) {
  connectCalibrated(22);
  fillTable(sectionsPattern(1, 20));
  SewParameters.tieOffs = 0;
  ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(2000, 1000));  // the end of stitch 10
  resumeStitch = 10;
  loadktScreen(kResumePointScreen);
  press(7);
  ASSERT_EQ(currentScreen, 65);
  for (int step = 0; step < 4; ++step) press(1);
  machine->motor().head().threadBroken = true;
  press(8);
  EXPECT_EQ(currentScreen, 65);
  EXPECT_EQ(sewnStitches(), 0u);
  machine->motor().head().threadBroken = false;
  machine->motor().clearLogs();
  press(8);
  EXPECT_EQ(currentScreen, kDoneScreen);
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    EXPECT_EQ(sewStitchTable(i, 1), 1000 + 100 * i) << i;
    EXPECT_EQ(sewStitchTable(i, 2), 1000) << i;
  }
  runFor(10000);
  std::vector<std::string> sewn;
  for (const std::string& line : machine->motor().sewnLog()) {
    const std::optional<SewnPiece> piece = sewnPiece(line);
    if (piece && (piece->x1 != piece->x2 || piece->y1 != piece->y2)) sewn.push_back(line);
  }
  std::vector<std::string> expected;
  for (int x = 2100; x < 3100; x += 100) {
    expected.push_back("sew " + std::to_string(x) + ",1000 -> " + std::to_string(x + 100) +
                       ",1000");
  }
  EXPECT_EQ(sewn, expected);
}

// The 8-series head reports an empty bobbin while its START tie-off waits for it: the run stops
// on SEWING STOPPED with the head off, and the display names the fault.
TEST_F(MovesOnSim, ABobbinFaultInTheStartTieOffIsNamed) {
  connectCalibrated(22);
  fillTable(sectionsPattern(2, 10));
  ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
  machine->motor().head().bobbinEmpty = true;
  machine->display().clearLogs();
  machine->motor().clearLogs();
  currentStitch = 1;
  sewThePattern();
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_TRUE(displayShowed("CHECK THREAD/BOBBIN"));
  EXPECT_EQ(resumeStitch, 1);
  EXPECT_EQ(sewnStitches(), 0u);
  EXPECT_FALSE(machine->motor().headRunning());
}

}  // namespace
}  // namespace farnolia
