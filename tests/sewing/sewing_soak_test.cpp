// A few seeds of the randomised placement and sewing soak (bench/support/sewing_soak.h; the
// bench program sewing_soak runs many more, longer).

#include "machinelink/motor_commands.h"
#include "machinelink/wire_format.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/self_test.h"
#include "placement_on_sim.h"
#include "platform/clock.h"
#include "sewing/panel_road.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "support/sewing_soak.h"
#include "judged_passes.h"
#include "whole_run_fixture.h"
#include "support/panel_screens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // bench/sewing_soak; their own tests pin what they find. So are frames lost to the boards,
    // which the run does not yet find out from the readings every time.
    settings.keyBursts = settings.selfTest = settings.lostFrames = false;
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

// The self test's rectangle at the soak's end, stopped part way by a key on the panel, the
// window's Stop or its close (both ask what runs to stop): each is watched as a stop key, the
// carriage standing within 0.5 s. The seed of each way is the first that draws it.
class SoakSelfTest : public PlacementOnSim {
 protected:
  void SetUp() override {
    PlacementOnSim::SetUp();
    connect(16);
    useShippedMachineList();
  }
  std::uint64_t firstSeedStoppedBy(const std::string& way) {
    for (std::uint64_t seed = 1; seed < 100; ++seed) {
      soak::SoakSettings settings;
      settings.seed = seed;
      soak::SoakContext context(*machine, settings);
      soak::SelfTestJudge judge(context);
      judge.begin();
      if (judge.stopName() == way) return seed;
    }
    return 0;
  }
};

TEST_F(SoakSelfTest, TheWindowsStopAndCloseAreWatchedAsStops) {
  for (const char* way : {"a key", "the window's Stop", "the window's close"}) {
    SCOPED_TRACE(way);
    soak::SoakSettings settings;
    settings.seed = firstSeedStoppedBy(way);
    ASSERT_NE(settings.seed, 0u);
    settings.virtualMs = 1000;
    settings.cableFaults = settings.limitHits = settings.keyBursts = false;
    const soak::SoakReport report = soak::SewingSoak(*machine, settings).run();
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_GE(report.stopKeys, 1) << report.summary();
    EXPECT_GT(report.longestStopMs, 0) << report.summary();
    EXPECT_LE(report.longestStopMs, 500) << report.summary();
    nextCase();
  }
}

// The soak's check of the sewn path, on a run the test drives.
class SoakCheckOfARun : public WholeRun {
 protected:
  // The next case of a table on a machine of its own.
  void afresh() {
    nextCase();
  }
  // The soak's watch on a sound link over what `run` does (and `afterMs` more); the operator
  // presses key 1 once `keyDue` says so (none by default; the program reads no key).
  soak::SoakReport watchedOnASoundLink(
      const std::function<void()>& run, std::int64_t afterMs,
      const std::function<bool()>& keyDue = [] { return false; }) {
    setKeyPollEnabled(false);
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    soak::SewingSoak soak(*machine, settings);
    return soak.watchAStop(1, keyDue, run, afterMs);
  }
  soak::SoakReport checkedBySoak() {
    soak::SewingSoak soak(*machine, soak::SoakSettings{});
    return soak.checkSewnPath(machine->motor().sewnLog());
  }

  // The knot tests' row: stitch k (1 to 9) from 143 * (k - 1) to 143 * k along y 1000, and
  // stitch 10 `lastLength` long from kKnotRowLast. It ends the pattern, or with a second
  // section (that many stitches of 143 counts along y 3000 from 0) its section. The tie-offs
  // set, no stitch to resume.
  static constexpr std::int32_t kKnotRowLast = 9 * 143;
  static std::vector<TestStitch> fillKnotRow(int tieOffs, std::int32_t lastLength,
                                             int secondSection) {
    std::vector<TestStitch> rows;
    for (std::int32_t k = 0; k < 9; ++k) rows.push_back({143 * k, 1000, 143 * (k + 1), 1000, 8, 8});
    const std::int16_t ends = secondSection > 0 ? -8 : 8;
    rows.push_back({kKnotRowLast, 1000, kKnotRowLast + lastLength, 1000, ends, ends});
    for (std::int32_t k = 0; k < secondSection; ++k) {
      rows.push_back({143 * k, 3000, 143 * (k + 1), 3000, 8, 8});
    }
    fillTable(rows);
    SewParameters.tieOffs = static_cast<std::int16_t>(tieOffs);
    resumeStitch = 0;
    noTieOffFlag = 0;
    return rows;
  }

  // A run replayed on the knot row as the board sewed it and the operator and the run acted
  // in a soak seed. A step with no act is a piece sewn from..to along y. The acts: "resume",
  // "no tie-off": the run starts the head with the carriage at (from, y) (from 0: the row's
  // last stitch's end) to go on from stitch `to` (0: the row's last), the second without a
  // START tie-off; "no tie-off key": Resume No Tie
  // Off is pressed, the head not yet started; "head start": the run starts the head at (from,
  // y) as Resume No Tie Off left it asked; "next section": the run goes on with the second
  // section, begun without a tie-off, and sews it whole; "single stitch": the head started in
  // place off the sewing screen; "operator cut", "run cut", "pick" (the resume point chosen by
  // hand), "left unchosen" (the screen of the pick left by Back, nothing chosen), "at the
  // start", "done" (PATTERN DONE).
  struct Step {
    const char* act;
    std::int32_t from, to;
    std::int32_t y = 1000;
  };
  struct Replay {
    const char* name;
    int tieOffs;
    std::int32_t lastLength;
    int secondSection;  // the stitches of a second section (0: the row ends the pattern)
    int sewnFirst;      // the row's stitches sewn whole, begun without a tie-off, before the steps
    std::vector<Step> steps;
    const char* flagged;  // the one kind of violation, or null
  };
  // The steps, and more after them.
  static std::vector<Step> with(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  }
  // The table a replay runs on, filled in (and the tie-offs set): the knot row by default.
  using ReplayTable = std::function<std::vector<TestStitch>(const Replay&)>;
  static std::vector<TestStitch> knotRowOf(const Replay& c) {
    return fillKnotRow(c.tieOffs, c.lastLength, c.secondSection);
  }
  // A closed pattern: out along a row of three stitches of 143 counts from (fromX, 1000) and
  // back over it, its last stitch (6) the first reversed. The tie-offs set, no stitch to resume.
  static std::vector<TestStitch> fillClosedRow(std::int32_t fromX, int tieOffs) {
    std::vector<TestStitch> rows;
    for (std::int32_t k = 0; k < 3; ++k) {
      rows.push_back({fromX + 143 * k, 1000, fromX + 143 * (k + 1), 1000, 8, 8});
    }
    for (std::int32_t k = 3; k > 0; --k) {
      rows.push_back({fromX + 143 * k, 1000, fromX + 143 * (k - 1), 1000, 8, 8});
    }
    fillTable(rows);
    SewParameters.tieOffs = static_cast<std::int16_t>(tieOffs);
    resumeStitch = 0;
    noTieOffFlag = 0;
    return rows;
  }
  // The pieces sewn from each point to the next, along y 1000.
  static std::vector<Step> piecesThrough(const std::vector<std::int32_t>& xs) {
    std::vector<Step> steps;
    for (std::size_t k = 1; k < xs.size(); ++k) steps.push_back({nullptr, xs[k - 1], xs[k]});
    return steps;
  }
  // The replay's steps judged by the soak's judge of the passes: its report.
  soak::SoakReport replayed(const Replay& c, const ReplayTable& table = knotRowOf) {
    const std::vector<TestStitch> rows = table(c);
    JudgedPasses judged(*machine);
    soak::PassJudge& passes = judged.passes;
    const auto startTheHead = [&](bool byTheRun, bool withoutTieOff) {
      noTieOffFlag = withoutTieOff ? 1 : 0;
      passes.followResumeWithoutTieOff();
      passes.headStarted(byTheRun);
      noTieOffFlag = 0;
      passes.followResumeWithoutTieOff();
    };
    const auto carriageAt = [this](std::int32_t x, std::int32_t y) {
      sendMotorCommand("SET MOTOR", std::to_string(x), std::to_string(y));
      pauseWithEvents(50);
      EXPECT_EQ(machine->motor().motorCounters()[0], x);
    };
    if (c.sewnFirst > 0) startTheHead(true, true);
    for (int k = 0; k < c.sewnFirst; ++k) judged.sew(rows[k].x1, 1000, rows[k].x2, 1000);
    for (const Step& step : c.steps) {
      const std::string act = step.act == nullptr ? "" : step.act;
      if (act.empty()) {
        judged.sew(step.from, step.y, step.to, step.y);
      } else if (act == "resume" || act == "no tie-off") {
        resumeStitch = step.to != 0 ? step.to : 10;
        carriageAt(step.from != 0 ? step.from : kKnotRowLast + c.lastLength, step.y);
        startTheHead(true, act == "no tie-off");
      } else if (act == "no tie-off key") {
        noTieOffFlag = 1;
        passes.followResumeWithoutTieOff();
      } else if (act == "head start") {
        resumeStitch = 0;
        carriageAt(step.from, step.y);
        passes.headStarted(true);
      } else if (act == "next section") {
        startTheHead(true, true);
        for (std::size_t k = 10; k < rows.size(); ++k) judged.sew(rows[k].x1, 3000, rows[k].x2, 3000);
      } else if (act == "single stitch") {
        startTheHead(false, false);
      } else if (act == "operator cut") {
        passes.threadCut(true);
        passes.operatorCut();
      } else if (act == "run cut") {
        passes.threadCut(false);
        passes.checkKnotMade("thread cut");
      } else if (act == "pick") {
        passes.resumeChosenByHand();
      } else if (act == "left unchosen") {
        passes.choosingScreenLeft(true);
      } else if (act == "at the start") {
        passes.atTheStart();
      } else {
        passes.patternDone();
      }
    }
    noTieOffFlag = 0;
    SewParameters.tieOffs = 0;
    return judged.context.report;
  }
  // The report holds that one kind of violation, or none for null.
  static void expectJudged(const char* flagged, const soak::SoakReport& report) {
    if (flagged == nullptr) {
      EXPECT_TRUE(report.ok()) << report.summary();
    } else {
      EXPECT_EQ(report.violationCounts.size(), 1u) << report.summary();
      EXPECT_EQ(report.violationCounts.count(flagged), 1u) << report.summary();
    }
  }
  // Each case replayed on head 16 and judged.
  void expectEachReplayJudged(const std::vector<Replay>& cases) {
    connectCalibrated(16);
    for (const Replay& c : cases) {
      SCOPED_TRACE(c.name);
      expectJudged(c.flagged, replayed(c));
    }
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
    afresh();
  }
}

