// A stop that cannot tell where it left the carriage: Resume says so and moves nothing, and the
// run goes on once the operator has chosen where.

#include "sewing_fixture.h"

#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"

#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {
namespace {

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
    closeDevices();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace farnolia
