// A few seeds of the randomised placement and sewing soak (bench/support/sewing_soak.h; the
// bench program sewing_soak runs many more, longer).

#include "machinelink/motor_commands.h"
#include "placement_on_sim.h"
#include "platform/clock.h"
#include "sewing/motor_control.h"
#include "support/sewing_soak.h"
#include "whole_run_fixture.h"

namespace farnolia {
namespace {

class SewingSoakOnSim : public PlacementOnSim,
                        public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    PlacementOnSim::SetUp();
    connect(16);
    useShippedMachineList();
  }
  soak::SoakReport soakFor(std::int64_t virtualMs, bool cableFaults) {
    soak::SoakSettings settings;
    settings.seed = GetParam();
    settings.virtualMs = virtualMs;
    settings.cableFaults = cableFaults;
    settings.limitHits = cableFaults;
    // The bursts of presses after a stop and the self test's rectangle are soaked at length by
    // bench/sewing_soak; their own tests pin what they find.
    settings.keyBursts = settings.selfTest = false;
    return soak::SewingSoak(*machine, settings).run();
  }
};

// Random keys and hand pushes on sound cables: the soak gets runs going, and every property
// holds. (The operator reads a panel only once it has stood a moment, and the footers that say
// what the machine does, as a run starts and stops, change it more often.)
TEST_P(SewingSoakOnSim, KeysAndPushesKeepEveryProperty) {
  const soak::SoakReport report = soakFor(180000, false);
  EXPECT_GT(report.keys, 40) << report.summary();
  EXPECT_GT(report.stitchesSewn, 0) << report.summary();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// With damaged, dropped and delayed bytes and limit hits besides.
TEST_P(SewingSoakOnSim, FaultyLinkKeepsEveryProperty) {
  const soak::SoakReport report = soakFor(120000, true);
  EXPECT_GT(report.faults, 0) << report.summary();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// Seeds whose random operator gets runs going within the three minutes on the sound link, with
// the head, tie-offs and cut each draws (the operator presses a key once the screen has stood a
// moment, so three minutes rather than two hold some fifty keys). Seeds 3 and 9: head 16 with
// one and two tie-off passes, each with stops at a section's end; seed 8: a run on head 16 with
// five. Many seeds no longer sew in that time: the operator leaves the pattern where the
// placement put it.
INSTANTIATE_TEST_SUITE_P(Seeds, SewingSoakOnSim, ::testing::Values(3u, 8u, 9u));

// The soak's check of the sewn path, on a run the test drives.
class SoakCheckOfARun : public WholeRun {
 protected:
  soak::SoakReport checkedBySoak() {
    soak::SewingSoak soak(*machine, soak::SoakSettings{});
    return soak.checkSewnPath(machine->motor().sewnLog());
  }
};

// A table that goes out along a row, back over it and out again over its first stitches (as a
// placement whose points lie on one line lays the pattern's rows over one another) holds the
// same stitch, from the same point to the same point, on two passes. Sewn whole, or stopped on
// the second way out and resumed, the run sews the table in order: the soak takes each segment
// as the stitch that comes next in the pass, and finds one pass with every stitch once in order.
TEST_F(SoakCheckOfARun, AStitchTheTableHoldsOnTwoPassesIsTheOneNextInThePass) {
  std::vector<TestStitch> rows;
  const auto row = [&rows](std::int32_t fromX, int stitches, std::int32_t step) {
    for (int k = 0; k < stitches; ++k) {
      rows.push_back({fromX + step * k, 1000, fromX + step * (k + 1), 1000, 8, 8});
    }
  };
  row(1000, 12, 100);
  row(2200, 12, -100);
  row(1000, 6, 100);
  row(1600, 6, -100);
  for (std::size_t stopAt : {0u, 27u}) {
    SCOPED_TRACE(stopAt);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, rows));
    if (stopAt > 0) stopOnceSewn(stopAt, 1);
    restartFromFirstStitch();
    if (stopAt > 0) {
      ASSERT_EQ(currentScreen, kStoppedScreen);
      resumeToTheEnd();
    }
    ASSERT_NO_FATAL_FAILURE(expectEveryStitchOnceInPieces());
    const soak::SoakReport report = checkedBySoak();
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.passes, 1) << report.summary();
    EXPECT_EQ(report.stitchesSewn, lastStitch) << report.summary();
    closeDevices();
    TearDown();
    SetUp();
  }
}

// The soak's watch on a stop key, on a run the test drives over stitches of 600 counts: a key
// pressed as the fifth stitch is sewn stops the carriage within 0.5 s; the same key held back
// 1.5 s on the display board's cable leaves the carriage sewing on after it, and the soak
// says so. A key whose bytes a fault the soak armed on the cable drops never reaches the
// program: no stop it failed to take, however long the carriage sews on.
TEST_F(SoakCheckOfARun, AStopKeyIsWatchedUntilTheCarriageStands) {
  struct Case {
    const char* name;
    std::int64_t keyLateMs;
    int keyBytesDropped;
    const char* flagged;  // the kind of violation, or null
  };
  for (const Case& c : {Case{"key read at once", 0, 0, nullptr},
                        Case{"key read late", 1500, 0, "carriage moves on after a stop key"},
                        Case{"key lost on the cable", 0, 2, nullptr}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    soak::SoakSettings settings;
    settings.limitHits = false;
    settings.cableFaults = c.keyBytesDropped > 0;
    soak::SewingSoak soak(*machine, settings);
    const soak::SoakReport report = soak.watchAStop(
        3,
        [&] {
          if (sewnCount() < 5) return false;
          machine->display().faults().sendDelayMs = c.keyLateMs;
          machine->display().faults().dropSentBytes = c.keyBytesDropped;
          return true;
        },
        [this] { restartFromFirstStitch(); }, 2000);
    if (c.keyBytesDropped > 0) {
      EXPECT_EQ(report.stopKeys, 0) << report.summary();
      EXPECT_TRUE(report.ok()) << report.summary();
      EXPECT_NE(currentScreen, kStoppedScreen);
      closeDevices();
      TearDown();
      SetUp();
      continue;
    }
    EXPECT_EQ(report.stopKeys, 1) << report.summary();
    EXPECT_EQ(currentScreen, kStoppedScreen);
    if (c.flagged == nullptr) {
      EXPECT_TRUE(report.ok()) << report.summary();
      EXPECT_LE(report.longestStopMs, 500) << report.summary();
    } else {
      EXPECT_EQ(report.violationCounts.count(c.flagged), 1u) << report.summary();
      EXPECT_GT(report.longestStopMs, 1000) << report.summary();
    }
    closeDevices();
    TearDown();
    SetUp();
  }
}

// The head the run starts stitches in place over a standing carriage: past the head's own
// start (for head 16, PK GO is the last of it), a stand of more than 150 ms is flagged, as a
// resume that starts the head where the carriage stands (soak seed 287) sews a nest. The test
// starts the head itself on the sewing screen and lets it run before switching it off.
TEST_F(SoakCheckOfARun, TheHeadRunningOverAStandingCarriageIsFlagged) {
  for (const std::int64_t standMs : {0, 600}) {
    SCOPED_TRACE(standMs);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    soak::SewingSoak soak(*machine, settings);
    const soak::SoakReport report = soak.watchAStop(
        1, [] { return false; },
        [&] {
          currentScreen = kSewingScreen;
          enableMotors();
          sewOn();
          pauseWithEvents(standMs);
          sewOff();
        },
        500);
    EXPECT_EQ(report.violationCounts.count("head runs while the carriage stands"),
              standMs > 0 ? 1u : 0u)
        << report.summary();
    closeDevices();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace farnolia
