// A frame lost on the cable on its way to the motor board (the board never gets it, so nothing
// is refused), on the link's timing, heads 16 and 22: a STOP, a SEW OFF, a frame of moves,
// ENGAGE or SET MOTOR, at a stop in a seam, at a trim and the jog after it, at Move Away and
// Return to Work, and at a resume that engages the motors. The carriage stands within 0.5 s of
// a stop key, the head never runs over a standing carriage for over 0.5 s, nothing is sewn
// along a jog, after Resume every stitch is sewn once (the resume starts where the head stopped
// sewing, not where the carriage came to stand after it), and the stopped screen never stands
// over a moving carriage.
//
// And a STOP lost at a stop key in a seam and in each pass of a knot, on heads 7, 16 and 22 at
// two speeds, judged by the soak's judge of the passes.

#include "lost_frame_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace farnolia {
namespace {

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

// An ENGAGE lost on the cable (the board answers nothing to it, and takes no move until one
// arrives) before the head starts, heads 16 and 22: at a resume after Motors Off, and at one
// stopped by a key as it set up, before anything moved, then resumed again with the motors
// taken for engaged. The motors are found off before the head starts: the head never stands
// over the carriage past its start (0.15 s, as the soak judges it) nor for over 0.5 s at all,
// and one Resume sews on to the end, every stitch once.
TEST_F(LostFrame, AnEngageLostBeforeTheHeadStartsIsFoundBeforeTheHeadRuns) {
  constexpr std::int64_t kHeadStartStandMs = 150;
  constexpr std::int64_t kFirstMoveMs = 100;
  constexpr std::int64_t kWithinMs = 500;
  constexpr int kResumeKey = 7;
  struct Case {
    const char* what;
    bool resumeStoppedFirst;
  };
  const Case cases[] = {
      {"Resume after Motors Off, its ENGAGE lost", false},
      {"Resume after Motors Off, its ENGAGE lost, stopped as it set up, resumed again", true},
  };
  for (const int model : {16, 22}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
      ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
      const auto at = machine->motor().encoderCounts();
      ASSERT_NO_FATAL_FAILURE(motorsOffAndPushToEncoder(at[0], at[1]));
      SimFaults& faults = machine->motor().faults();
      faults.loseFrameWith = "EG";
      if (c.resumeStoppedFirst) {
        stopKeyOnce([&faults] { return faults.loseFrameWith.empty(); });
        ASSERT_TRUE(machine->display().pressKey(kResumeKey));
        runUntilIdle();
        ASSERT_FALSE(stopTimer.isEnabled()) << "the ENGAGE was not sent";
        ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
      }
      // The head's runs from the resume on.
      timeline = recordTimeline(machine->motor());
      ASSERT_TRUE(machine->display().pressKey(kResumeKey));
      runFor(1000);
      runUntilScreenLeaves(kSewingScreen);
      EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
      EXPECT_TRUE(faults.loseFrameWith.empty()) << "no ENGAGE was sent";
      // From each start of the head to the carriage's first move (or the head off), less a
      // frame's time for that move to reach the board.
      std::int64_t standMs = 0;
      for (const MotorTimeline::HeadRun& run : timeline->headRuns()) {
        const std::int64_t until =
            run.moveCount() > 0 ? timeline->moves()[run.firstMove].start : run.off;
        standMs = std::max(standMs, until - run.on - kFirstMoveMs);
      }
      std::printf("[ lost     ] %s: head over a standing carriage %lld ms past its start\n",
                  what.c_str(), static_cast<long long>(standMs));
      EXPECT_LE(standMs, kHeadStartStandMs);
      EXPECT_LE(longestHeadOverAStandingCarriage(*timeline), kWithinMs);
      expectEveryStitchOnceInPieces(3);
      EXPECT_FALSE(machine->motor().headRunning());
      startAfresh();
    }
  }
}