// A section laid over the finished one before it (a placement that puts two copies of a pattern
// on one row): a stop cuts a stitch of the later section short. The piece sewn up to the stop
// and its rest after the resume lie on that section's stitch, the one next in the pass, not on
// the finished section's (seed 2594 took the piece for the first section's stitch, "finished
// end sewn again").
TEST_F(SoakCheckOfARun, APieceCutShortOnASectionLaidOverAFinishedOneIsTheLaterSections) {
  connectCalibrated(16);
  std::vector<TestStitch> rows;
  for (int section = 0; section < 2; ++section) {
    for (std::int32_t k = 0; k < 5; ++k) {
      const std::int16_t speed = section == 0 && k == 4 ? -8 : 8;
      rows.push_back({143 * k, 1000, 143 * (k + 1), 1000, speed, speed});
    }
  }
  fillTable(rows);
  SewParameters.tieOffs = 0;
  JudgedPasses judged(*machine);
  const auto headStartsAt = [&](std::int32_t stitch) {
    resumeStitch = stitch;
    judged.passes.headStarted(true);
  };
  headStartsAt(1);
  for (std::int32_t k = 0; k < 5; ++k) judged.sew(143 * k, 1000, 143 * (k + 1), 1000);
  headStartsAt(6);
  judged.sew(0, 1000, 143, 1000);
  judged.sew(143, 1000, 286, 1000);
  judged.sew(286, 1000, 330, 1000);
  headStartsAt(8);
  judged.sew(330, 1000, 429, 1000);
  judged.sew(429, 1000, 572, 1000);
  judged.sew(572, 1000, 715, 1000);
  EXPECT_TRUE(judged.context.report.ok()) << judged.context.report.summary();
  EXPECT_EQ(judged.context.report.stitchesSewn, 10) << judged.context.report.summary();
}

// The soak's judge of a seam's start over a Resume No Tie Off that is still carried out as a
// stop comes (seed 8755): the stop's head check keeps a second Resume No Tie Off for after it,
// which runs as the first returns, the program's flag never seen down between the two. Once
// the stopped screen showed, the first had ended: the second's seam, begun at the next
// section's start without going back, is no fault. With no stop between, the run's next seam
// is begun by the first's run, and still goes back within its START tie-off.
TEST_F(SoakCheckOfARun, AResumeWithoutTieOffKeptOverAStopIsANewOne) {
  connectCalibrated(22);
  for (const bool stoppedBetween : {true, false}) {
    SCOPED_TRACE(stoppedBetween ? "stopped between the two" : "no stop between");
    const std::vector<TestStitch> rows = fillKnotRow(2, 143, 9);
    JudgedPasses judged(*machine);
    soak::PassJudge& passes = judged.passes;
    currentScreen = kSewingScreen;
    noTieOffFlag = 1;
    passes.followResumeWithoutTieOff();
    passes.headStarted(true);
    for (std::int32_t k = 0; k < 10; ++k) judged.sew(rows[k].x1, 1000, rows[k].x2, 1000);
    judged.sew(kKnotRowLast + 143, 1000, kKnotRowLast, 1000);
    judged.sew(kKnotRowLast, 1000, kKnotRowLast + 143, 1000);
    if (stoppedBetween) {
      currentScreen = kStoppedScreen;
      passes.followResumeWithoutTieOff();
      currentScreen = kSewingScreen;
    }
    passes.followResumeWithoutTieOff();
    passes.headStarted(true);
    for (std::size_t k = 10; k < rows.size(); ++k) judged.sew(rows[k].x1, 3000, rows[k].x2, 3000);
    noTieOffFlag = 0;
    const soak::SoakReport& report = judged.context.report;
    if (stoppedBetween) {
      EXPECT_TRUE(report.ok()) << report.summary();
    } else {
      EXPECT_NE(report.summary().find("seam begun without its START tie-off"), std::string::npos)
          << report.summary();
    }
  }
  SewParameters.tieOffs = 0;
}

// The soak's count of a section's END tie-off stopped in and resumed, replayed from what the
// board sewed in three soak seeds: a row of stitches of 143 counts whose last ends the first
// section (a second section after it), 3 to 5 tie-off passes. Each piece is sewn as the board
// logged it; "resume" starts the head again (with or without a START tie-off). Every pass of
// the knot was sewn, so the soak finds no fault: not the rest of a pass sewn as a finished end
// sewn again (a knot counted twice as tied off), nor the carriage back a count to a pass's
// start as the stitch before sewn twice, and the knot made before the next section.
TEST_F(SoakCheckOfARun, AKnotStoppedInAndResumedIsCountedPassByPass) {
  struct Step {
    const char* resume;  // "resume", "no tie-off" or null: a piece, from..to along the row
    std::int32_t from, to;
  };
  struct Case {
    const char* name;
    int tieOffs;
    std::int32_t lastLength;  // of the section's last stitch (short: its passes go back further)
    std::vector<Step> steps;
  };
  constexpr std::int32_t kA = kKnotRowLast;  // where the section's last stitch begins
  const std::vector<Case> cases = {
      {"stopped in passes 2 and 3, resumed with and without a tie-off",  // seed 123
       3, 143,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 136}, {"resume", 0, 0},
        {nullptr, kA + 136, kA + 143}, {nullptr, kA + 143, kA + 90}, {"no tie-off", 0, 0},
        {nullptr, kA + 90, kA}, {nullptr, kA, kA + 143}}},
      {"stopped a count into pass 2, back to its start",  // seed 741
       4, 143,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 1}, {"no tie-off", 0, 0},
        {nullptr, kA + 1, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA + 45},
        {"resume", 0, 0}, {nullptr, kA + 45, kA}, {nullptr, kA, kA + 143}}},
      {"a short last stitch, its passes back along the stitch before",  // seed 1019
       5, 46,
       {{nullptr, kA + 46, kA - 143}, {nullptr, kA - 143, kA + 46}, {nullptr, kA + 46, kA - 143},
        {nullptr, kA - 143, kA - 142}, {"no tie-off", 0, 0}, {nullptr, kA - 142, kA - 143},
        {nullptr, kA - 143, kA + 46}, {nullptr, kA + 46, kA - 143}}},
  };
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TestStitch> rows = fillKnotRow(c.tieOffs, c.lastLength, 3);
    JudgedPasses judged(*machine);
    soak::PassJudge& passes = judged.passes;
    const soak::SoakContext& context = judged.context;
    const auto sew = [&judged](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
      judged.sew(x0, y0, x1, y1);
    };
    // The section begun without a tie-off, sewn whole.
    noTieOffFlag = 1;
    passes.followResumeWithoutTieOff();
    passes.headStarted(true);
    for (std::int32_t k = 0; k < 10; ++k) sew(rows[k].x1, 1000, rows[k].x2, 1000);
    for (const Step& step : c.steps) {
      if (step.resume == nullptr) {
        sew(step.from, 1000, step.to, 1000);
        continue;
      }
      noTieOffFlag = std::string(step.resume) == "no tie-off" ? 1 : 0;
      passes.followResumeWithoutTieOff();
      passes.headStarted(true);
    }
    // The next section, begun without a tie-off: the knot before it was made.
    noTieOffFlag = 1;
    passes.followResumeWithoutTieOff();
    passes.headStarted(true);
    for (std::int32_t k = 10; k < 13; ++k) sew(rows[k].x1, 3000, rows[k].x2, 3000);
    noTieOffFlag = 0;
    EXPECT_TRUE(context.report.ok()) << context.report.summary();
    EXPECT_EQ(context.report.stitchesSewn, 13) << context.report.summary();
  }
  SewParameters.tieOffs = 0;
}

// The soak's count of the knot at the pattern's end, over what the operator does after it:
// replayed as the board sewed it in six soak seeds, on a row of stitches of 143 counts whose
// last ends the pattern. A piece is sewn from..to along the row; the other steps are the
// operator's and the run's. The knot sewn whole (again, after the operator's Cut Thread in it;
// before a cut and a resume picked at the end; as a double knot where nothing was sewn since
// the start but a single stitch in place) leaves no fault, and PATTERN DONE over it is sound;
// a knot left short, or thread sewn along the end again and cut unknotted, is flagged.
TEST_F(SoakCheckOfARun, TheKnotAtThePatternsEndIsJudgedOverCutsAndPicks) {
  constexpr std::int32_t kA = kKnotRowLast;  // where the pattern's last stitch begins
  const auto knot = [](std::int32_t length) {
    // Four passes over a last stitch of that length, back from its end and out again.
    return std::vector<Step>{{nullptr, kA + length, kA}, {nullptr, kA, kA + length},
                             {nullptr, kA + length, kA}, {nullptr, kA, kA + length}};
  };
  const std::vector<Step> cutInPassFour = {  // seed 2879
      {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
      {nullptr, kA, kA + 100}, {"operator cut", 0, 0}, {"no tie-off", 0, 0}};
  const std::vector<Replay> cases = {
      {"cut in its last pass, sewn whole again by the resume", 4, 143, 0, 10,
       with(with(cutInPassFour, knot(143)), {{"done", 0, 0}, {"pick", 0, 0}, {"done", 0, 0}}),
       nullptr},
      {"cut in its last pass, half of it sewn again", 4, 143, 0, 10,
       with(cutInPassFour, {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {"done", 0, 0}}),
       "pattern done over an unknotted end"},
      {"cut in its last pass, sewn again, stopped in it once more and picked", 4, 143, 0, 10,
       with(with(cutInPassFour, {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},  // seed 4140
                                 {nullptr, kA + 143, kA}, {nullptr, kA, kA + 56},
                                 {"pick", 0, 0}, {"no tie-off", 0, 0}}),
            {{nullptr, kA + 56, kA + 143}, {"run cut", 0, 0}, {"done", 0, 0}}),
       nullptr},
      {"picked at its start, a double knot stopped in its last pass and picked", 4, 143, 0, 0,
       {{"pick", 0, 0}, {"resume", kA, 0}, {nullptr, kA, kA + 143},  // seed 1634
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
        {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 107}, {"pick", 0, 0},
        {"no tie-off", kA + 107, 0}, {nullptr, kA + 107, kA + 143}, {"run cut", 0, 0},
        {"done", 0, 0}},
       nullptr},
      {"a double knot stopped near a pass's start and picked: back to it", 3, 143, 0, 0,
       {{"pick", 0, 0}, {"resume", kA, 0}, {nullptr, kA, kA + 143},  // seed 5249
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 14}, {"no tie-off", kA + 14, 0},
        {nullptr, kA + 14, kA + 143}, {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},
        {nullptr, kA + 143, kA + 132}, {"pick", 0, 0}, {"resume", kA + 132, 0},
        {nullptr, kA + 132, kA + 143}, {nullptr, kA + 143, kA}, {"run cut", 0, 0},
        {"done", 0, 0}},
       nullptr},
      {"knotted, cut, then the run's cut at the end picked", 2, 143, 0, 10,  // seed 3473
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {"run cut", 0, 0}, {"pick", 0, 0},
        {"run cut", 0, 0}, {"pick", 0, 0}, {"done", 0, 0}},
       nullptr},
      {"knotted, its last stitch sewn again and cut by hand", 2, 143, 0, 10,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {"run cut", 0, 0}, {"pick", 0, 0},
        {"no tie-off", 0, 0}, {nullptr, kA, kA + 143}, {"operator cut", 0, 0}, {"pick", 0, 0},
        {"done", 0, 0}},
       "pattern done over an unknotted end"},
      // A place picked is no new run's start: its END tie-off alone (seeds 5375, 1884).
      {"a single stitch at the start, the end picked: its END tie-off alone", 2, 46, 0, 0,
       {{"at the start", 0, 0}, {"single stitch", 0, 0}, {"pick", 0, 0}, {"resume", 0, 0},
        {nullptr, kA + 46, kA - 143}, {nullptr, kA - 143, kA + 46}, {"done", 0, 0}},
       nullptr},
      {"at the start, the end picked, its END tie-off cut short", 2, 46, 0, 0,
       {{"at the start", 0, 0}, {"pick", 0, 0}, {"resume", 0, 0},
        {nullptr, kA + 46, kA - 143}, {"run cut", 0, 0}, {"done", 0, 0}},
       "section end left without its knot"},
  };
  expectEachReplayJudged(cases);
}

