// The 8-series head's automatic cut at a trim, stopped around it on the link's timing: a cut
// whose CUT went out is never made again at the resume, and one stopped before it is made
// there, so that each place is cut once.

#include "whole_run_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// Where the stop comes: in the wait before the cut (the head off, the footer saying the cut
// comes), half a second after the CUT went out (the cutter works), or on the way to the next
// section once the cut is done.
enum class CutMoment { beforeTheCut, duringTheCut, afterTheCut };

const char* cutMomentName(CutMoment m) {
  switch (m) {
    case CutMoment::beforeTheCut: return "before the cut";
    case CutMoment::duringTheCut: return "during the cut";
    case CutMoment::afterTheCut: return "after the cut";
  }
  return "";
}

class AutoCutStopped : public WholeRun {
 protected:
  static constexpr int kPerSection = 20;

  // True once `holds` has held for `forMs` (looked at every millisecond).
  std::function<bool()> heldFor(std::function<bool()> holds, std::int64_t forMs) {
    auto since = std::make_shared<std::int64_t>(-1);
    return [holds = std::move(holds), forMs, since] {
      if (!holds()) {
        *since = -1;
        return false;
      }
      if (*since < 0) *since = tickCount();
      return tickCount() - *since >= forMs;
    };
  }

  std::function<bool()> momentHolds(CutMoment moment) {
    switch (moment) {
      case CutMoment::beforeTheCut:
        return heldFor(
            [this] {
              return cutsMade().size() == 0 && sewnCount() >= kPerSection &&
                     !machine->motor().headRunning() && !machine->motor().moving();
            },
            500);
      case CutMoment::duringTheCut:
        return heldFor([this] { return cutsMade().size() == 1; }, 500);
      case CutMoment::afterTheCut:
        return [this] { return cutsMade().size() == 1 && machine->motor().moving(); };
    }
    return [] { return false; };
  }

  // On the second of the END tie-off's three passes at the first section's end: the section's
  // stitches and the first pass are sewn, the carriage moves on with the head running.
  bool onTheSecondPass() {
    return sewnCount() == kPerSection + 1 && machine->motor().moving() &&
           machine->motor().headRunning();
  }
};

// Head 22, two sections with a 3-pass END tie-off and the automatic cut, the trim pause on and
// off: a stop before, during and after the cut at the trim, straight from the run or once a stop
// on the END tie-off's passes was resumed (the passes' rest, then the cut). Resume makes the
// cut that had not gone out and never the one that had, and the run ends with each place cut
// once.
TEST_F(AutoCutStopped, ResumeCutsOnlyWhatTheStopLeftUncut) {
  struct Case {
    CutMoment moment;
    bool knotStoppedFirst;
    bool trimPause;
  };
  const Case cases[] = {
      {CutMoment::beforeTheCut, false, false}, {CutMoment::duringTheCut, false, true},
      {CutMoment::afterTheCut, false, false},  {CutMoment::beforeTheCut, true, true},
      {CutMoment::duringTheCut, true, false},  {CutMoment::afterTheCut, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(cutMomentName(c.moment)) +
                 (c.knotStoppedFirst ? ", after a stop on the passes" : "") +
                 (c.trimPause ? ", trim pause on" : ""));
    ASSERT_NO_FATAL_FAILURE(readyToSew(22, sectionsPattern(2, kPerSection, 100, 14)));
    SewParameters.tieOffs = 3;
    SewParameters.TrimPause = c.trimPause ? 1 : 0;
    machine->setLinkTiming(SimLinkTiming::realistic(22));
    if (c.knotStoppedFirst) {
      ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([this] { return onTheSecondPass(); }));
      ASSERT_EQ(cutsMade().size(), 0u);
      stopKeyOnce(momentHolds(c.moment));
      press(7);
      runUntilScreenLeaves(kSewingScreen);
      runFor(8000);
    } else {
      ASSERT_NO_FATAL_FAILURE(sewAndStopOnce(momentHolds(c.moment)));
    }
    EXPECT_FALSE(stopTimer.isEnabled()) << "the moment never came";
    stopTimer.setEnabled(false);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    EXPECT_EQ(cutsMade().size(), c.moment == CutMoment::beforeTheCut ? 0u : 1u);
    press(7);
    sewOnUntilDone();
    runFor(8000);
    expectEachPlaceCutOnce(2u);
    expectOnlyTableStitches();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
