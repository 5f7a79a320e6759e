// A stop that cannot tell where it left the carriage: Resume says so and moves nothing, and the
// run goes on once the operator has chosen where.

#include "whole_run_fixture.h"

#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class OffPathStop : public WholeRun {};

class UnknownStopPlace : public SewingOnSim {
 protected:
  bool anySewn() {
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) return true;
    }
    return false;
  }
};

// Three sections of 6 stitches, the loop stopped at stitch 10 of the second: the stop finds the
// carriage off the stitches it was sent along, or cannot read it (the board silent) and the
// carriage is pushed off them before the resume reads it. Resume and Resume No Tie Off move
// nothing and sew nothing: the footer says CARRIAGE OFF PATH, the stopped screen stays, and the
// resume point is the stitch the carriage was last seen on (here none was: the section's first),
// where the traces begin. Motors Off and Nearest Stitch choose where to go on (stitch 3 of the
// first section, which the carriage stands near), and Resume then sews on from there.
TEST_F(UnknownStopPlace, ResumeLeavesTheChoiceToTheOperator) {
  struct Case {
    const char* what;
    bool unreadAtTheStop;
    int resumeKey;
  };
  const Case cases[] = {
      {"off the stitches at the stop, Resume", false, 7},
      {"off the stitches at the stop, Resume No Tie Off", false, 8},
      {"unread at the stop, pushed off since, Resume", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(16);
    fillTable(sectionsPattern(3, 6));
    double x = 0, y = 0;
    ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
    // On stitch 9 (1200,1300 -> 1300,1300), or off every stitch of the section, 10 counts from
    // stitch 3 of the first (1200,1000 -> 1300,1000).
    constexpr double kOffX = 1290, kOffY = 1010;
    ASSERT_TRUE(jogCarriageTo(c.unreadAtTheStop ? 1250 : kOffX, c.unreadAtTheStop ? 1300 : kOffY));
    machine->motor().faults().silent = c.unreadAtTheStop;
    EXPECT_EQ(stopSewingLoopAt(10), kLoopStopped);
    machine->motor().faults().silent = false;
    runFor(1000);
    if (c.unreadAtTheStop) {
      constexpr double kCountsPerInch = 8000.0 / 7.0;
      disableMotors();
      push((kOffX - 1250) / kCountsPerInch, (kOffY - 1300) / kCountsPerInch);
    }
    ASSERT_EQ(currentScreen, kStoppedScreen);
    machine->motor().clearLogs();
    press(c.resumeKey);
    runFor(3000);
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_NE(machine->display().screen().footer.find(kOffThePathFooter), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_TRUE(motorCommands("MOVE").empty()) << "the resume moved the carriage";
    EXPECT_FALSE(anySewn());
    EXPECT_EQ(resumeStitch, 7);
    // The operator's choice: the stitch whose end lies nearest, stitch 3's (1300,1000). Resume
    // sews on from there.
    press(5);
    press(8);
    runFor(3000);
    ASSERT_EQ(resumeStitch, 3);
    press(4);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    machine->motor().clearLogs();
    press(7);
    runFor(5000);
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    ASSERT_FALSE(sewn.empty()) << machine->display().screen().footer;
    EXPECT_EQ(sewn.front().rfind("sew 1300,1000 -> ", 0), 0u) << sewn.front();
    nextCase();
  }
}

// A zigzag of stitches 100 counts along X and 300 up or down, sewn on the link's timing, heads 16
// and 22. As stitch 12 is sewn the front limit switch is moved into the way, 50 counts short of
// the peaks, and goes back where it belongs as the carriage meets it (so that no answer shows it
// set): the carriage stops there on a stitch going up, the board drops the moves it held and
// carries out those written after from where it stood, across the zigzag. Seen off its moves,
// the run stops; the carriage may come to stand on a later stitch's line (a valley), but where
// it stands says nothing of the stitches it cut across: the stop is
// not placed there. The footer says CARRIAGE OFF PATH, and the resume point is the stitch the
// carriage was last seen on: every stitch before it is sewn, none is skipped.
TEST_F(OffPathStop, IsNotPlacedWhereTheCarriageComesToStand) {
  constexpr double kCountsPerInch = 8000.0 / 7.0;
  constexpr std::int32_t kValley = 1000, kPeak = 1300;
  std::vector<TestStitch> rows;
  for (std::int32_t k = 0; k < 80; ++k) {
    const std::int32_t from = k % 2 == 0 ? kValley : kPeak, to = k % 2 == 0 ? kPeak : kValley;
    rows.push_back({1000 + 100 * k, from, 1100 + 100 * k, to, 8, 8});
  }
  for (const int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    SimMotorBoard& motor = machine->motor();
    const std::array<double, 2> travel = motor.positionInches();
    bool moved = false;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (moved) {
        if (!motor.limitLog().empty()) motor.setTravelInches({travel[0] + 40, travel[1] + 40});
        return;
      }
      if (sewnCount() < 3) return;
      // The travel to the carriage's place, and on to 50 counts short of the peaks.
      const std::array<double, 2> at = motor.positionInches();
      const double counts = static_cast<double>(motor.motorCounters()[1]);
      motor.setTravelInches({at[0] + 20, at[1] + (kPeak - 50 - counts) / kCountsPerInch});
      moved = true;
    });
    stopTimer.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    stopTimer.setEnabled(false);
    motor.setTravelInches({travel[0] + 40, travel[1] + 40});
    ASSERT_TRUE(moved);
    ASSERT_FALSE(motor.limitLog().empty()) << "the switch was never met";
    ASSERT_EQ(currentScreen, kStoppedScreen);
    EXPECT_NE(machine->display().screen().footer.find(kOffThePathFooter), std::string::npos)
        << machine->display().screen().footer;
    // The stitches sewn whole, in order, from the first.
    std::int32_t whole = 0;
    for (const std::string& line : motor.sewnLog()) {
      const std::int32_t i = whole + 1;
      if (i > lastStitch || line != "sew " + std::to_string(sewStitchTable(i, 1)) + "," +
                                        std::to_string(sewStitchTable(i, 2)) + " -> " +
                                        std::to_string(sewStitchTable(i, 3)) + "," +
                                        std::to_string(sewStitchTable(i, 4))) {
        break;
      }
      whole = i;
    }
    EXPECT_LE(resumeStitch, whole + 1) << "stitches " << whole + 1 << " to " << resumeStitch - 1
                                       << " left unsewn";
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
