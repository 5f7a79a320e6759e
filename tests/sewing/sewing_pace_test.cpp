// The pace of a whole run at the fastest profile (bench/support/sewing_pace.h; the benchmark
// sewing_pace measures every head, profile, stitch density and pattern at length): the
// carriage never stands between two stitches while the head sews, and the board is asked often
// enough that no more than a second of head-on time passes between two answers that tell where
// the carriage is (a limit switch or a carriage off its path is seen within it). With 0, 2 and
// 5 tie-off passes, on the fake link and on the link's real timing (at its worst, and with the
// latency drawn per answer).

#include <gtest/gtest.h>

#include "support/sewing_pace.h"

namespace farnolia {
namespace {

using pace::PaceFigures;
using pace::PaceLink;
using pace::PaceMachine;
using pace::SewingChoice;

TEST(SewingPace, AtTheFastestProfileTheCarriageNeverStandsAndIsWatchedAtLeastOnceASecond) {
  constexpr double kUnansweredBoundS = 1.0;
  struct Case {
    PaceLink link;
    int tieOffs;
  };
  const Case cases[] = {{PaceLink::fake, 0},      {PaceLink::fake, 2},
                        {PaceLink::fake, 5},      {PaceLink::worstCase, 0},
                        {PaceLink::worstCase, 2}, {PaceLink::worstCase, 5},
                        {PaceLink::drawn, 2}};
  for (int head : {22, 16, 17, 18, 5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("head " + std::to_string(head) + ", " + std::to_string(c.tieOffs) +
                   " tie-offs, " + pace::linkName(c.link) + " link");
      PaceMachine machine(head, pace::linkTiming(c.link, static_cast<std::uint64_t>(head)));
      ASSERT_EQ(machine.problem(), "");
      SewingChoice choice;
      choice.speed = "Fast";
      choice.stitchesPerInch = 12;
      choice.tieOffs = c.tieOffs;
      ASSERT_TRUE(machine.place({pace::loopsRow(2, 6)}, choice));
      const auto timeline = machine.sew();
      ASSERT_TRUE(timeline);
      const PaceFigures figures = pace::paceOf(*timeline, c.tieOffs);
      EXPECT_EQ(figures.stitches, lastStitch);
      EXPECT_EQ(figures.stands, 0) << "longest " << figures.longestStandMs << " ms";
      EXPECT_LE(figures.ratio(), 1.05);
      EXPECT_LE(figures.longestUnanswered, kUnansweredBoundS)
          << "head-on time between two answers, of " << figures.sewing << " s sewn";
    }
  }
}

// A section's END tie-off goes back and forth over its last stitch, so the carriage passes the
// point where its last pass ends before that pass: the head stops only after the last pass, so
// that every pass is sewn. Cases of the benchmark where an answer came just as the carriage
// passed that point, and the head stopped there.
TEST(SewingPace, EveryPassOfTheEndTieOffIsSewnWithTheHeadRunning) {
  struct Case {
    int head;
    const char* speed;
    int stitchesPerInch;
    int tieOffs;
    PaceLink link;
    bool meander;
  };
  const Case cases[] = {{22, "Fast", 10, 5, PaceLink::fake, false},
                        {16, "Slow", 12, 5, PaceLink::worstCase, false},
                        {16, "Fast", 11, 2, PaceLink::fake, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.head) + ", " + c.speed + ", " +
                 std::to_string(c.stitchesPerInch) + " per inch, " + std::to_string(c.tieOffs) +
                 " tie-offs, " + pace::linkName(c.link) + " link" + (c.meander ? ", meander" : ""));
    PaceMachine machine(c.head, pace::linkTiming(c.link));
    ASSERT_EQ(machine.problem(), "");
    SewingChoice choice;
    choice.speed = c.speed;
    choice.stitchesPerInch = c.stitchesPerInch;
    choice.tieOffs = c.tieOffs;
    ASSERT_TRUE(machine.place({c.meander ? pace::meander(6) : pace::loopsRow(10)}, choice));
    const auto timeline = machine.sew();
    ASSERT_TRUE(timeline);
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].endMove, timeline->moves().size())
        << timeline->moves().size() - runs[0].endMove << " of the " << c.tieOffs
        << " passes made after the head stopped";
  }
}

// Five tie-off passes over the first stitch on the link at its worst: an answer at the turn
// between two passes is where a later pass turns too, and the pace the board last had (the jog
// to the start) can take that later pass. The answers after it are still looked for on the
// passes before it: the run was stopped as off its path, with the carriage on an earlier pass.
TEST(SewingPace, ManyTieOffPassesOnALateLinkAreNotTakenAsOffThePath) {
  for (int head : {16, 18}) {
    for (bool meander : {false, true}) {
      SCOPED_TRACE("head " + std::to_string(head) + (meander ? ", meander" : ", loops"));
      PaceMachine machine(head, pace::linkTiming(PaceLink::worstCase));
      ASSERT_EQ(machine.problem(), "");
      SewingChoice choice;
      choice.speed = "Fast";
      choice.stitchesPerInch = 10;
      choice.tieOffs = 5;
      ASSERT_TRUE(machine.place({meander ? pace::meander(1) : pace::loopsRow(2)}, choice));
      EXPECT_TRUE(machine.sew()) << "the run did not end on the done screen";
    }
  }
}

}  // namespace
}  // namespace farnolia
