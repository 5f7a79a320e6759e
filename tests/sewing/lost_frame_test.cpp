// A frame lost on the cable on its way to the motor board (the board never gets it, so nothing
// is refused), on the link's timing, heads 16 and 22: a STOP, a SEW OFF, a frame of moves,
// ENGAGE or SET MOTOR, at a stop in a seam, at a trim and the jog after it, at Move Away and
// Return to Work, and at a resume that engages the motors. The carriage stands within 0.5 s of
// a stop key, the head never runs over a standing carriage for over 0.5 s, nothing is sewn
// along a jog, after Resume every stitch is sewn once (the resume starts where the head stopped
// sewing, not where the carriage came to stand after it), and the stopped screen never stands
// over a moving carriage.

#include "whole_run_fixture.h"

#include "sewing/sewing_trace.h"
#include "sim/motor_timeline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr std::int16_t kResumePointScreen = 1;
constexpr std::int16_t kBobbinScreen = 32;
constexpr std::int16_t kMovedAwayScreen = 3;
constexpr int kSingleStitchKey = 5;

class LostFrame : public WholeRun {
 protected:
  void SetUp() override {
    WholeRun::SetUp();
    installSewingTrace();
  }

  // Where in the run the frame is lost.
  enum class Step {
    seamStop,          // a stop key in a seam
    seamStopNoAnswer,  // the same, the answer after the STOP damaged too
    trim,              // once section 1 is sewn: its trim and the jog to section 2
    moveAway,          // a stop key while Move Away moves the carriage
    moveAwayNoAnswer,  // the same, the answer to the question before the key lost too
    moveAwayItself,    // Move Away, no key
    returnToWork,      // a stop key while Return to Work moves the carriage
    resumeMotorsOff,   // Resume after Motors Off
    resumeAfterAPush,  // Resume after the carriage was pushed with the motors off
    firstStart,        // the run's start from the first stitch
    afterTheCut,       // once section 1's thread is cut: the jog and section 2's start
    resumeStart,       // Resume after a stop key in a seam
    singleStitch,      // a single stitch on the bobbin screen, then Move Away and back
  };
  struct Row {
    const char* what;
    Step step;
    const char* lost;  // text of the frame lost (its command's code on the wire; ^: it begins
                       // the frame)
    bool answerLost = false;  // the frame arrives, the board's answer to it is lost
  };

  static constexpr std::size_t kSewnAtTheStop = 20;
  static constexpr std::size_t kSectionStitches = 60;

  // When the stop key was pressed (-1: none), and how long after it the carriage last moved.
  std::int64_t keyAt = -1;
  std::int64_t standstillMs = -1;
  std::shared_ptr<MotorTimeline> timeline;

  // Whether the stopped screen (which invites the next action) ever stood over a moving
  // carriage, looked at on every tick.
  bool stoppedScreenOverAMovingCarriage = false;
  void watchThePanel(Timer& panelWatch) {
    stoppedScreenOverAMovingCarriage = false;
    panelWatch.setInterval(1);
    panelWatch.onTick([this] {
      const bool stoppedShown =
          machine->display().screen().title.find("SEWING STOPPED") != std::string::npos;
      if (stoppedShown && machine->motor().moving()) stoppedScreenOverAMovingCarriage = true;
    });
    panelWatch.setEnabled(true);
  }

  // The carriage stands after a stop key: how long after the key it last moved.
  void noteTheStandstill() {
    if (keyAt >= 0) standstillMs = lastMoveEnd(*timeline) - keyAt;
  }

  // Strikes the frame and, for a step with a key, presses the stop key at once.
  void strike(const Row& row, bool withKey) {
    SimFaults& faults = machine->motor().faults();
    (row.answerLost ? faults.loseAnswerTo : faults.loseFrameWith) = row.lost;
    const bool inTheSeam = row.step == Step::seamStop || row.step == Step::seamStopNoAnswer;
    if (row.step == Step::moveAwayNoAnswer) faults.dropSentBytes = 17;
    if (!withKey) return;
    keyAt = tickCount();
    ASSERT_TRUE(machine->display().pressKey(inTheSeam ? 3 : 8));
  }

  void runUntilIdle() {
    for (int i = 0; i < 600 && machineBusy(); ++i) runFor(100);
    runFor(3000);
  }

  // The run started at the first stitch, the frame struck once `sewn` stitches are sewn (the
  // stop key pressed then for a step with a key); on until the run stops or is done.
  void sewStrikingOnceSewn(const Row& row, std::size_t sewn, bool withKey) {
    sewStrikingOnce(row, [this, sewn] { return sewnCount() >= sewn; }, withKey);
  }

