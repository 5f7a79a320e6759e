// The pace of a whole run at the fastest profile (bench/support/sewing_pace.h; the benchmark
// sewing_pace measures every head, profile and stitch density at length): the carriage never
// stands between two stitches while the head sews, on the fake link and on the link's worst
// real timing.

#include <gtest/gtest.h>

#include "support/sewing_pace.h"

namespace farnolia {
namespace {

using pace::PaceFigures;
using pace::PaceMachine;
using pace::SewingChoice;

TEST(SewingPace, TheCarriageNeverStandsWhileTheHeadSewsAtTheFastestProfile) {
  for (bool realLink : {false, true}) {
    for (int head : {22, 16, 17, 18, 5}) {
      SCOPED_TRACE(std::to_string(head) + (realLink ? " on the real link" : ""));
      PaceMachine machine(head, realLink);
      ASSERT_EQ(machine.problem(), "");
      SewingChoice choice;
      choice.speed = "Fast";
      choice.stitchesPerInch = 12;
      choice.realLink = realLink;
      ASSERT_TRUE(machine.place({pace::loopsRow(2, 6)}, choice));
      const auto timeline = machine.sew();
      ASSERT_TRUE(timeline);
      const PaceFigures figures = pace::paceOf(*timeline, 0);
      EXPECT_EQ(figures.stitches, lastStitch);
      EXPECT_EQ(figures.stands, 0) << "longest " << figures.longestStandMs << " ms";
      EXPECT_LE(figures.ratio(), 1.05);
    }
  }
}

}  // namespace
}  // namespace farnolia
