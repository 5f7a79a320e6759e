// A frame lost on the cable on its way to the motor board (the board never gets it, so nothing
// is refused), on the link's timing, heads 16 and 22: a STOP, a SEW OFF, a frame of moves,
// ENGAGE or SET MOTOR, at a stop in a seam, at a trim and the jog after it, at Move Away and
// Return to Work, and at a resume that engages the motors. The carriage stands within 0.5 s of
// a stop key, the head never runs over a standing carriage for over 0.5 s, nothing is sewn
// along a jog, after Resume every stitch is sewn once (the resume starts where the head stopped
// sewing, not where the carriage came to stand after it), and the stopped screen never stands
// over a moving carriage.
//
// Then a stop key in each move with the head off (going to the start, a trace, Move Away, Return
// to Work, Nearest Stitch), heads 7, 16 and 22, with the STOP, the next position question or the
// next answer lost: the carriage stands within 0.5 s of the key, STOPPING shows within 0.3 s,
// the stop is taken no more than a frame or two later than with nothing lost, and nothing is
// sewn along the move. And Motors Off with its frames refused or lost: the Motors Off screen
// never stands over motors that hold the carriage.
//
// And a STOP lost at a stop key in a seam and in each pass of a knot, on heads 7, 16 and 22 at
// two speeds, judged by the soak's judge of the passes.

#include "judged_passes.h"
#include "whole_run_fixture.h"

#include "sim/motor_timeline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr std::int16_t kResumePointScreen = 1;
constexpr std::int16_t kBobbinScreen = 32;
constexpr std::int16_t kMovedAwayScreen = 3;
constexpr int kSingleStitchKey = 5;

class LostFrame : public WholeRunWithTrace {
 protected:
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

  // Ready at the first stitch with head `model`, on the link's timing seeded from `what` (the
  // same row, the same latencies), the board's timeline recorded.
  void readyOnTheLinksTiming(int model, const std::string& what, std::uint64_t seed) {
    for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kSectionStitches)));
    machine->setLinkTiming(SimLinkTiming::realistic(seed));
    timeline = recordTimeline(machine->motor());
  }

  // A fresh machine for the next row.
  void startAfresh() {
    machine->motor().setTimeline(nullptr);
    closeDevices();
    TearDown();
    SetUp();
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
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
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
      startAfresh();
    }
  }
}