// A stop key with its STOP lost on the cable, at speeds 8 and 20, heads 7, 16 and 22: in a
// seam, in each pass of the first section's START tie-off and of its END tie-off, and on a
// section's last stitch without tie-offs (the carriage finishes its moves before the stop's
// first reading). The carriage goes on along its moves with the head off; the resume must
// start where the head went off, not where the carriage came to stand. In the END tie-off's
// last pass also with the answer to the SEW OFF's question cut short on the cable and its rest
// coming 100 or 300 ms later: the carriage stands at the end of the passes, which is also where
// an earlier pass ended, and only that answer, once whole, tells where the head went off; and
// in passes 2 and 3 with that answer lost, where nothing tells which pass the head went off on
// and the resume sews on from where the carriage was last seen. The run is judged as
// the soak judges one: every stitch sewn once, in order, with no gap, every knot whole before
// the seam goes on or the pattern is done, nothing sewn twice beyond a knot's own passes.
TEST_F(LostFrame, AStopWhoseStopIsLostResumesWhereTheHeadStoppedSewing) {
  constexpr std::size_t kStitches = 30;
  constexpr int kPasses = 3;
  // Where the SEW OFF's answer is split: past its type letter, within its first field.
  constexpr int kAnswerSplitAt = 7;
  enum class Where { seam, startPass, endPass, lastStitch };
  struct Moment {
    const char* what;
    Where where;
    int pass;  // of the tie-off, from 1
    // The SEW OFF's answer split after its first bytes, the rest this much later (0: whole).
    std::int64_t answerSplitMs = 0;
    // The SEW OFF's answer lost on the cable: nothing tells which pass the head went off on.
    bool answerLost = false;
  };
  const Moment moments[] = {
      {"in the seam", Where::seam, 0},
      {"in pass 1 of the START tie-off", Where::startPass, 1},
      {"in pass 2 of the START tie-off", Where::startPass, 2},
      {"in pass 3 of the START tie-off", Where::startPass, 3},
      {"in pass 1 of the END tie-off", Where::endPass, 1},
      {"in pass 2 of the END tie-off", Where::endPass, 2},
      {"in pass 3 of the END tie-off", Where::endPass, 3},
      {"in pass 3 of the END tie-off, the SEW OFF's answer split 100 ms", Where::endPass, 3, 100},
      {"in pass 3 of the END tie-off, the SEW OFF's answer split 300 ms", Where::endPass, 3, 300},
      {"in pass 2 of the END tie-off, the SEW OFF's answer lost", Where::endPass, 2, 0, true},
      {"in pass 3 of the END tie-off, the SEW OFF's answer lost", Where::endPass, 3, 0, true},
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
          SimFaults& faults = machine->motor().faults();
          faults.loseFrameWith = "ST";
          if (moment.answerSplitMs > 0) {
            faults.faultAnswerTo = "SEW0";
            faults.splitAnswerAt = kAnswerSplitAt;
            faults.splitDelayMs = moment.answerSplitMs;
          }
          if (moment.answerLost) faults.loseAnswerTo = "SEW0";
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
        // With the SEW OFF's answer lost, where the head went off is known no closer than where
        // the carriage was last seen: the resume may begin a way back along the passes (the
        // judge holds it to no gap and no pass more than the knot has).
        const bool backAlongThePasses = moment.answerLost && (*after)[1] == last.y1 &&
                                        (*after)[3] == last.y1 && (*after)[0] >= last.x1 &&
                                        (*after)[0] <= last.x2;
        EXPECT_TRUE(goesOnThere || sectionFinished || backAlongThePasses)
            << "the head went off at " << (*before)[2] << "," << (*before)[3]
            << ", the resume began at " << (*after)[0] << "," << (*after)[1];
        const soak::SoakReport& report = judged.context.report;
        const bool done = currentScreen == kDoneScreen;
        EXPECT_TRUE(report.ok()) << report.summary();
        EXPECT_EQ(report.stitchesSewn, lastStitch) << report.summary();
        EXPECT_FALSE(machine->motor().headRunning());
        if (!struck || !lost || !stopped || !done ||
            !(goesOnThere || sectionFinished || backAlongThePasses) ||
            !report.ok() ||
            report.stitchesSewn != lastStitch || machine->motor().headRunning()) {
          ++failedRows;
        }
        SewParameters.tieOffs = 0;
        nextCase();
      }
    }
  }
  std::printf("[ placed   ] %d of %zu rows failed\n", failedRows, 3 * 2 * std::size(moments));
}

