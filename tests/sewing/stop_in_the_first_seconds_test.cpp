// A stop pressed in the first seconds of Start Sewing and Resume, on the link's own timing, heads
// 16 and 22: while the board is read, the motors engaged, the head asked for its state and
// started, and the carriage brought to its stitch (or, later, as the first stitches are sewn). The
// Stop is never lost, however soon after the start it comes: the carriage stands within 0.5 s of
// it, and the run ends on the stopped screen.

#include "whole_run_fixture.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace farnolia {
namespace {

class StopInTheFirstSeconds : public WholeRun {};

TEST_F(StopInTheFirstSeconds, TheCarriageStandsWithinHalfASecondOfTheKey) {
  constexpr std::int64_t kStandWithinMs = 500;
  for (const int model : {16, 22}) {
    for (const bool resume : {false, true}) {
      for (const std::int64_t afterMs : {150, 500, 900, 1400, 2000, 3000}) {
        const std::string what = std::string(resume ? "Resume" : "Start Sewing") + ", head " +
                                 std::to_string(model) + ", stop " + std::to_string(afterMs) +
                                 " ms after the key";
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
        SewParameters.tieOffs = 2;
        machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(afterMs)));
        int startKey = 8;
        if (resume) {
          stopOnceSewn(20);
          ASSERT_TRUE(machine->display().pressKey(8));
          runFor(1000);
          runUntilScreenLeaves(kSewingScreen);
          runFor(8000);
          ASSERT_EQ(currentScreen, kStoppedScreen);
          startKey = 7;
        }
        std::int64_t startAt = -1;
        const AfterTheMoment after = followFrom(
            [&] { return startAt >= 0 && tickCount() - startAt >= afterMs; },
            [&] { machine->display().pressKey(3); },
            [&] {
              startAt = tickCount();
              ASSERT_TRUE(machine->display().pressKey(startKey));
              runFor(1000);
              for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
            });
        report(what, after);
        ASSERT_TRUE(after.came);
        EXPECT_LE(after.standstillMs, kStandWithinMs);
        EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
        EXPECT_EQ(faultFlag, 0);
        closeDevices();
        TearDown();
        SetUp();
      }
    }
  }
}

}  // namespace
}  // namespace farnolia
