// Every answer of the motor board checked during whole runs on the simulated boards: the head's
// start refused, the resume ramp's frames refused with their refusal damaged or late, a limit
// switch that trips and clears again, a stop on a line the section goes back along, late
// replies at a section's end, and a section's END tie-off refused.

#include "whole_run_fixture.h"

namespace farnolia {
namespace {

class RunChecks : public WholeRun {
 protected:
  // Damages the next `count` frames the board receives, once `trigger` holds (checked every
  // millisecond of the run); extra faults go with the first.
  void damageFrames(int count, std::function<bool()> trigger,
                    std::function<void(SimFaults&)> extra = {}) {
    damaged_ = 0;
    armed_ = false;
    damage_.setInterval(1);
    damage_.onTick([this, count, trigger = std::move(trigger), extra = std::move(extra)] {
      SimFaults& faults = machine->motor().faults();
      if (armed_ && faults.corruptReceivedByte == -1) {
        armed_ = false;
        ++damaged_;
      }
      if (armed_ || damaged_ >= count || (damaged_ == 0 && !trigger())) return;
      faults.corruptReceivedByte = 2;
      if (damaged_ == 0 && extra) extra(faults);
      armed_ = true;
    });
    damage_.setEnabled(true);
  }

  bool lastFrameStartsWith(const std::string& prefix) {
    const std::vector<std::string>& frames = machine->motor().frameLog();
    return !frames.empty() && frames.back().rfind(prefix, 0) == 0;
  }

  std::string footer() { return machine->display().screen().footer; }

  // A zig-zag of `count` stitches 100 counts long each way from (1000, 1000), speed 8: a seam
  // straight across any of them lies off the table.
  static std::vector<TestStitch> zigZag(int count) {
    std::vector<TestStitch> rows;
    for (int k = 0; k < count; ++k) {
      const std::int32_t x = 1000 + 100 * k;
      rows.push_back({x, 1000 + 100 * (k % 2), x + 100, 1000 + 100 * ((k + 1) % 2), 8, 8});
    }
    return rows;
  }