// The soak's own miscounts, replayed as the board sewed them in soak seeds where the program
// sewed every knot whole: the soak finds no fault. A knot whose passes a resume finished where
// a START tie-off may come (its pieces counted to that) knots the end; a first pass from a
// section's end cut short by a stop begins its knot; Resume No Tie Off ends at the run's cut
// (made before its key or after), and the next section is knotted at its start; the carriage
// back a count to the start of the pass a stop cut short is no stitch of its own; a stitch a
// stop left within the run's arrival of its end is sewn; a short last stitch's pass forward
// along the stitch before, cut where the two meet, is that pass begun, not the stitch sewn; a
// pass a stop cut short goes on from a few counts back where the resume placed the head's stop,
// unless the operator cut the thread there: the knot is then sewn whole again from the end, its
// first pass no rest of the one cut short (a pass short of it is still flagged). A look at the
// resume point screen, left by its Back, picks no place: the resume goes on with the knot, from
// where the program placed the stop (a place picked there starts it afresh). A knot's last pass
// a stop left within the run's arrival of its end is sewn also where the next piece the head
// sews, elsewhere, is itself cut short (the next section's START tie-off stopped in).
TEST_F(SoakCheckOfARun, TheSeedsTheSoakMiscountedOnAreSewnWhole) {
  constexpr std::int32_t kA = kKnotRowLast;
  // Passes 1 and 2 and a count of pass 3 sewn, the choosing screen shown; the resume steps
  // follow, then the rest as the run sewed it from 37 counts back along pass 2.
  const std::vector<Step> stoppedInPass3 = {
      {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA + 142},
      {"pick", 0, 0}};
  const std::vector<Step> sewnOnFromThere = {
      {"resume", kA + 106, 0},  {nullptr, kA + 106, kA + 143}, {nullptr, kA + 143, kA + 121},
      {"resume", kA + 121, 0},  {nullptr, kA + 121, kA + 143}, {nullptr, kA + 143, kA},
      {nullptr, kA, kA + 143},  {nullptr, kA + 143, kA},       {"done", 0, 0}};
  // Stopped in pass 2 and resumed; pass 4 stopped at `at`, then Resume Point left by Back and
  // Resume No Tie Off, which cuts and goes on with the second section.
  const auto lastPassStoppedAt = [](std::int32_t at) {
    return std::vector<Step>{{nullptr, kA + 143, kA}, {nullptr, kA, kA + 94},
                             {"resume", kA + 94, 0},  {nullptr, kA + 94, kA + 143},
                             {nullptr, kA + 143, kA}, {nullptr, kA, at},
                             {"pick", 0, 0},          {"left unchosen", 0, 0},
                             {"no tie-off key", 0, 0}, {"run cut", 0, 0},
                             {"next section", 0, 0}};
  };
  // 3 passes, the last stopped at `at`; Resume goes on with the second section, whose START
  // tie-off a stop cuts short in its first pass and a resume sews on from there, then the rest
  // and its knot.
  const auto nextSectionAfterALastPassStoppedAt = [](std::int32_t at) {
    return std::vector<Step>{{nullptr, kA + 143, kA},    {nullptr, kA, kA + 143},
                             {nullptr, kA + 143, at},    {"resume", 1, 11, 3000},
                             {nullptr, 0, 123, 3000},    {"resume", 123, 11, 3000},
                             {nullptr, 123, 143, 3000},  {nullptr, 143, 0, 3000},
                             {nullptr, 0, 143, 3000},    {nullptr, 143, 286, 3000},
                             {nullptr, 286, 429, 3000},  {nullptr, 429, 286, 3000},
                             {nullptr, 286, 429, 3000},  {nullptr, 429, 286, 3000},
                             {"done", 0, 0}};
  };
  // The same, the next section's START tie-off sewn whole by the resume.
  const auto nextSectionTiedOnAfterALastPassStoppedAt = [](std::int32_t at) {
    return std::vector<Step>{{nullptr, kA + 143, kA},   {nullptr, kA, kA + 143},
                             {nullptr, kA + 143, at},   {"resume", 1, 11, 3000},
                             {nullptr, 0, 143, 3000},   {nullptr, 143, 0, 3000},
                             {nullptr, 0, 143, 3000},   {nullptr, 143, 286, 3000},
                             {nullptr, 286, 429, 3000}, {nullptr, 429, 286, 3000},
                             {nullptr, 286, 429, 3000}, {nullptr, 429, 286, 3000},
                             {"done", 0, 0}};
  };
  const std::vector<Replay> cases = {
      {"seed 5868: stopped in the last pass, its rest sewn by a resume, cut and picked", 4, 80, 0,
       10,
       {{nullptr, kA + 80, kA}, {nullptr, kA, kA + 80}, {nullptr, kA + 80, kA},
        {nullptr, kA, kA + 76}, {"resume", kA + 76, 0}, {nullptr, kA + 76, kA + 80},
        {"run cut", 0, 0}, {"pick", 0, 0}, {"done", 0, 0}},
       nullptr},
      {"seed 5970: a short last stitch, its passes back along the stitch before, stopped twice",
       2, 1, 0, 10,
       {{nullptr, kA + 1, kA - 93}, {"pick", 0, 0}, {"resume", kA - 93, 0},
        {nullptr, kA - 93, kA - 143}, {nullptr, kA - 143, kA - 134}, {"resume", kA - 134, 0},
        {nullptr, kA - 134, kA - 143}, {nullptr, kA - 143, kA + 1}, {"pick", 0, 0},
        {"done", 0, 0}},
       nullptr},
      {"seed 698: stopped a few counts into pass 2, all passes sewn again from the end", 5, 57, 0,
       10,
       {{nullptr, kA + 57, kA}, {nullptr, kA, kA + 6}, {"resume", kA + 57, 0},
        {nullptr, kA + 57, kA}, {nullptr, kA, kA + 57}, {nullptr, kA + 57, kA},
        {nullptr, kA, kA + 57}, {nullptr, kA + 57, kA}, {"run cut", 0, 0}, {"pick", 0, 0},
        {"done", 0, 0}},
       nullptr},
      {"seed 5955: stopped mid-row, picked at the end, its first pass cut short and resumed", 4,
       109, 0, 5,
       {{"pick", 0, 0}, {"resume", 0, 0}, {nullptr, kA + 109, kA + 106},
        {"resume", kA + 106, 0}, {nullptr, kA + 106, kA}, {nullptr, kA, kA + 109},
        {nullptr, kA + 109, kA}, {nullptr, kA, kA + 109}, {"done", 0, 0}},
       nullptr},
      {"seed 2058: Resume No Tie Off at a finished end, the cut, a section of one stitch", 4, 143,
       1, 10,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
        {nullptr, kA, kA + 143}, {"no tie-off key", 0, 0}, {"run cut", 0, 0},
        {"head start", 0, 0, 3000}, {nullptr, 0, 143, 3000}, {nullptr, 143, 0, 3000},
        {nullptr, 0, 143, 3000}, {nullptr, 143, 0, 3000}, {nullptr, 0, 143, 3000},
        {nullptr, 143, 0, 3000}, {nullptr, 0, 143, 3000}, {nullptr, 143, 0, 3000},
        {nullptr, 0, 143, 3000}, {"done", 0, 0}},
       nullptr},
      {"seed 3150: stopped in the knot twice, the second a count into a pass", 4, 109, 3, 9,
       {{nullptr, kA, kA + 75}, {"resume", kA + 75, 0}, {nullptr, kA + 75, kA + 109},
        {nullptr, kA + 109, kA + 24}, {"resume", kA + 24, 0}, {nullptr, kA + 24, kA + 109},
        {nullptr, kA + 109, kA}, {nullptr, kA, kA + 109}, {nullptr, kA + 109, kA},
        {nullptr, kA, kA + 109}, {nullptr, kA + 109, kA}, {nullptr, kA, kA + 2},
        {"resume", kA + 2, 0}, {nullptr, kA + 2, kA}, {nullptr, kA, kA + 109},
        {nullptr, kA + 109, kA}, {nullptr, kA, kA + 109}, {"next section", 0, 0}},
       nullptr},
      {"seed 2211: the same after a knot stopped in and resumed twice before", 4, 143, 3, 9,
       {{nullptr, kA, kA + 101}, {"resume", kA + 101, 0}, {nullptr, kA + 101, kA + 143},
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
        {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 77}, {"resume", kA + 77, 0},
        {nullptr, kA + 77, kA + 143}, {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},
        {nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
        {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA}, {nullptr, kA, kA + 1},
        {"resume", kA + 1, 0}, {nullptr, kA + 1, kA}, {nullptr, kA, kA + 143},
        {"run cut", 0, 0}},
       nullptr},
      {"seed 571: the run's cut, then Resume No Tie Off at the finished end: the next section "
       "knotted at its start",
       3, 143, 1, 10,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA},
        {"run cut", 0, 0}, {"no tie-off", 0, 0, 3000}, {nullptr, 0, 143, 3000},
        {nullptr, 143, 0, 3000}, {nullptr, 0, 143, 3000}, {nullptr, 143, 0, 3000},
        {nullptr, 0, 143, 3000}, {nullptr, 143, 0, 3000}, {"done", 0, 0}},
       nullptr},
      {"seed 4029: no tie-offs, stopped a count short of the section's end, on to the next", 0,
       143, 3, 9, {{nullptr, kA, kA + 142}, {"next section", 0, 0}, {"done", 0, 0}}, nullptr},
      {"seed 3306: a short last stitch, its last pass stopped where it meets the stitch before",
       4, 29, 0, 10,
       {{nullptr, kA + 29, kA - 143}, {nullptr, kA - 143, kA + 29}, {nullptr, kA + 29, kA - 143},
        {nullptr, kA - 143, kA}, {"resume", kA, 0}, {nullptr, kA, kA + 29}, {"done", 0, 0}},
       nullptr},
      {"seed 2328: stopped in pass 1, the resume placed 5 counts back along it", 3, 182, 0, 10,
       {{nullptr, kA + 182, kA + 57}, {"resume", kA + 62, 0}, {nullptr, kA + 62, kA},
        {nullptr, kA, kA + 182}, {nullptr, kA + 182, kA}, {"done", 0, 0}},
       nullptr},
      {"seed 7624: pass 3 stopped 2 counts in and its thread cut, the knot whole from the end", 3,
       92, 0, 10,
       {{nullptr, kA + 92, kA}, {nullptr, kA, kA + 92}, {nullptr, kA + 92, kA + 90},
        {"operator cut", 0, 0}, {"resume", 0, 0}, {nullptr, kA + 92, kA}, {nullptr, kA, kA + 92},
        {nullptr, kA + 92, kA}, {"run cut", 0, 0}, {"done", 0, 0}},
       nullptr},
      {"the same, a pass short after the cut", 3, 92, 0, 10,
       {{nullptr, kA + 92, kA}, {nullptr, kA, kA + 92}, {nullptr, kA + 92, kA + 90},
        {"operator cut", 0, 0}, {"resume", 0, 0}, {nullptr, kA + 92, kA}, {nullptr, kA, kA + 92},
        {"run cut", 0, 0}, {"done", 0, 0}},
       "section end left without its knot"},
      {"seed 90: the same stop, then the short stitch picked and sewn whole, its knot after it", 5,
       47, 0, 10,
       {{nullptr, kA + 47, kA - 143}, {nullptr, kA - 143, kA}, {"pick", 0, 0},
        {"no tie-off", kA, 0}, {nullptr, kA, kA + 47}, {nullptr, kA + 47, kA - 143},
        {nullptr, kA - 143, kA + 47}, {nullptr, kA + 47, kA - 143}, {nullptr, kA - 143, kA + 47},
        {nullptr, kA + 47, kA - 143}, {"done", 0, 0}},
       nullptr},
      {"the resume point screen left by Back, the stop a late answer put 37 counts back on pass "
       "2, stopped again 22 counts into pass 3: all 5 passes sewn",
       5, 143, 0, 10, with(with(stoppedInPass3, {{"left unchosen", 0, 0}}), sewnOnFromThere),
       nullptr},
      {"the same resume from a place picked there: the knot counted from it, 3 passes short", 5,
       143, 0, 10, with(stoppedInPass3, sewnOnFromThere),
       "pattern done over an unknotted end"},
      {"seed 11255: the last pass stopped a count short of its end, the resume point screen "
       "left by Back, Resume No Tie Off: the run's cut",
       4, 143, 3, 10, lastPassStoppedAt(kA + 142), nullptr},
      {"the same, the last pass stopped further from its end than the run takes for arrived", 4,
       143, 3, 10, lastPassStoppedAt(kA + 130), "section end left without its knot"},
      {"seed 3721: the last pass stopped 2 counts short of its end, Resume on to the next "
       "section, its START tie-off cut short by a stop and resumed",
       3, 143, 3, 10, nextSectionAfterALastPassStoppedAt(kA + 2), nullptr},
      {"the same, the last pass stopped further from its end than the run takes for arrived", 3,
       143, 3, 10, nextSectionAfterALastPassStoppedAt(kA + 30), "section end left without its knot"},
      {"seed 3721 again: the last pass stopped 2 counts short of its end, the next section's "
       "START tie-off sewn whole by the resume",
       3, 143, 3, 10, nextSectionTiedOnAfterALastPassStoppedAt(kA + 2), nullptr},
  };
  expectEachReplayJudged(cases);
}