  bool threadCut() {
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    return std::any_of(sewn.begin(), sewn.end(),
                       [](const std::string& line) { return line.rfind("cut at", 0) == 0; });
  }

  // The same, the frame struck once `moment` holds (at once when it holds before the start).
  void sewStrikingOnce(const Row& row, const std::function<bool()>& moment, bool withKey) {
    Timer look;
    look.setInterval(1);
    bool struck = false;
    if (moment()) {
      struck = true;
      ASSERT_NO_FATAL_FAILURE(strike(row, withKey));
    }
    look.onTick([&] {
      if (!moment()) return;
      SimFaults& faults = machine->motor().faults();
      if (!struck) {
        struck = true;
        strike(row, withKey);
      } else if (faults.loseFrameWith.empty()) {
        // The frame is lost: the answer to the first question after it comes damaged.
        if (row.step == Step::seamStopNoAnswer) faults.corruptSentByte = 5;
        look.setEnabled(false);
      }
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    look.setEnabled(false);
    noteTheStandstill();
  }

  // Key 8 of the screen shown starts a jog; the frame is struck and the stop key pressed once
  // the carriage moved 800 counts (some 0.7 in).
  void jogStrikingOnTheWay(const Row& row) {
    const auto from = machine->motor().motorCounters();
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const auto at = machine->motor().motorCounters();
      if (!machine->motor().moving() || std::abs(at[0] - from[0]) < 800) return;
      look.setEnabled(false);
      strike(row, true);
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runUntilIdle();
    look.setEnabled(false);
    ASSERT_GE(keyAt, 0) << "the jog was not under way";
    noteTheStandstill();
  }

  void pressWhenIdle(int key) {
    runUntilIdle();
    ASSERT_TRUE(machine->display().pressKey(key));
    runUntilIdle();
  }

  // Stopped by a key in section 1, no frame lost.
  void stoppedInTheSeam() {
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      if (sewnCount() < kSewnAtTheStop) return;
      look.setEnabled(false);
      machine->display().pressKey(3);
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runUntilIdle();
    look.setEnabled(false);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
  }

  // Stopped in the seam, on the bobbin screen by way of the resume point screen.
  void onTheBobbinScreen() {
    ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
    ASSERT_NO_FATAL_FAILURE(pressWhenIdle(1));
    ASSERT_EQ(currentScreen, kResumePointScreen);
    ASSERT_NO_FATAL_FAILURE(pressWhenIdle(3));
    ASSERT_EQ(currentScreen, kBobbinScreen);
  }

  // Resume from the screen the step left (the stopped screen, or the resume point screen after
  // Return to Work), on to the end.
  void resumeFromTheStop() {
    if (currentScreen == kResumePointScreen) {
      ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
      runUntilScreenLeaves(kSewingScreen);
      EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
      return;
    }
    resumeToTheEnd();
  }

  // Runs the row's step up to where the run stands stopped (or done).
  void runTheStep(const Row& row) {
    switch (row.step) {
      case Step::seamStop:
      case Step::seamStopNoAnswer:
        return sewStrikingOnceSewn(row, kSewnAtTheStop, true);
      case Step::trim:
        return sewStrikingOnceSewn(row, kSectionStitches, false);
      case Step::moveAway:
      case Step::moveAwayNoAnswer:
      case Step::moveAwayItself:
        ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
        if (row.step == Step::moveAwayItself) {
          ASSERT_NO_FATAL_FAILURE(strike(row, false));
          ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        } else {
          ASSERT_NO_FATAL_FAILURE(jogStrikingOnTheWay(row));
        }
        // On away (unless it got there), then back to the work.
        if (currentScreen == kBobbinScreen) {
          ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        }
        ASSERT_EQ(currentScreen, kMovedAwayScreen) << machine->display().screen().footer;
        return pressWhenIdle(8);
      case Step::returnToWork:
        ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        ASSERT_EQ(currentScreen, kMovedAwayScreen) << machine->display().screen().footer;
        ASSERT_NO_FATAL_FAILURE(jogStrikingOnTheWay(row));
        return pressWhenIdle(8);
      case Step::firstStart:
        return sewStrikingOnce(row, [] { return true; }, false);
      case Step::afterTheCut:
        return sewStrikingOnce(row, [this] { return threadCut(); }, false);
      case Step::resumeStart:
        ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
        return strike(row, false);
      case Step::singleStitch: {
        ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
        ASSERT_NO_FATAL_FAILURE(strike(row, false));
        const std::size_t headRunsBefore = timeline->headRuns().size();
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(kSingleStitchKey));
        EXPECT_GT(timeline->headRuns().size(), headRunsBefore) << "no stitch made";
        // Away from the work and back, as to pull the bobbin thread up.
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        ASSERT_EQ(currentScreen, kMovedAwayScreen) << machine->display().screen().footer;
        return pressWhenIdle(8);
      }
      case Step::resumeMotorsOff:
      case Step::resumeAfterAPush: {
        ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
        const auto at = machine->motor().encoderCounts();
        const std::int64_t pushed = row.step == Step::resumeAfterAPush ? 40 : 0;
        ASSERT_NO_FATAL_FAILURE(motorsOffAndPushToEncoder(at[0] + pushed, at[1] + pushed));
        machine->motor().faults().loseFrameWith = row.lost;
        return;
      }
    }
  }

  // The longest the head ran over the carriage standing after it had begun to move (the head's
  // own start, before the first move, is not counted): between two moves, or after the last.
  static std::int64_t longestHeadOverAStandingCarriage(const MotorTimeline& timeline) {
    std::int64_t longest = 0;
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      if (run.moveCount() == 0) continue;
      for (const MotorTimeline::Stand& stand : timeline.standsWithin(run)) {
        longest = std::max(longest, stand.ms());
      }
      const std::int64_t off = run.off < 0 ? tickCount() : run.off;
      longest = std::max(longest, off - timeline.moves()[run.endMove - 1].end);
    }
    return longest;
  }