// A stop key with its STOP lost on the cable, at speeds 8 and 20, heads 7, 16 and 22: in a
// seam, in each pass of the first section's START tie-off and of its END tie-off, and on a
// section's last stitch without tie-offs (the carriage finishes its moves before the stop's
// first reading). The carriage goes on along its moves with the head off; the resume must
// start where the head went off, not where the carriage came to stand. The run is judged as
// the soak judges one: every stitch sewn once, in order, with no gap, every knot whole before
// the seam goes on or the pattern is done, nothing sewn twice beyond a knot's own passes.
TEST_F(LostFrame, AStopWhoseStopIsLostResumesWhereTheHeadStoppedSewing) {
  constexpr std::size_t kStitches = 30;
  constexpr int kPasses = 3;
  enum class Where { seam, startPass, endPass, lastStitch };
  struct Moment {
    const char* what;
    Where where;
    int pass;  // of the tie-off, from 1
  };
  const Moment moments[] = {
      {"in the seam", Where::seam, 0},
      {"in pass 1 of the START tie-off", Where::startPass, 1},
      {"in pass 2 of the START tie-off", Where::startPass, 2},
      {"in pass 3 of the START tie-off", Where::startPass, 3},
      {"in pass 1 of the END tie-off", Where::endPass, 1},
      {"in pass 2 of the END tie-off", Where::endPass, 2},
      {"in pass 3 of the END tie-off", Where::endPass, 3},
      {"on the section's last stitch, no tie-offs", Where::lastStitch, 0},
  };
  int failedRows = 0;
  for (const int model : {7, 16, 22}) {
    for (const int speed : {8, 20}) {
      for (const Moment& moment : moments) {
        const std::string what = std::string(moment.what) + ", head " + std::to_string(model) +
                                 ", speed " + std::to_string(speed);
        SCOPED_TRACE(what);
        std::uint64_t seed = 1;
        for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
        const std::vector<TestStitch> rows = sectionsPattern(2, kStitches, 100, speed);
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
        SewParameters.tieOffs = moment.where == Where::lastStitch ? 0 : kPasses;
        machine->setLinkTiming(SimLinkTiming::realistic(seed));
        // The line of the first section's last stitch in the board's sewn log.
        const TestStitch& last = rows[kStitches - 1];
        const std::string lastSewn = "sew " + std::to_string(last.x1) + "," +
                                     std::to_string(last.y1) + " -> " + std::to_string(last.x2) +
                                     "," + std::to_string(last.y2);
        const auto piecesSinceTheLastStitch = [&]() -> long {
          const std::vector<std::string>& sewn = machine->motor().sewnLog();
          const auto at = std::find(sewn.begin(), sewn.end(), lastSewn);
          return at == sewn.end() ? -1 : static_cast<long>(sewn.end() - at) - 1;
        };
        const auto due = [&] {
          SimMotorBoard& motor = machine->motor();
          if (!motor.headRunning() || !motor.moving()) return false;
          switch (moment.where) {
            case Where::seam: return sewnCount() >= kStitches / 2;
            case Where::startPass: return sewnCount() >= static_cast<std::size_t>(moment.pass - 1);
            case Where::endPass: return piecesSinceTheLastStitch() >= moment.pass - 1;
            case Where::lastStitch: return sewnCount() >= kStitches - 1;
          }
          return false;
        };
        // The soak's judge, told of the head's starts, the pieces sewn, the cuts and PATTERN
        // DONE as they come.
        JudgedPasses judged(*machine);
        soak::PassJudge& passes = judged.passes;
        passes.atTheStart();
        std::int16_t lastScreen = currentScreen;
        bool struck = false;
        Timer look;
        look.setInterval(1);
        look.onTick([&] {
          judged.look(*machine);
          if (currentScreen == kDoneScreen && lastScreen != kDoneScreen) passes.patternDone();
          lastScreen = currentScreen;
          if (struck || !due()) return;
          struck = true;
          machine->motor().faults().loseFrameWith = "ST";
          machine->display().pressKey(3);
        });
        look.setEnabled(true);
        ASSERT_TRUE(machine->display().pressKey(8));
        runFor(1000);
        runUntilScreenLeaves(kSewingScreen);
        runFor(3000);
        const bool lost = machine->motor().faults().loseFrameWith.empty();
        const bool stopped = currentScreen == kStoppedScreen;
        EXPECT_TRUE(struck) << "the moment never came";
        EXPECT_TRUE(lost) << "no STOP was sent";
        EXPECT_TRUE(stopped) << machine->display().screen().footer;
        const std::size_t sewnAtTheStop = machine->motor().sewnLog().size();
        const long passesAtTheStop = piecesSinceTheLastStitch();
        resumeToTheEnd();
        runFor(5000);
        look.setEnabled(false);
        // The head starts again where it went off (within a count, as the board rounds), but
        // where the section's sewing was finished there: the run goes on with the next section.
        const std::vector<std::string>& sewn = machine->motor().sewnLog();
        const auto pieceAt = [&sewn](std::size_t n) {
          std::array<long long, 4> piece{};
          const bool read = n < sewn.size() &&
                            std::sscanf(sewn[n].c_str(), "sew %lld,%lld -> %lld,%lld", &piece[0],
                                        &piece[1], &piece[2], &piece[3]) == 4;
          return read ? std::optional<std::array<long long, 4>>(piece) : std::nullopt;
        };
        std::optional<std::array<long long, 4>> before, after;
        for (std::size_t n = 0; n < sewnAtTheStop; ++n) {
          if (const auto piece = pieceAt(n)) before = piece;
        }
        for (std::size_t n = sewnAtTheStop; n < sewn.size() && !after; ++n) after = pieceAt(n);
        ASSERT_TRUE(before && after);
        const bool goesOnThere =
            std::llabs((*after)[0] - (*before)[2]) <= 1 && std::llabs((*after)[1] - (*before)[3]) <= 1;
        const long long finishedX = SewParameters.tieOffs % 2 != 0 ? last.x1 : last.x2;
        const bool sectionFinished = (*before)[2] == finishedX && (*before)[3] == last.y2 &&
                                     passesAtTheStop >= SewParameters.tieOffs;
        EXPECT_TRUE(goesOnThere || sectionFinished)
            << "the head went off at " << (*before)[2] << "," << (*before)[3]
            << ", the resume began at " << (*after)[0] << "," << (*after)[1];
        const soak::SoakReport& report = judged.context.report;
        const bool done = currentScreen == kDoneScreen;
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_EQ(report.stitchesSewn, lastStitch) << report.summary();
        EXPECT_FALSE(machine->motor().headRunning());
        if (!struck || !lost || !stopped || !done || !(goesOnThere || sectionFinished) ||
            !report.ok() ||
            report.stitchesSewn != lastStitch || machine->motor().headRunning()) {
          ++failedRows;
        }
        SewParameters.tieOffs = 0;
        closeDevices();
        TearDown();
        SetUp();
      }
    }
  }
  std::printf("[ placed   ] %d of %zu rows failed\n", failedRows, 3 * 2 * std::size(moments));
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

constexpr std::int16_t kMotorsOffScreen = 13;

// A stop key in each of the machine's moves with the head off (going to the start, a trace,
// Move Away, Return to Work, Nearest Stitch), on the link's timing, with one frame lost as the
// key is read: the STOP, the next position question, or the next answer (of a question asked
// before the key or after it).
class LostInAMove : public LostFrame {
 protected:
  enum class Move { toTheStart, trace, moveAway, returnToWork, nearestStitch };
  enum class Lost { nothing, stop, question, answer };
  template <typename T>
  struct Named {
    const char* what;
    T value;
  };

  // From the key: to STOPPING on the panel, and to the panel leaving it (the stop taken).
  std::int64_t stoppingShownMs = -1;
  std::int64_t stopTakenMs = -1;
  std::size_t sewnBefore = 0;

  void watchTheFooter(Timer& footerWatch) {
    footerWatch.setInterval(1);
    footerWatch.onTick([this] {
      if (keyAt < 0) return;
      const bool stopping = machine->display().screen().footer == kStoppingFooter;
      if (stopping && stoppingShownMs < 0) stoppingShownMs = tickCount() - keyAt;
      if (!stopping && stoppingShownMs >= 0 && stopTakenMs < 0) stopTakenMs = tickCount() - keyAt;
    });
    footerWatch.setEnabled(true);
  }

  void strikeAndPress(Lost lost) {
    SimFaults& faults = machine->motor().faults();
    if (lost == Lost::stop) faults.loseFrameWith = "ST";
    if (lost == Lost::question) faults.loseFrameWith = "RM";
    if (lost == Lost::answer) faults.dropSentBytes = 17;
    keyAt = tickCount();
    ASSERT_TRUE(machine->display().pressKey(8));
  }

  // `startKey` starts the move; the frame is struck and the stop key pressed once the carriage
  // moved 800 counts.
  void moveStrikingOnTheWay(int startKey, Lost lost) {
    const auto from = machine->motor().motorCounters();
    sewnBefore = sewnCount();
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const auto at = machine->motor().motorCounters();
      if (!machine->motor().moving() ||
          std::abs(at[0] - from[0]) + std::abs(at[1] - from[1]) < 800) {
        return;
      }
      look.setEnabled(false);
      strikeAndPress(lost);
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(startKey));
    runUntilIdle();
    look.setEnabled(false);
    ASSERT_GE(keyAt, 0) << "the move was not under way";
    noteTheStandstill();
  }

  void runTheMove(Move move, Lost lost) {
    switch (move) {
      case Move::toTheStart: {
        double x = 0, y = 0;
        ASSERT_TRUE(lastMotorPosition(x, y));
        ASSERT_TRUE(jogToPoint(x, y, x + 10000, y));
        runFor(1000);
        loadktScreen(kAtStartScreen);
        return moveStrikingOnTheWay(8, lost);
      }
      case Move::trace:
        ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(1));
        ASSERT_EQ(currentScreen, kResumePointScreen);
        return moveStrikingOnTheWay(5, lost);
      case Move::moveAway:
        ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
        return moveStrikingOnTheWay(8, lost);
      case Move::returnToWork:
        ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        ASSERT_EQ(currentScreen, kMovedAwayScreen) << machine->display().screen().footer;
        return moveStrikingOnTheWay(8, lost);
      case Move::nearestStitch:
        ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(5));
        ASSERT_EQ(currentScreen, kMotorsOffScreen);
        ASSERT_NO_FATAL_FAILURE(push(0, 2.5));
        return moveStrikingOnTheWay(8, lost);
    }
  }
};