// The soak's count of tie-offs a stop cut short, replayed as the board sewed them in soak seeds
// (1675 as its report told it: the seed no longer comes to it) on a row of stitches of 143
// counts ending the pattern. A place the operator picked (Nearest
// Stitch) a few counts from where the stop left the carriage starts afresh: the knot there is
// sewn whole, no rest of the pass the stop cut short. A pass a late STOP cut short goes on from
// where the resume placed the head's stop, 45 counts back along it: the pass is whole. A pass
// the stop left within the run's arrival tolerance of its end (4 encoder counts) is sewn, and
// Resume No Tie Off goes on with the next from there. Each with its counterpart that leaves the
// knot short, still flagged.
TEST_F(SoakCheckOfARun, APickedPlaceStartsAfreshAndAPassCutShortIsCountedWhereTheRunTakesItWhole) {
  constexpr std::int32_t kA = kKnotRowLast;
  const auto passesFromTheEnd = [](int passes) {
    std::vector<Step> steps;
    for (int k = 0; k < passes; ++k) {
      steps.push_back(k % 2 == 0 ? Step{nullptr, kA + 143, kA} : Step{nullptr, kA, kA + 143});
    }
    steps.push_back({"done", 0, 0});
    return steps;
  };
  // Seed 4620: 5 passes, the third stopped 4 counts in, Nearest Stitch at the stitch's end.
  const std::vector<Step> pickedAtTheKnot = {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143},
                                             {nullptr, kA + 143, kA + 139}, {"pick", 0, 0},
                                             {"resume", 0, 0}};
  // Seed 1728: the START tie-off of a pass's first stitch, 5 passes, stopped a count into the
  // fourth, Nearest Stitch at stitch 1's end; then the row and its knot.
  std::vector<Step> pickedInTheStart = {{"head start", 0, 0},   {nullptr, 0, 143},
                                        {nullptr, 143, 0},      {nullptr, 0, 143},
                                        {nullptr, 143, 142},    {"pick", 0, 0},
                                        {"resume", 143, 1}};
  for (int k = 0; k < 6; ++k) {
    pickedInTheStart.push_back(k % 2 == 0 ? Step{nullptr, 143, 0} : Step{nullptr, 0, 143});
  }
  for (std::int32_t k = 1; k < 10; ++k) {
    pickedInTheStart.push_back({nullptr, 143 * k, 143 * (k + 1)});
  }
  const std::vector<Replay> cases = {
      {"seed 4620: picked at the knot the stop cut short, sewn whole there", 5, 143, 0, 10,
       with(pickedAtTheKnot, passesFromTheEnd(5)), nullptr},
      {"picked at the knot the stop cut short, a pass short there", 5, 143, 0, 10,
       with(pickedAtTheKnot, passesFromTheEnd(4)), "pattern done over an unknotted end"},
      {"seed 1728: picked in a START tie-off the stop cut short, sewn whole there", 5, 143, 0, 0,
       with(pickedInTheStart, passesFromTheEnd(5)), nullptr},
      {"seed 2564: a late STOP's pass resumed 45 counts back along it", 1, 143, 0, 10,
       {{nullptr, kA + 143, kA + 24}, {"resume", kA + 69, 0}, {nullptr, kA + 69, kA},
        {"done", 0, 0}},
       nullptr},
      {"seed 211: a pass cut short and its thread cut, the knot whole again from its start", 5,
       143, 0, 10,
       with({{nullptr, kA + 143, kA}, {nullptr, kA, kA + 143}, {nullptr, kA + 143, kA + 38},
             {"operator cut", 0, 0}, {"no tie-off", 0, 0}},
            passesFromTheEnd(5)),
       nullptr},
      {"a stop's pass resumed 4 counts beyond where it was cut", 1, 143, 0, 10,
       {{nullptr, kA + 143, kA + 24}, {"resume", kA + 20, 0}, {nullptr, kA + 20, kA},
        {"done", 0, 0}},
       "pattern done over an unknotted end"},
      {"seed 1675: pass 2 of 3 stopped 3 counts short of its end, Resume No Tie Off", 3, 143, 0,
       10,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 140}, {"no tie-off", kA + 140, 0},
        {nullptr, kA + 140, kA}, {"done", 0, 0}},
       nullptr},
      {"pass 2 of 3 stopped 30 counts short of its end, Resume No Tie Off", 3, 143, 0, 10,
       {{nullptr, kA + 143, kA}, {nullptr, kA, kA + 113}, {"no tie-off", kA + 113, 0},
        {nullptr, kA + 113, kA}, {"done", 0, 0}},
       "pattern done over an unknotted end"},
  };
  expectEachReplayJudged(cases);
}