  // The same from the head's start on: before the first move (or, with none, until the head
  // went off) less the head model's own wait after its start commands (the 8-series head's
  // first start waits 3 s; the others of no PK head 1 s), and a frame's time for the first
  // move to reach the board.
  static std::int64_t longestHeadOverAStandingCarriageFromItsStart(const MotorTimeline& timeline,
                                                                   int model,
                                                                   bool firstStartWaits) {
    constexpr std::int64_t kFirstMoveMs = 100;
    std::int64_t longest = longestHeadOverAStandingCarriage(timeline);
    bool first = true;
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      std::int64_t ownWait = kFirstMoveMs;
      if (model == 22 && first && firstStartWaits && run.moveCount() > 0) ownWait += 3000;
      if (model != 22 && model != 16 && model != 17 && model != 18) ownWait += 1000;
      if (run.moveCount() > 0) first = false;
      const std::int64_t until = run.moveCount() > 0 ? timeline.moves()[run.firstMove].start
                                 : run.off < 0   ? tickCount()
                                                 : run.off;
      longest = std::max(longest, until - run.on - ownWait);
    }
    return longest;
  }

  static std::int64_t lastMoveEnd(const MotorTimeline& timeline) {
    std::int64_t end = -1;
    for (const MotorTimeline::Move& move : timeline.moves()) end = std::max(end, move.end);
    return end;
  }
};

TEST_F(LostFrame, TheCarriageStandsTheHeadStopsAndEveryStitchIsSewnOnce) {
  constexpr std::int64_t kWithinMs = 500;
  // The seam's end placed from the carriage's pace after the head went off: a count or two.
  constexpr long long kSeamEndSlack = 3;
  const Row rows[] = {
      {"a stop in a seam, its STOP lost", Step::seamStop, "ST"},
      {"a stop in a seam, its STOP lost, the answer after it damaged", Step::seamStopNoAnswer,
       "ST"},
      {"a stop in a seam, its SEW OFF lost", Step::seamStop, "SEW0"},
      {"the SEW OFF at section 1's trim lost", Step::trim, "SEW0"},
      {"the first frame of the jog to section 2 lost", Step::trim, "MA"},
      {"Move Away, its STOP lost", Step::moveAway, "ST"},
      {"Move Away, its STOP and the answer before the key lost", Step::moveAwayNoAnswer, "ST"},
      {"Move Away, its first frame of moves lost", Step::moveAwayItself, "MA"},
      {"Return to Work, its STOP lost", Step::returnToWork, "ST"},
      {"Resume after Motors Off, its ENGAGE lost", Step::resumeMotorsOff, "EG"},
      {"Resume after a push, its SET MOTOR lost", Step::resumeAfterAPush, "MO"},
  };
  for (const int model : {16, 22}) {
    for (const Row& row : rows) {
      const std::string what = std::string(row.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      std::uint64_t seed = 1;
      for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kSectionStitches)));
      machine->setLinkTiming(SimLinkTiming::realistic(seed));
      timeline = recordTimeline(machine->motor());
      keyAt = standstillMs = -1;
      Timer panelWatch;
      watchThePanel(panelWatch);
      ASSERT_NO_FATAL_FAILURE(runTheStep(row));
      ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
      panelWatch.setEnabled(false);
      EXPECT_FALSE(stoppedScreenOverAMovingCarriage);
      const std::int64_t headOverStandingMs = longestHeadOverAStandingCarriage(*timeline);
      std::printf("[ lost     ] %s: standstill %lld ms after the key, head over a standing "
                  "carriage %lld ms at most\n",
                  what.c_str(), static_cast<long long>(standstillMs),
                  static_cast<long long>(headOverStandingMs));
      EXPECT_TRUE(machine->motor().faults().loseFrameWith.empty()) << "no such frame was sent";
      if (keyAt >= 0) {
        EXPECT_LE(standstillMs, kWithinMs);
      }
      EXPECT_LE(headOverStandingMs, kWithinMs);
      expectEveryStitchOnceInPieces(kSeamEndSlack);
      EXPECT_FALSE(machine->motor().headRunning());
      machine->motor().setTimeline(nullptr);
      closeDevices();
      TearDown();
      SetUp();
    }
  }
}