// Each move is made first with nothing lost: a frame or an answer lost costs the stop a
// question asked again, not seconds.
TEST_F(LostInAMove, TheCarriageStandsWithinHalfASecondAndTheStopIsTakenAFrameLater) {
  constexpr std::int64_t kAFrameOrTwoMs = 250;
  const Named<Move> moves[] = {{"going to the start", Move::toTheStart},
                               {"a trace", Move::trace},
                               {"Move Away", Move::moveAway},
                               {"Return to Work", Move::returnToWork},
                               {"Nearest Stitch", Move::nearestStitch}};
  const Named<Lost> losses[] = {{"nothing lost", Lost::nothing},
                                {"its STOP lost", Lost::stop},
                                {"the question after the key lost", Lost::question},
                                {"the answer lost", Lost::answer}};
  for (const int model : {7, 16, 22}) {
    for (const auto& move : moves) {
      std::int64_t takenWithNothingLostMs = -1;
      for (const auto& loss : losses) {
        const std::string what = std::string(move.what) + ", " + loss.what + ", head " +
                                 std::to_string(model);
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 7));
        keyAt = standstillMs = stoppingShownMs = stopTakenMs = -1;
        Timer footerWatch;
        watchTheFooter(footerWatch);
        ASSERT_NO_FATAL_FAILURE(runTheMove(move.value, loss.value));
        footerWatch.setEnabled(false);
        std::printf("[ lost     ] %s: standstill %lld ms, STOPPING %lld ms, stop taken %lld ms "
                    "after the key\n",
                    what.c_str(), static_cast<long long>(standstillMs),
                    static_cast<long long>(stoppingShownMs),
                    static_cast<long long>(stopTakenMs));
        if (loss.value == Lost::nothing) takenWithNothingLostMs = stopTakenMs;
        EXPECT_LE(standstillMs, 500);
        EXPECT_GE(stoppingShownMs, 0);
        EXPECT_LE(stoppingShownMs, 300);
        EXPECT_GE(stopTakenMs, 0);
        EXPECT_LE(stopTakenMs, takenWithNothingLostMs + kAFrameOrTwoMs);
        EXPECT_EQ(sewnCount(), sewnBefore) << "sewn along the move";
        EXPECT_FALSE(machine->motor().headRunning());
        startAfresh();
      }
    }
  }
}