// A closed pattern: out along a row and back over it, its last stitch (6) the first reversed,
// sewn whole and its END tie-off stopped in; the resume point traced to the last stitch's start
// (seed 1560). A place chosen anew starts afresh: the resume sews a START tie-off along the
// last stitch, the stitch and its END tie-off whole (a stop in that, and Resume No Tie Off sews
// the passes left). The START passes lie along stitch 1 too, but they are the last stitch's:
// no fault. The END tie-off left out, or sewn twice over, is flagged.
TEST_F(SoakCheckOfARun, AResumeTracedToAClosedPatternsLastStitchKnotsItThere) {
  const auto closedRow = [](const Replay& c) { return fillClosedRow(0, c.tieOffs); };
  const auto passes = [](int count, bool fromItsStart) {
    std::vector<Step> steps;
    for (int k = 0; k < count; ++k) {
      steps.push_back((k % 2 == 0) == fromItsStart ? Step{nullptr, 143, 0} : Step{nullptr, 0, 143});
    }
    return steps;
  };
  // The stop in pass 1 of the END tie-off, the trace to stitch 6's start, the START tie-off.
  const std::vector<Step> tracedBack = with(
      {{nullptr, 0, 97}, {"pick", 0, 0}, {"resume", 143, 6}}, passes(5, true));
  const std::vector<Step> done = {{"run cut", 0, 0}, {"done", 0, 0}};
  const std::vector<Replay> cases = {
      {"seed 1560: the END tie-off stopped in pass 3, its passes left sewn", 5, 0, 0, 6,
       with(with(tracedBack, {{nullptr, 0, 143}, {nullptr, 143, 0}, {nullptr, 0, 59},
                              {"no tie-off", 59, 6}, {nullptr, 59, 143}, {nullptr, 143, 0},
                              {nullptr, 0, 143}}),
            done),
       nullptr},
      {"its END tie-off left out", 5, 0, 0, 6, with(tracedBack, done),
       "section end left without its knot"},
      {"its END tie-off sewn twice", 5, 0, 0, 6, with(with(tracedBack, passes(10, false)), done),
       "stitch sewn twice in a pass"},
  };
  // A pass more than the knot has, from the end of the pattern's last stitch, runs along its
  // first: what follows it is flagged as well (the same fault, seen from that stitch).
  connectCalibrated(16);
  for (const Replay& c : cases) {
    SCOPED_TRACE(c.name);
    const soak::SoakReport report = replayed(c, closedRow);
    if (c.flagged == nullptr) {
      EXPECT_TRUE(report.ok()) << report.summary();
    } else {
      EXPECT_EQ(report.violationCounts.count(c.flagged), 1u) << report.summary();
    }
  }
}

// A closed pattern (from 143 counts, its first stitch beginning where its last ends), stopped in
// pass 2 of stitch 1's START tie-off, the Resume Point screen left with the resume point as it
// was, and resumed (soak seed 2477, 5 passes): the run goes on from stitch 1, whose START
// tie-off goes along it from the last stitch's end. Those passes are stitch 1's, not the last
// stitch's END tie-off: the stitches after them come in order, and the pattern is sewn whole and
// knotted. A stitch skipped after them is still flagged.
TEST_F(SoakCheckOfARun, AResumeAtAClosedPatternsFirstStitchTiesOffThatStitch) {
  constexpr std::int32_t kX = 143;
  const auto closedRow = [](const Replay& c) { return fillClosedRow(kX, c.tieOffs); };
  const std::vector<Step> fromStitchOne =
      with({{"at the start", 0, 0}, {"resume", kX, 1}, {nullptr, kX, kX + 143},
            {nullptr, kX + 143, kX + 77}, {"pick", 0, 0}, {"resume", kX, 1}},
           piecesThrough({kX, kX + 143, kX, kX + 143, kX, kX + 143}));
  // Stitches 2 to 6, and the last one's END tie-off from its end.
  const std::vector<Step> theRest = with(
      piecesThrough({kX + 143, kX + 286, kX + 429, kX + 286, kX + 143, kX}),
      with(piecesThrough({kX, kX + 143, kX, kX + 143, kX, kX + 143}),
           {{"run cut", 0, 0}, {"done", 0, 0}}));
  const std::vector<Replay> cases = {
      {"seed 2477: on from stitch 1, sewn whole", 5, 0, 0, 0, with(fromStitchOne, theRest),
       nullptr},
      {"stitch 2 skipped", 5, 0, 0, 0,
       with(fromStitchOne, {{nullptr, kX + 286, kX + 429}}), "stitches out of order"},
  };
  connectCalibrated(16);
  for (const Replay& c : cases) {
    SCOPED_TRACE(c.name);
    expectJudged(c.flagged, replayed(c, closedRow));
  }
}

// A resume part way along a section's last stitch sews a START tie-off over it, the rest of the
// stitch and then its END tie-off, all on one line (soak seed 6344, replayed on the knot row:
// 5 passes, the row's last stitch a trim). Stopped in the START tie-off's third pass and
// resumed without a tie-off, the run sews the stitch's rest and the whole END tie-off: that
// rest, the rest of the START tie-off's pass the stop cut short, is no pass of the END tie-off,
// and the five after it knot the end once. One pass more is still the finished end sewn again.
TEST_F(SoakCheckOfARun, TheRestOfAStartTieOffsPassCutShortIsNoPassOfTheKnotAfterIt) {
  constexpr std::int32_t kA = kKnotRowLast;
  const std::vector<Step> startCutTwice = {
      {nullptr, kA, kA + 80},          {"pick", 0, 0},
      {"resume", kA + 80, 10},         {nullptr, kA + 80, kA + 143},
      {nullptr, kA + 143, kA + 27},    {"resume", kA + 27, 10},
      {nullptr, kA + 27, kA + 143},    {nullptr, kA + 143, kA},
      {nullptr, kA, kA + 132},         {"no tie-off", kA + 132, 10},
      {nullptr, kA + 132, kA + 143},   {nullptr, kA + 143, kA + 32},
      {"resume", kA + 32, 10},         {nullptr, kA + 32, kA},
      {nullptr, kA, kA + 143},         {nullptr, kA + 143, kA},
      {nullptr, kA, kA + 143},         {nullptr, kA + 143, kA}};
  std::vector<Step> onePassMore = startCutTwice;
  onePassMore.push_back({nullptr, kA, kA + 143});
  std::vector<Step> whole = startCutTwice;
  whole.push_back({"next section", 0, 0});
  onePassMore.push_back({"next section", 0, 0});
  expectEachReplayJudged({{"the END tie-off sewn whole after it", 5, 143, 3, 9, whole, nullptr}});
  const soak::SoakReport more = replayed({"one pass more", 5, 143, 3, 9, onePassMore, nullptr});
  EXPECT_EQ(more.violationCounts.count("finished end sewn again"), 1u) << more.summary();
}

// A row that comes back over itself (stitch 7 the reverse of stitch 6), stopped in stitch 6
// and resumed, 3 tie-off passes set: without a tie-off (soak seed 3767 of an earlier round) no
// START tie-off is sewn, and the way back is the pattern's own stitches; with 3 or 4 passes
// (seeds 3767 and 4913) the START tie-off goes over stitch 6 from where the carriage stands,
// its passes the way of stitch 6 no stitch 7 sewn ahead. One pass in order either way.
TEST_F(SoakCheckOfARun, AResumeOnARowThatTurnsSewsTheWayBackAsStitches) {
  std::vector<TestStitch> rows;
  for (std::int32_t k = 0; k < 6; ++k) rows.push_back({143 * k, 1000, 143 * (k + 1), 1000, 8, 8});
  for (std::int32_t k = 6; k > 0; --k) rows.push_back({143 * k, 1000, 143 * (k - 1), 1000, 8, 8});
  connectCalibrated(16);
  constexpr std::int32_t kStop = 5 * 143 + 100, kTurn = 6 * 143, kBack = 5 * 143;
  struct Case {
    const char* name;
    int tieOffs;  // of the resume's START tie-off (0: Resume No Tie Off)
    std::vector<std::int32_t> tieOffEnds;  // where the START tie-off's pieces end, in turn
  };
  for (const Case& c : {Case{"without a tie-off", 0, {}},
                        Case{"3 passes", 3, {kTurn, kBack, kTurn}},
                        Case{"4 passes", 4, {kTurn, kBack, kTurn, kBack, kTurn}}}) {
    SCOPED_TRACE(c.name);
    fillTable(rows);
    SewParameters.tieOffs = 3;
    JudgedPasses judged(*machine);
    const auto startTheHead = [&judged](bool withoutATieOff) {
      noTieOffFlag = withoutATieOff ? 1 : 0;
      judged.passes.followResumeWithoutTieOff();
      judged.passes.headStarted(true);
      noTieOffFlag = 0;
      judged.passes.followResumeWithoutTieOff();
    };
    resumeStitch = 1;
    startTheHead(true);
    for (std::size_t k = 0; k < 5; ++k) judged.sew(rows[k].x1, 1000, rows[k].x2, 1000);
    judged.sew(rows[5].x1, 1000, kStop, 1000);
    resumeStitch = 6;
    SewParameters.tieOffs = static_cast<std::int16_t>(c.tieOffs != 0 ? c.tieOffs : 3);
    startTheHead(c.tieOffs == 0);
    std::int32_t at = kStop;
    if (c.tieOffs == 0) {
      judged.sew(kStop, 1000, kTurn, 1000);
    } else {
      for (const std::int32_t to : c.tieOffEnds) judged.sew(std::exchange(at, to), 1000, to, 1000);
    }
    for (std::size_t k = 6; k < rows.size(); ++k) judged.sew(rows[k].x1, 1000, rows[k].x2, 1000);
    SewParameters.tieOffs = 0;
    resumeStitch = 0;
    const soak::SoakReport& report = judged.context.report;
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.stitchesSewn, 12) << report.summary();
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
      afresh();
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
    afresh();
  }
}