// Every path that switches the head goes through the board's keeper: with any one frame of the
// head's (SEW OFF, SEW ON, PK ENTER, PK GO, QUERY or its answer, ACTIVATE, FOOT DOWN) lost on
// the cable at a section's end, after its cut (the jog and the next section's start), at the
// run's first start, at a resume's start or at a single stitch on the bobbin screen, heads 7,
// 16 and 22 on the link's timing: the head never runs over a standing carriage for over 0.5 s
// (its start counted past the model's own wait), nothing is sewn along a jog, and after Resume
// every stitch is sewn once.
TEST_F(LostFrame, AHeadFrameLostAnywhereLeavesNoHeadRunningInPlaceAndNoStitchUnsewn) {
  constexpr std::int64_t kWithinMs = 500;
  constexpr long long kSeamEndSlack = 3;
  struct Kind {
    const char* name;
    const char* lost;
    bool answerLost;
    std::vector<int> heads;
  };
  const Kind kinds[] = {
      {"SEW OFF", "SEW0", false, {7, 16, 22}},
      {"SEW ON", "SEW1", false, {7, 16, 22}},
      {"PK ENTER", "^HS~{*42}", false, {16}},
      {"PK GO", "^HG", false, {16}},
      {"QUERY", "^QY", false, {22}},
      {"the QUERY's answer", "^QY", true, {22}},
      {"ACTIVATE", "^BF9", false, {22}},
      {"FOOT DOWN", "^BF0", false, {22}},
  };
  struct Where {
    const char* name;
    Step step;
    std::vector<int> heads;
  };
  const Where steps[] = {
      {"at section 1's end", Step::trim, {7, 16, 22}},
      {"after section 1's cut", Step::afterTheCut, {7, 16, 22}},
      {"at the first start", Step::firstStart, {7, 16, 22}},
      {"at a resume's start", Step::resumeStart, {7, 16, 22}},
      {"at a single stitch on the bobbin screen", Step::singleStitch, {7}},
  };
  for (const Where& where : steps) {
    for (const Kind& kind : kinds) {
      for (const int model : kind.heads) {
        if (std::find(where.heads.begin(), where.heads.end(), model) == where.heads.end()) {
          continue;
        }
        const std::string what =
            std::string(kind.name) + " lost " + where.name + ", head " + std::to_string(model);
        SCOPED_TRACE(what);
        std::uint64_t seed = 1;
        for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kSectionStitches)));
        machine->setLinkTiming(SimLinkTiming::realistic(seed));
        timeline = recordTimeline(machine->motor());
        keyAt = standstillMs = -1;
        const bool firstStartWaits = headStartDelayPending != 0;
        const Row row{what.c_str(), where.step, kind.lost, kind.answerLost};
        ASSERT_NO_FATAL_FAILURE(runTheStep(row));
        ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
        const std::int64_t headOverStandingMs =
            longestHeadOverAStandingCarriageFromItsStart(*timeline, model, firstStartWaits);
        std::printf("[ lost     ] %s: head over a standing carriage %lld ms at most\n",
                    what.c_str(), static_cast<long long>(headOverStandingMs));
        const SimFaults& faults = machine->motor().faults();
        EXPECT_TRUE(faults.loseFrameWith.empty() && faults.loseAnswerTo.empty())
            << "no such frame was sent";
        EXPECT_LE(headOverStandingMs, kWithinMs);
        expectEveryStitchOnceInPieces(kSeamEndSlack);
        EXPECT_FALSE(machine->motor().headRunning());
        machine->motor().setTimeline(nullptr);
        closeDevices();
        TearDown();
        SetUp();
      }
    }
  }
}

}  // namespace
}  // namespace farnolia