  Timer damage_;
  int damaged_ = 0;
  bool armed_ = false;
};

// The frame that starts the head (SEW ON, and PK ENTER of head 16) damaged on the cable: once,
// it is sent again and every stitch is sewn with the head running; refused every time, the run
// stops before any stitch with the reason, never on the done screen, and a resume sews the
// pattern once the cable is sound. At the start and at a resume, with and without tie-offs.
TEST_F(RunChecks, ARefusedHeadStartIsSentAgainOrStopsTheRun) {
  struct Case {
    int model;
    int tieOffs;
    const char* after;  // the frame written just before the one damaged
    int refusals;
    bool atResume;
  };
  const Case cases[] = {
      {7, 0, "RM", 1, false},   {7, 2, "RM", 1, false},   {16, 0, "RM", 1, false},
      {16, 2, "SEW1", 1, false}, {7, 0, "RM", 3, false},  {16, 0, "SEW1", 3, false},
      {7, 0, "RM", 1, true},    {16, 2, "RM", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " after " + c.after + " refused " +
                 std::to_string(c.refusals) + (c.atResume ? " at a resume" : " at the start") +
                 " tie-offs " + std::to_string(c.tieOffs));
    const bool stops = c.refusals >= 3;
    const auto trigger = [this, &c] {
      return currentScreen == kSewingScreen && lastFrameStartsWith(c.after);
    };
    sewAndStopAt(c.model, c.atResume ? 20 : SIZE_MAX, {}, [&] {
      SewParameters.tieOffs = static_cast<std::int16_t>(c.tieOffs);
      if (!c.atResume) damageFrames(c.refusals, trigger);
    });
    std::size_t sewnBefore = 0;
    if (c.atResume) {
      ASSERT_EQ(currentScreen, kStoppedScreen);
      sewnBefore = sewnCount();
      damageFrames(c.refusals, trigger);
      press(7);
    }
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(damaged_, c.refusals);
    if (stops) {
      EXPECT_EQ(currentScreen, kStoppedScreen);
      EXPECT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
      EXPECT_EQ(sewnCount(), sewnBefore) << "nothing is traced with the head off";
      EXPECT_FALSE(machine->motor().headRunning());
      damage_.setEnabled(false);
      resumeToTheEnd();
    } else {
      EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    }
    // Tie-off passes go back and forth over the stitches: then only the table is checked.
    if (c.tieOffs > 0) {
      expectOnlyTableStitches();
    } else {
      expectEveryStitchOnceInPieces();
    }
    EXPECT_TRUE(machine->motor().limitLog().empty());
    closeDevices();
    TearDown();
    SetUp();
  }
}

// The resume ramp's first frame refused, its refusal record plain, cut short on the cable (2 or
// 11 bytes lost) or late (300 or 640 ms): the run stops before a frame after it sews one seam
// across the refused stitches of a zig-zag, says why, and the next resume sews the rest.
TEST_F(RunChecks, ARefusedRampFrameStopsTheRunHoweverItsRefusalComes) {
  struct Case {
    const char* what;
    std::function<void(SimFaults&)> answer;
  };
  const Case cases[] = {
      {"plain", {}},
      {"2 bytes lost", [](SimFaults& f) { f.partialAnswerBytes = 15; }},
      {"11 bytes lost", [](SimFaults& f) { f.partialAnswerBytes = 6; }},
      {"300 ms late", [](SimFaults& f) { f.sendDelayMs = 300; }},
      {"640 ms late", [](SimFaults& f) { f.sendDelayMs = 640; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(5, zigZag(120)));
    stopTimer.setInterval(20);
    stopTimer.onTick([this] {
      if (sewnCount() < 20) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    // The ramp's first frame comes right after the head's speed is set and its wait.
    const std::size_t headStarts = motorCommands("SEW SPEED").size();
    damageFrames(
        1, [&] { return motorCommands("SEW SPEED").size() > headStarts && lastFrameStartsWith("SP"); },
        c.answer);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(damaged_, 1);
    machine->motor().faults() = {};
    EXPECT_EQ(currentScreen, kStoppedScreen);
    resumeToTheEnd();
    expectOnlyTableStitches();
    closeDevices();
    TearDown();
    SetUp();
  }
}

// A limit switch that trips and clears again mid-run: the board drops the moves it had, and its
// status reads clear when asked with the carriage still on its path. The run sees the carriage
// stand short of the moves written and stops instead of sewing one seam from the switch over
// the dropped stitches; a resume then sews every stitch once. Heads 7 and 22.
TEST_F(RunChecks, AMomentaryLimitSwitchStopsTheRunWhereTheCarriageStands) {
  const std::array<double, 2> travel = SimMotorConfig{}.travelInches;
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80)));
    Timer limit;
    std::int64_t restoreAt = 0;
    limit.setInterval(1);
    limit.onTick([&] {
      if (restoreAt == 0 && sewnCount() >= 30) {
        const double x = machine->motor().positionInches()[0];
        machine->motor().setTravelInches({x + 0.15, travel[1]});
        restoreAt = tickCount() + 120;
      } else if (restoreAt != 0 && tickCount() >= restoreAt) {
        machine->motor().setTravelInches(travel);
        limit.setEnabled(false);
      }
    });
    limit.setEnabled(true);
    restartFromFirstStitch();
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_FALSE(limit.isEnabled());
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    resumeToTheEnd();
    expectEveryStitchOnceInPieces();
    closeDevices();
    TearDown();
    SetUp();
  }
}

// A section that goes out along a row and back along it: stopped on the way out, with moves
// of the way back already written over the same points, the run resumes on the way out, so the
// turn is sewn; stopped on the way back, it resumes there.
TEST_F(RunChecks, AStopOnARowTheSectionGoesBackAlongResumesOnTheRightPass) {
  std::vector<TestStitch> rows;
  for (int k = 0; k < 30; ++k) rows.push_back({1000 + 100 * k, 1000, 1100 + 100 * k, 1000, 8, 8});
  for (int k = 30; k > 0; --k) rows.push_back({1000 + 100 * k, 1000, 900 + 100 * k, 1000, 8, 8});
  for (std::size_t stopAt : {27u, 34u}) {
    SCOPED_TRACE(stopAt);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, rows));
    stopTimer.setInterval(1);
    stopTimer.onTick([this, stopAt] {
      if (sewnCount() < stopAt) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
    restartFromFirstStitch();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    EXPECT_GT(resumeStitch, static_cast<std::int32_t>(stopAt));
    EXPECT_LE(resumeStitch, static_cast<std::int32_t>(stopAt) + 2);
    resumeToTheEnd();
    expectEveryStitchOnceInPieces();
    closeDevices();
    TearDown();
    SetUp();
  }
}

// Replies 700 to 1,500 ms late at a section's end and at the pattern's end, heads 7 and 16:
// unanswered questions count as a standing carriage, so the head does not sew in place while
// the run waits for the carriage; it goes off within 0.3 s of the carriage's last move.
TEST_F(RunChecks, LateRepliesAtTheEndOfASectionDoNotLeaveTheHeadSewingInPlace) {
  struct Case {
    int model;
    std::int64_t lateMs;
    std::size_t atSewn;  // stitches sewn when the replies turn late: near a trim, near the end
  };
  const Case cases[] = {{7, 700, 76}, {16, 1500, 76}, {7, 1500, 236}, {16, 700, 236}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " late " + std::to_string(c.lateMs) + " at " +
                 std::to_string(c.atSewn));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80)));
    const AfterTheMoment after = followFrom(
        [&] { return sewnCount() >= c.atSewn; },
        [&] { machine->motor().faults().sendDelayMs = c.lateMs; },
        [&] { restartFromFirstStitch(); });
    ASSERT_TRUE(after.came);
    EXPECT_LT(after.headOffMs, 300);
    machine->motor().faults() = {};
    runFor(5000);
    if (currentScreen == kSewingScreen) runUntilScreenLeaves(kSewingScreen);
    if (currentScreen != kDoneScreen) resumeToTheEnd();
    expectOnlyTableStitches();
    closeDevices();
    TearDown();
    SetUp();
  }
}

// A section's END tie-off refused by the board: the run stops before the thread is cut with the
// reason, instead of sewing the next section after a seam with no knot; a resume makes the
// tie-off and goes on.
TEST_F(RunChecks, ARefusedEndTieOffOfASectionStopsTheRun) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(7, sectionsPattern(3, 80)));
  SewParameters.tieOffs = 2;
  // The END tie-off's passes follow the trim stitch (80) in the same frame as it or the next.
  damageFrames(1, [this] {
    const std::vector<std::string> moves = motorCommands("MOVE");
    return moves.size() >= 77 && moves.size() < 80;
  });
  restartFromFirstStitch();
  runUntilScreenLeaves(kSewingScreen);
  EXPECT_EQ(damaged_, 1);
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_NE(footer().find(kFrameRefusedFooter), std::string::npos) << footer();
  for (const std::string& line : machine->motor().sewnLog()) {
    EXPECT_NE(line.rfind("cut at", 0), 0u) << "no cut without the tie-off";
  }
  resumeToTheEnd();
  expectOnlyTableStitches();
}

}  // namespace
}  // namespace farnolia