// The soak's watch on the STOP a stop key sends: a key pressed while the carriage moves reaches
// the board as a STOP within 0.5 s of its press, whatever answer the program awaits then (a
// wait that reads the key and waits on is the fault it finds) and however late the key is read
// (a read a chattering line holds open). The test plays the program: it starts a long line,
// reads the key's bytes itself, soon or late, and sends the STOP at once, late or not at all. A carriage that stands by then needs none; a STOP whose frame a fault armed on the
// motor cable may damage is not judged.
TEST_F(SoakCheckOfARun, AStopKeysStopReachesTheBoardWithinHalfASecond) {
  struct Case {
    const char* name;
    std::int64_t readAfterPressMs;
    std::int64_t stopAfterReadMs;  // -1: none
    double lineCounts;
    bool commandDamageArmed;
    int flagged;
  };
  for (const Case& c : {Case{"STOP at once", 40, 30, 8000, false, 0},
                        Case{"STOP 0.8 s after the reading", 40, 800, 8000, false, 1},
                        Case{"the key read 0.6 s late, its STOP at once", 600, 30, 8000, false, 1},
                        Case{"no STOP, the carriage moving on", 40, -1, 8000, false, 1},
                        Case{"no STOP, the carriage standing by then", 40, -1, 150, false, 0},
                        Case{"a fault armed on the motor cable", 40, -1, 8000, true, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    setKeyPollEnabled(false);
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    soak::SoakContext context(*machine, settings);
    soak::StopSentJudge judge(context);
    int stopsSent = 0;
    Timer look;
    look.setInterval(10);
    look.onTick([&] {
      stopsSent = static_cast<int>(std::count(machine->motor().commandLog().begin(),
                                              machine->motor().commandLog().end(), "STOP"));
      judge.check(stopsSent);
    });
    look.setEnabled(true);
    enableMotors();
    double x = 0, y = 0;
    ASSERT_TRUE(getMotorPosition(x, y));
    ASSERT_TRUE(sewTestLine(x, y, x + c.lineCounts, y));
    pauseWithEvents(100);
    ASSERT_TRUE(machine->motor().moving());
    if (c.commandDamageArmed) machine->motor().faults().corruptReceivedByte = 0;
    ASSERT_TRUE(machine->display().pressKey(4));
    judge.pressed(4, stopsSent);
    pauseWithEvents(c.readAfterPressMs);
    std::array<std::uint8_t, 8> key{};
    std::uint32_t read = 0;
    machine->display().linkRead(key, &read, 0);
    ASSERT_EQ(read, 2u);
    if (c.stopAfterReadMs >= 0) {
      pauseWithEvents(c.stopAfterReadMs);
      sendMotorCommand("STOP");
    }
    pauseWithEvents(1500);
    look.setEnabled(false);
    EXPECT_EQ(context.report.violationCounts["STOP not sent within 0.5 s of a stop key"], c.flagged)
        << context.report.summary();
    machine->motor().faults() = SimFaults{};
    afresh();
  }
}

// The operator's Cut Thread is the operator's cut wherever it cuts, also when its key was held
// back on the display cable and read late: stopped mid-section, Cut Thread pressed twice cuts
// the same place twice, as the operator asked, and the soak finds no place cut twice. The
// sewn path is checked as the soak checks it, every step.
TEST_F(SoakCheckOfARun, TheOperatorsCutThreadHeldBackOnTheCableIsTheOperators) {
  struct Case {
    std::int64_t secondKeyLateMs;
    // Pressed as the first key's cut is about to end, and read after it (soak seeds 1221,
    // 3998, 5307): cut again. Else pressed 8 s after it.
    bool pressedAsTheCutEnds;
  };
  for (const Case& c : {Case{0, false}, Case{400, false}, Case{700, true}}) {
    SCOPED_TRACE(std::to_string(c.secondKeyLateMs) + " ms late" +
                 (c.pressedAsTheCutEnds ? ", pressed as the cut ends" : ""));
    ASSERT_NO_FATAL_FAILURE(readyToSew(22, sectionsPattern(1, 20, 600)));
    stopOnceSewn(5);
    restartFromFirstStitch();
    runFor(2000);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    installPanelRoad();
    setKeyPollEnabled(true);
    soak::SoakSettings settings;
    settings.limitHits = false;
    soak::SewingSoak soak(*machine, settings);
    int cuts = 0;
    std::int64_t firstCutAt = -1;
    Timer step;
    step.setInterval(100);
    step.onTick([&] {
      for (const std::string& line : machine->motor().sewnLog()) {
        if (line.rfind("cut at ", 0) == 0 && ++cuts == 1) firstCutAt = tickCount();
      }
      soak.checkSewnPath(machine->motor().sewnLog());
      machine->motor().clearLogs();
    });
    step.setEnabled(true);
    // The second key's watch; begun with the first key's, it presses while that key's cut goes
    // on (the cut waits reading keys). The cut's steps end some 7.1 s after its CUT (the
    // operator's tension the last of them) and its labels are back some 0.2 s later: pressed
    // this long after the CUT and read 700 ms late, the key comes once the cut's work is over.
    constexpr std::int64_t kPressedAsTheCutEndsMs = 6700;
    const auto secondKey = [&] {
      const auto due = [&] {
        if (c.pressedAsTheCutEnds &&
            (firstCutAt < 0 || tickCount() < firstCutAt + kPressedAsTheCutEndsMs)) {
          return false;
        }
        machine->display().faults().sendDelayMs = c.secondKeyLateMs;
        return true;
      };
      soak.watchAStop(2, due, [this] { runFor(500); }, 8000);
      machine->display().faults() = SimFaults{};
    };
    if (c.pressedAsTheCutEnds) {
      soak.watchAStop(2, [] { return true; }, secondKey, 8000);
    } else {
      soak.watchAStop(2, [] { return true; }, [this] { runFor(500); }, 8000);
      secondKey();
    }
    step.setEnabled(false);
    const soak::SoakReport& report = soak.checkSewnPath(machine->motor().sewnLog());
    EXPECT_EQ(cuts, 2);
    EXPECT_EQ(report.violationCounts.count("place cut twice"), 0u) << report.summary();
    afresh();
  }
}

// The head the run starts stitches in place over a standing carriage: past the head's own
// start (for head 16, PK GO is the last of it), a stand of more than 150 ms is flagged, as a
// resume that starts the head where the carriage stands (soak seed 287) sews a nest; and,
// whatever the program does (a stop under way too, as a SEW OFF lost to the board leaves the
// head running under the stopped screen), a stand of more than 0.5 s. The test starts the head
// itself on the sewing screen and lets it run before switching it off.
TEST_F(SoakCheckOfARun, TheHeadRunningOverAStandingCarriageIsFlagged) {
  struct Case {
    std::int64_t standMs;
    bool stopping;  // a stop asked of the action meanwhile
    std::size_t inPlace, overAStand;
    std::int16_t screen = kSewingScreen;  // where the head is started
    std::size_t offTheRun = 0;
  };
  // Started off the sewing screen (the bobbin's, as a key's single stitch), the head stands
  // over the carriage the motors hold for as long as its stitch takes; 2.5 s is a SEW OFF lost
  // (soak seed 5081: 13 s).
  for (const Case& c :
       {Case{0, false, 0, 0}, Case{400, false, 1, 0}, Case{700, false, 1, 1}, Case{400, true, 0, 0},
        Case{700, true, 0, 1}, Case{1200, false, 0, 0, kBobbinScreen, 0},
        Case{2500, false, 0, 0, kBobbinScreen, 1}}) {
    SCOPED_TRACE(std::to_string(c.standMs) + (c.stopping ? " ms, stopping" : " ms") +
                 " on screen " + std::to_string(c.screen));
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    soak::SewingSoak soak(*machine, settings);
    const soak::SoakReport report = soak.watchAStop(
        1, [] { return false; },
        [&] {
          MachineBusyScope busy;
          currentScreen = c.screen;
          enableMotors();
          sewOn();
          if (c.stopping) requestMachineStop();
          pauseWithEvents(c.standMs);
          sewOff();
        },
        500);
    EXPECT_EQ(report.violationCounts.count("head runs while the carriage stands"), c.inPlace)
        << report.summary();
    EXPECT_EQ(report.violationCounts.count("head runs over a standing carriage for over 0.5 s"),
              c.overAStand)
        << report.summary();
    EXPECT_EQ(report.violationCounts.count(
                  "head runs off the sewing screen over a standing carriage for over 2 s"),
              c.offTheRun)
        << report.summary();
    afresh();
  }
}

// The soak's watch on the moves the program writes with the head switched off: a SEW OFF lost
// to the board leaves the head running, and the carriage moved on sews a seam along the way
// (as a jog to the next section after a trim). The test plays the program: it starts the head,
// switches it off (the frame lost, or not) and writes a move; with the head on as the program
// has it, the move is a seam of its own. A SEW OFF lost while the carriage still goes along
// the moves written with the head on, and sent again at once, leaves those moves sewn: they
// are the run's (the knot's pass in soak seeds 1870 and 2316), no jog.
TEST_F(SoakCheckOfARun, ASeamAlongAMoveWithTheHeadSwitchedOffIsFlagged) {
  struct Case {
    const char* name;
    bool sewOffLost;
    bool headOff;
    std::size_t flagged;
    bool movesBeforeSewOff = false;
  };
  for (const Case& c : {Case{"SEW OFF lost to the board", true, true, 1},
                        Case{"SEW OFF taken", false, true, 0},
                        Case{"the head on, as the program has it", false, false, 0},
                        Case{"SEW OFF lost on the run's moves, sent again", true, true, 0, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    const soak::SoakReport report = watchedOnASoundLink(
        [&] {
          enableMotors();
          sewOn();
          pauseWithEvents(200);
          double x = 0, y = 0;
          ASSERT_TRUE(getMotorPosition(x, y));
          if (c.movesBeforeSewOff) {
            ASSERT_TRUE(sewTestLine(x, y, x + 1500, y));
            pauseWithEvents(100);
          }
          if (c.sewOffLost) machine->motor().faults().loseFrameWith = "SEW0";
          if (c.headOff) sewOff();
          pauseWithEvents(c.movesBeforeSewOff ? 150 : 200);
          if (c.movesBeforeSewOff) {
            writeSewOff(true);  // sent again
          } else {
            ASSERT_TRUE(sewTestLine(x, y, x + 1500, y));
          }
          pauseWithEvents(2000);
          sendMotorCommand("SEW OFF");
          sendMotorCommand("SEND");
        },
        200);
    EXPECT_EQ(report.violationCounts.count("seam sewn along a jog"), c.flagged) << report.summary();
    afresh();
  }
}

// The soak's watch on a seam the program sews with the head it started: a SEW ON lost to the
// board leaves the head off, and the carriage traces the seam without a stitch. The test
// plays the program on the sewing screen: it starts the head (the frame lost, or not) and
// writes the seam's moves.
TEST_F(SoakCheckOfARun, ASeamTracedWithTheHeadOffIsFlagged) {
  for (const bool sewOnLost : {true, false}) {
    SCOPED_TRACE(sewOnLost ? "SEW ON lost to the board" : "SEW ON taken");
    ASSERT_NO_FATAL_FAILURE(readyToSew(7, sectionsPattern(1, 20, 600)));
    const soak::SoakReport report = watchedOnASoundLink(
        [&] {
          MachineBusyScope busy;
          currentScreen = kSewingScreen;
          enableMotors();
          if (sewOnLost) machine->motor().faults().loseFrameWith = "SEW1";
          sewOn();
          pauseWithEvents(300);
          double x = 0, y = 0;
          ASSERT_TRUE(getMotorPosition(x, y));
          ASSERT_TRUE(sewTestLine(x, y, x + 1500, y));
          pauseWithEvents(2000);
          sewOff();
        },
        200);
    EXPECT_EQ(report.violationCounts.count("seam traced with the head off"), sewOnLost ? 1u : 0u)
        << report.summary();
    afresh();
  }
}

// The soak's watch on the footers that say the carriage goes somewhere or stops: one that
// stands over a standing carriage for over 2 s is flagged (a position answer lost, and the
// program waits 3 s for it: soak seed 282's STOPPING, ONE MOMENT), one the next screen follows
// within the time a stop takes on a sound link not, nor one that says the machine works over
// the standing carriage (head 22's check after a stop). The test writes the footers itself.
TEST_F(SoakCheckOfARun, AFooterOfAMovingCarriageOverAStandingOneIsFlagged) {
  struct Case {
    const char* footer;
    std::int64_t standsMs;
    const char* flagged;  // or null
  };
  for (const Case& c :
       {Case{kStoppingFooter, 2500, "STOPPING, ONE MOMENT over a standing carriage for over 2 s"},
        Case{kGoingToStartFooter, 3000, "GOING TO START over a standing carriage for over 2 s"},
        Case{kStoppingFooter, 1500, nullptr}, Case{kGoingToStartFooter, 1500, nullptr},
        Case{kCheckingTheHeadFooter, 3000, nullptr}, Case{kKeysAfterTheCheckFooter, 3000, nullptr}}) {
    SCOPED_TRACE(std::string(c.footer) + ", " + std::to_string(c.standsMs) + " ms");
    connectCalibrated(16);
    const soak::SoakReport report = watchedOnASoundLink(
        [&] {
          frontPanel.changeFooterText(c.footer);
          pauseWithEvents(c.standsMs);
          frontPanel.changeFooterText("CHOOSE HOW TO GO ON");
        },
        500);
    expectJudged(c.flagged, report);
    afresh();
  }
}

// The same watch where the footer is written again under a title drawn since (seeds 119 and 888
// with every kind of frame lost): written again by the action that wrote it, its stand goes on
// and is flagged; written again by a new action (a key the operator pressed since), it stands
// anew. A footer left over where the frame of the next one was lost is none the program wrote:
// not judged, whatever title is drawn after it.
TEST_F(SoakCheckOfARun, AFooterIsJudgedAsItsLastWriterWroteIt) {
  struct Case {
    const char* name;
    bool keyBefore;    // the operator pressed a key before it was written again
    bool nextLost;     // instead, the frame of the footer after it was lost
    std::int64_t standsMs;  // after the title is drawn
    const char* flagged;    // or null
  };
  for (const Case& c :
       {Case{"written again by its action", false, false, 1500,
             "GOING TO START over a standing carriage for over 2 s"},
        Case{"written again by a new action", true, false, 1500, nullptr},
        Case{"the next footer's frame lost", false, true, 2500, nullptr}}) {
    SCOPED_TRACE(c.name);
    connectCalibrated(16);
    bool keyDue = false;
    const soak::SoakReport report = watchedOnASoundLink(
        [&] {
          frontPanel.changeFooterText(kGoingToStartFooter);
          pauseWithEvents(1500);
          keyDue = c.keyBefore;
          if (c.nextLost) machine->display().faults().loseFrameWith = "CHOOSE HOW";
          pauseWithEvents(50);
          frontPanel.changeFooterText(c.nextLost ? "CHOOSE HOW TO GO ON" : kGoingToStartFooter);
          pauseWithEvents(50);
          EXPECT_EQ(soak::upperCase(soak::trimmedText(machine->display().screen().footer)),
                    soak::upperCase(kGoingToStartFooter));
          frontPanel.changeTitleText("SEWING STOPPED");
          pauseWithEvents(c.standsMs);
          frontPanel.changeFooterText("CHOOSE HOW TO GO ON");
        },
        500, [&] { return std::exchange(keyDue, false); });
    expectJudged(c.flagged, report);
    machine->display().faults() = SimFaults{};
    afresh();
  }
}

// A frame the soak loses is one of the kind's command, not a frame of moves whose speed letters
// (or those and the frame's checksum after them) spell the kind's code: for each kind the
// program sends in a frame of its own, its frame holds what the board is told to lose, and a
// frame of moves with its letters does not; a table of frames the program sends, some packing
// commands together, against the board's split of them.
TEST(SoakLostFrames, AKindIsLostWithItsCommandNotWithAFrameOfMovesSpellingIt) {
  for (const soak::LostFrameKind& kind : soak::kMotorFrames) {
    if (!kind.alone) continue;
    SCOPED_TRACE(kind.name);
    const std::string lost = soak::CableFaults::lostFrameText(kind);
    EXPECT_NE(motorFrame(kind.code).find(lost), std::string::npos);
    EXPECT_TRUE(soak::CableFaults::isLostFrameKind(kind.name));
    const std::string code = kind.code;
    if (code.size() < 2 || !std::isupper(static_cast<unsigned char>(code[0])) ||
        !std::isupper(static_cast<unsigned char>(code[1]))) {
      continue;
    }
    // Moves ending in the code's two letters, the frame's checksum after them spelling the
    // rest (ACTIVATE's "BF9") wherever it can.
    for (int x = 1000; x < 1256; ++x) {
      const std::string moves = "MA1000   2000   AA" + std::string("MA") +
                                std::to_string(x) + "   3000   " + code.substr(0, 2);
      const std::string frame = motorFrame(moves);
      ASSERT_EQ(frame.find(lost), std::string::npos) << frame;
    }
  }
  EXPECT_FALSE(soak::CableFaults::isLostFrameKind("PK GO"));

  // Frames as the program sends them, checksum field added: which commands the board finds in
  // each, and whether the soak's lost kind takes the frame. A kind whose code no frame of moves
  // can spell is lost with the frame holding it, packed or alone; one a frame of moves can
  // spell is lost only alone (the board loses by text, and no text marks it packed that does
  // not also mark frames of moves).
  struct Row {
    const char* text;
    const char* kind;
    std::vector<std::string> commands;
    bool lost;
  };
  const auto kindNamed = [](const std::string& name) {
    for (const soak::LostFrameKind& kind : soak::kMotorFrames) {
      if (name == kind.name) return kind;
    }
    ADD_FAILURE() << "no kind " << name;
    return soak::kMotorFrames[0];
  };
  const Row rows[] = {
      {"SEW0", "SEW0", {"SEW0"}, true},
      {"SEW0RM", "SEW0", {"SEW0", "RM"}, true},  // a stop's SEW OFF with its position question
      {"SEW0RP", "SEW0", {"SEW0", "RP"}, true},
      {"SEW1RM", "SEW1", {"SEW1", "RM"}, true},
      {"RMSEW0", "SEW0", {"RM", "SEW0"}, true},
      {"ST", "ST", {"ST"}, true},
      {"STRM", "ST", {"ST", "RM"}, false},  // STOP with its question: the text match's limit
      {"STRM", "RM", {"ST", "RM"}, false},
      {"RM", "RM", {"RM"}, true},
      {"HG", "HG", {"HG"}, true},
      {"MA1000   2000   ST", "ST", {"MA"}, false},
      {"MA1000   2000   SEMA1200   2000   SE", "SEW0", {"MA"}, false},
      {"MA1000   2000   SE", "SEW1", {"MA"}, false},
      {"MA1000   2000   HGMA1200   2000   HG", "HG", {"MA"}, false},
      {"MA1000   2000   DRMA1200   2000   DD", "RM", {"MA"}, false},
      {"MA1000   2000   BF", "BF9", {"MA"}, false},
  };
  for (const Row& row : rows) {
    const std::string frame = motorFrame(row.text);
    SCOPED_TRACE(std::string(row.kind) + " in " + frame);
    EXPECT_EQ(soak::motorFrameCommands(frame), row.commands);
    const std::string lost = soak::CableFaults::lostFrameText(kindNamed(row.kind));
    EXPECT_EQ(frame.find(lost) != std::string::npos, row.lost) << lost;
  }
  EXPECT_TRUE(soak::motorFrameCommands(motorFrame("ZZ")).empty());
  EXPECT_FALSE(soak::aFrameOfMovesCanSpell("SEW0"));
  EXPECT_TRUE(soak::aFrameOfMovesCanSpell("BF9"));
  EXPECT_TRUE(soak::aFrameOfMovesCanSpell("ESMA"));
}

// The soak's watch on a failed wait for the carriage: its footer over a carriage that goes on
// moving is flagged once 0.5 s passed with no STOP, unless a key of the operator's came first
// (its stop is watched as any stop key: here the STOP comes 0.4 s after it); CARRIAGE NOT
// ARRIVED over a carriage that stands at the target of the last frame of moves the board took
// is flagged, over one that never got that frame (lost to the board) not. The test plays the
// program: it writes the moves and the footer itself.
TEST_F(SoakCheckOfARun, AFailedWaitLeavesNoCarriageRunningAndNoArrivedCarriageNotArrived) {
  struct Case {
    const char* name;
    std::int32_t lineCounts;
    bool framesLost;
    std::int64_t stopAfterMs;  // -1: none
    bool keyAfter;
    const char* flagged;  // or null
  };
  for (const Case& c :
       {Case{"the carriage moving on", 8000, false, -1, false, "carriage left running after a failed wait"},
        Case{"the carriage stopped at once", 8000, false, 100, false, nullptr},
        Case{"a key of the operator's after it", 8000, false, 700, true, nullptr},
        Case{"the carriage at the target", 150, false, -1, false,
             "CARRIAGE NOT ARRIVED over a carriage that arrived"},
        Case{"the frame of moves lost to the board", 150, true, -1, false, nullptr}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 20, 600)));
    setKeyPollEnabled(false);
    machine->motor().setLogging(true);
    soak::SoakSettings settings;
    settings.cableFaults = settings.limitHits = false;
    soak::SewingSoak soak(*machine, settings);
    std::int64_t footerAt = -1;
    const soak::SoakReport report = soak.watchAStop(
        1, [&] { return c.keyAfter && footerAt >= 0 && tickCount() - footerAt >= 300; },
        [&] {
          enableMotors();
          double x = 0, y = 0;
          ASSERT_TRUE(getMotorPosition(x, y));
          if (c.framesLost) machine->motor().faults().loseFrameWith = "MA";
          ASSERT_TRUE(sewTestLine(x, y, x + c.lineCounts, y));
          pauseWithEvents(c.lineCounts > 1000 ? 300 : 1000);
          frontPanel.changeFooterText(kNotArrivedFooter);
          footerAt = tickCount();
          if (c.stopAfterMs >= 0) {
            pauseWithEvents(c.stopAfterMs);
            sendMotorCommand("STOP");
            sendMotorCommand("SEND");
          }
          pauseWithEvents(1500);
        },
        200);
    expectJudged(c.flagged, report);
    machine->motor().faults() = SimFaults{};
    afresh();
  }
}

// A stop asked belongs to the action it was asked in: asked with nothing running (left by the
// action before, as a stop asked for a damaged head answer while the run was already stopping),
// it is flagged as the next action begins, unless a fresh start forgot it or a stop took it up.
TEST_F(SoakCheckOfARun, AStopLeftAskedForTheNextActionIsFlagged) {
  struct Case {
    const char* name;
    bool askedBefore;   // with nothing running
    bool freshStart;    // the next action's fresh start forgets it
    std::size_t flagged;
  };
  for (const Case& c : {Case{"asked before the action, still asked in it", true, false, 1},
                        Case{"forgotten by the fresh start", true, true, 0},
                        Case{"asked in the action", false, false, 0}}) {
    SCOPED_TRACE(c.name);
    connectCalibrated(16);
    soak::SoakContext context(*machine, soak::SoakSettings{});
    soak::PendingStopJudge judge(context);
    if (c.askedBefore) askStop(StopCause::linkFault);
    judge.check();
    {
      MachineBusyScope busy;
      // The outermost scope forgets a stop left asked: a program that would not is played by
      // the same stop asked again as the action begins, before the judge looks.
      if (c.askedBefore && !c.freshStart) askStop(StopCause::linkFault);
      if (c.freshStart) clearStopForFreshStart();
      if (!c.askedBefore) askStop(StopCause::key);
      judge.check();
      takeUpStop();
      judge.check();
    }
    judge.check();
    EXPECT_EQ(context.report.violationCounts.count("stop left pending"), c.flagged)
        << context.report.summary();
    afresh();
  }
}

// A resume sews on from where the head stopped sewing (or from before it on the stitch it
// stopped on): replayed on the knot row, a resume whose first piece begins three stitches
// further along the section (a STOP lost, the carriage carried on with the head off, and the
// stop placed where it came to stand) is flagged; one from the stop's place, or from the start
// of the stitch it stopped on, not.
TEST_F(SoakCheckOfARun, AResumeFromFurtherAlongThanTheHeadSewedIsFlagged) {
  struct Case {
    const char* name;
    std::int32_t resumeAt;  // along the row
    std::size_t flagged;
  };
  for (const Case& c : {Case{"three stitches further along", 7 * 143 + 60, 1},
                        Case{"where the stop left it", 4 * 143 + 60, 0},
                        Case{"at the start of its stitch", 4 * 143, 0}}) {
    SCOPED_TRACE(c.name);
    connectCalibrated(16);
    const Replay replay{c.name, 0, 143, 0, 4,
                        {{nullptr, 4 * 143, 4 * 143 + 60}, {"resume", c.resumeAt, 0},
                         {nullptr, c.resumeAt, (c.resumeAt / 143 + 1) * 143}},
                        nullptr};
    const soak::SoakReport report = replayed(replay);
    EXPECT_EQ(report.violationCounts.count("resume skips stitches"), c.flagged) << report.summary();
    afresh();
  }
}

}  // namespace
namespace {

// The soak's judges a key's answer takes, on the faulty link's settings (no fault made unless a
// test arms one), looked at as the soak looks at every pass of the event loop.
struct JudgedKeys {
  explicit JudgedKeys(SimMachine& machine)
      : context(machine, soak::SoakSettings{}),
        cables(context),
        passes(context, table),
        cuts(context, passes),
        panel(context, cables),
        keys(context, cables, cuts, panel) {}
  void watch(std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) {
      pumpEvents();
      context.machine.display().advance();
      cables.linkQuiet();  // the cables looked at, as the soak's judges do at every look
      panel.follow();
      keys.check(context.machine.motor());
    }
  }
  soak::SoakContext context;
  soak::StitchTable table;
  soak::CableFaults cables;
  soak::PassJudge passes;
  soak::CutJudge cuts;
  soak::PanelJudge panel;
  soak::KeyAnswerJudge keys;
};

// The soak's judge of a key's answer, on a panel whose footer says that presses count as a stop
// (STOP TAKEN, PAUSE): a key that came within the burst's gap of the one before it is one more
// press of the burst, answered by the footer that stands. The keys before it may be read in the
// same pass of the event loop as they were put on the cable, before the judge looks again, a
// burst's presses as much as a key the operator pressed alone (seed 3095: a burst of presses,
// and a key 850 ms after its last). Come past the gap, the key is flagged, however late the one
// before it was read (seeds 1046, 3884: the burst's last read late, a key 1 s after it came
// read within the gap of that read).
TEST_F(SoakCheckOfARun, AKeyReadAsSoonAsPressedCountsAsTheReadBeforeTheNext) {
  struct Case {
    const char* name;
    int pressesBefore;
    std::int64_t gapMs;       // from the last press before to the key awaited
    std::int64_t readLateMs;  // the last press before read this long after it came
    std::size_t flagged;
  };
  for (const Case& c : {Case{"one press, the key 400 ms after it", 1, 400, 0, 0},
                        Case{"seed 3095: a burst, the key 850 ms after its last", 5, 850, 0, 0},
                        Case{"a burst, the key 1100 ms after its last", 5, 1100, 0, 1},
                        Case{"a burst read late, the key 900 ms after its last", 5, 900, 200, 0},
                        Case{"a burst read late, the key 1000 ms after its last", 5, 1000, 200, 1}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 10)));
    JudgedKeys judged(*machine);
    soak::KeyAnswerJudge& keys = judged.keys;
    const soak::SoakContext& soak = judged.context;
    SimDisplayBoard& display = machine->display();
    const auto watch = [&judged](std::int64_t ms) { judged.watch(ms); };
    // Key 6 has no label on the stopped screen: read, it changes nothing.
    constexpr int kUnlabelledKey = 6;
    loadktScreen(kStoppedScreen);
    frontPanel.changeFooterText(kStopBurstFooter);
    watch(1500);
    ASSERT_EQ(frontPanel.buttonEnable(kUnlabelledKey), "0");
    for (int press = 0; press < c.pressesBefore; ++press) {
      if (press > 0) watch(300);
      ASSERT_TRUE(keys.putKey(kUnlabelledKey));
      if (press + 1 == c.pressesBefore) watch(c.readLateMs);
      ASSERT_GE(pollDisplay(), 0);  // read before the judge looks
      ASSERT_EQ(display.bytesWaiting(), 0u);
    }
    watch(c.gapMs - c.readLateMs);
    ASSERT_TRUE(keys.putKey(kUnlabelledKey));
    keys.await(kUnlabelledKey, "", false);
    ASSERT_GE(pollDisplay(), 0);
    watch(1500);
    EXPECT_EQ(soak.report.violationCounts.size(), c.flagged)
        << (soak.report.violations.empty() ? "" : soak.report.violations.front());
    afresh();
  }
}