// Motors Off on the stopped screen with the board refusing its frames (each as one damaged on
// the cable) or one lost: the Motors Off screen never stands over motors that hold the carriage.
TEST_F(LostFrame, MotorsOffIsShownOnlyOnceTheBoardLetTheCarriageGo) {
  struct Case {
    const char* what;
    std::vector<std::string> refused;  // the frames refused, in order
    const char* lost;
  };
  const Case cases[] = {
      {"MOTOR DISABLE and DISENGAGE refused", {"MD", "DE"}, ""},
      {"MOTOR DISABLE refused twice, DISENGAGE once", {"MD", "MD", "DE"}, ""},
      {"MOTOR DISABLE lost", {}, "MD"},
      {"every try refused", {"MD", "MD", "MD", "DE", "DE", "DE"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(2, kSectionStitches)));
    machine->setLinkTiming(SimLinkTiming::realistic(5));
    ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
    ASSERT_TRUE(machine->motor().engaged());
    std::size_t next = 0;
    bool shownOverEngagedMotors = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimFaults& faults = machine->motor().faults();
      if (faults.refuseFrame.empty() && next < c.refused.size()) faults.refuseFrame = c.refused[next++];
      if (currentScreen == kMotorsOffScreen && machine->motor().engaged()) {
        shownOverEngagedMotors = true;
      }
    });
    machine->motor().faults().loseFrameWith = c.lost;
    look.setEnabled(true);
    ASSERT_NO_FATAL_FAILURE(pressWhenIdle(5));
    look.setEnabled(false);
    EXPECT_EQ(next, c.refused.size());
    EXPECT_FALSE(shownOverEngagedMotors);
    if (machine->motor().engaged()) {
      EXPECT_EQ(currentScreen, kStoppedScreen);
      EXPECT_EQ(machine->display().screen().footer.rfind(kMotorsStillOnFooter, 0), 0u)
          << machine->display().screen().footer;
    } else {
      EXPECT_EQ(currentScreen, kMotorsOffScreen);
    }
    startAfresh();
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