// A stop key just as the board's answers turn 100-200 ms late, its STOP lost on the cable, heads
// 16 and 22, in a seam and as section 2 sets off: the answer to the question in the SEW OFF's
// frame comes only with the stop's later readings, which find the carriage standing at the end of
// its moves (never seen going on). That answer still tells where the head went off, and the
// resume starts there: no piece of a stitch is left unsewn, none sewn twice. (The first answer
// that comes late looks, by its time, like the answer to the SEW OFF's question with the one
// before it lost; the answers behind it show they were only held back.)
TEST_F(LostFrame, AStopWhoseStopIsLostAsTheAnswersTurnLateResumesWhereTheHeadWentOff) {
  constexpr long long kSeamEndSlack = 3;
  struct Moment {
    const char* what;
    std::size_t sewn;
  };
  const Moment moments[] = {
      {"in a seam", kSewnAtTheStop},
      {"as section 2 sets off", kSectionStitches + 1},
  };
  for (const std::int64_t answersLateMs : {100, 200}) {
    for (const int model : {16, 22}) {
      for (const Moment& moment : moments) {
        const std::string what = std::string(moment.what) + ", head " + std::to_string(model) +
                                 ", answers " + std::to_string(answersLateMs) + " ms late";
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
        const Row row{what.c_str(), Step::seamStop, "ST", false, answersLateMs};
        ASSERT_NO_FATAL_FAILURE(sewStrikingOnceSewn(row, moment.sewn, true));
        EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
        EXPECT_TRUE(machine->motor().faults().loseFrameWith.empty()) << "no STOP was sent";
        machine->motor().faults().sendDelayMs = 0;
        ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
        expectEveryStitchOnceInPieces(kSeamEndSlack);
        startAfresh();
      }
    }
  }
}

// A stop key early in a resume without tie-offs, head 16, while the answer to its first question
// is awaited and lost on the cable (no answer of the resume ever comes), its STOP lost too and
// the answer to the question in the SEW OFF's frame lost: only the moves' pace tells where the
// head went off. The resume set off from where the stop in the seam left the carriage, part way
// along the stitch it sews on from (not from that stitch's end), and carried out the rest of it
// at the ramp's first speed (not the stitch's own): the next Resume sews on from where the head
// went off, every stitch once. The stitches' length sets where on the ramp the head goes off.
TEST_F(LostFrame, ASewOffBeforeAnyAnswerOfAResumeIsPlacedFromWhereTheCarriageStood) {
  constexpr long long kSeamEndSlack = 3;
  constexpr int kResumeKey = 7;
  for (const std::int32_t length : {150, 200, 300}) {
    const std::string what = "stitches " + std::to_string(length) + " counts long, head 16";
    SCOPED_TRACE(what);
    std::uint64_t seed = 1;
    for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
    ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(2, 30, length)));
    machine->setLinkTiming(SimLinkTiming::realistic(seed));
    ASSERT_NO_FATAL_FAILURE(stoppedInTheSeam());
    SimMotorBoard& motor = machine->motor();
    const std::size_t commandsBefore = motor.commandLog().size();
    bool armed = false, pressed = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimFaults& faults = motor.faults();
      const std::vector<std::string>& log = motor.commandLog();
      if (!armed && std::find(log.begin() + static_cast<long>(commandsBefore), log.end(),
                              "SEW ON") != log.end()) {
        // The head is on: the next question is the resume's first.
        armed = true;
        faults.faultAnswerTo = "^RM";
        faults.partialAnswerBytes = 0;
        faults.loseFrameWith = "ST";
        faults.loseAnswerTo = "SEW0";
      }
      if (armed && !pressed && faults.faultAnswerTo.empty()) {
        pressed = true;
        machine->display().pressKey(3);
      }
    });
    ASSERT_NO_FATAL_FAILURE(sewWatching(look, kResumeKey));
    ASSERT_TRUE(pressed) << "the resume asked nothing";
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    EXPECT_TRUE(motor.faults().loseFrameWith.empty()) << "no STOP was sent";
    EXPECT_TRUE(motor.faults().loseAnswerTo.empty()) << "no SEW OFF was sent";
    resumeToTheEnd();
    expectEveryStitchOnceInPieces(kSeamEndSlack);
    startAfresh();
  }
}

}  // namespace
}  // namespace farnolia