// The soak's judge of a key's answer, on the stopped screen: a key the program reads and answers
// by writing the footer that stands again (seed 69: Resume Here outside the area writes the same
// OUTSIDE SEWING AREA), or by a jog's step the carriage begins and ends between two looks (seed
// 2102: 25 counts), is answered; one it answers with nothing is flagged. A key pressed under
// a label a damaged display frame left (the next screen's clear struck on the cable, seeds 628
// and 3386) does what the program's screen binds to it, which the program cannot tell: its
// answer is not awaited.
TEST_F(SoakCheckOfARun, AKeysAnswerIsTheFooterWrittenAgainAndNoneIsAwaitedUnderLabelsLeftOver) {
  struct Case {
    const char* name;
    bool footerWrittenAgain;
    bool clearDamaged;
    bool jogStep;
    int flagged;
  };
  for (const Case& c :
       {Case{"seed 69: the same footer written again", true, false, false, 0},
        Case{"nothing written", false, false, false, 1},
        Case{"seeds 628, 3386: a label left by a damaged clear", false, true, false, 0},
        Case{"seed 2102: a step of 25 counts between two looks", false, false, true, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(1, 10)));
    SimDisplayBoard& display = machine->display();
    display.setLogging(true);
    JudgedKeys judged(*machine);
    soak::KeyAnswerJudge& keys = judged.keys;
    soak::CableFaults& cables = judged.cables;
    const soak::PanelJudge& panel = judged.panel;
    const soak::SoakContext& soak = judged.context;
    const auto watch = [&judged](std::int64_t ms) { judged.watch(ms); };
    // Key 6 has no label on the stopped screen: read, the program does nothing for it. The
    // ready screen before it labels it.
    constexpr int kKey = 6;
    loadktScreen(kReadyScreen);
    watch(500);
    if (c.clearDamaged) {
      display.faults().corruptReceivedByte = 0;
      cables.rememberArmed();
    }
    loadktScreen(kStoppedScreen);
    // Long after the fault: the cables count as quiet again.
    watch(3500);
    ASSERT_TRUE(cables.linkQuiet());
    ASSERT_EQ(frontPanel.buttonEnable(kKey), "0");
    ASSERT_EQ(panel.labelShown(kKey), c.clearDamaged);
    keys.beforeKeyPut();
    ASSERT_TRUE(display.pressKey(kKey));
    keys.afterKeyPut();
    keys.await(kKey, "", false);
    watch(50);
    ASSERT_GE(pollDisplay(), 0);
    watch(150);
    if (c.footerWrittenAgain) frontPanel.changeFooterText(display.screen().footer);
    if (c.jogStep) {
      const std::array<std::int64_t, 2> at = machine->motor().motorCounters();
      MoveWriter& writer = runWriter();
      writer.restart(static_cast<double>(at[0]), static_cast<double>(at[1]));
      ASSERT_TRUE(
          writer.move(static_cast<double>(at[0] + 25), static_cast<double>(at[1]), "E", "E"));
      ASSERT_TRUE(writer.flush());
      writer.close();
      pauseWithEvents(100);
      ASSERT_FALSE(machine->motor().moving());
      ASSERT_NE(machine->motor().motorCounters(), at);
    }
    watch(1000);
    EXPECT_EQ(static_cast<int>(soak.report.violations.size()), c.flagged) << soak.report.summary();
    display.faults() = SimFaults{};
    afresh();
  }
}

}  // namespace
}  // namespace farnolia
