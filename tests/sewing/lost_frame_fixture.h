#pragma once

// Runs on the link's timing with one frame lost on the cable on its way to the motor board (the
// board never gets it, so nothing is refused), heads 7, 16 and 22: the row's step taken, the
// frame struck at its moment, then the resume, with the carriage's timeline recorded.

#include "judged_passes.h"
#include "whole_run_fixture.h"

#include "sim/motor_timeline.h"
#include "support/panel_screens.h"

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

class LostFrame : public WholeRunWithTrace {
 protected:
  static constexpr int kSingleStitchKey = 5;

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
    // From the strike on, what the board sends comes this much later (0: as the link gives it).
    std::int64_t answersLateMs = 0;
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
    faults.sendDelayMs = row.answersLateMs;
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

  bool threadCut() { return !cutsMade().empty(); }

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
    ASSERT_NO_FATAL_FAILURE(sewWatching(look));
    noteTheStandstill();
  }

  // The run started by `key` (8: from the at-start screen) with `look` ticking, on until it
  // stops or is done.
  void sewWatching(Timer& look, int key = 8) {
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(key));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    look.setEnabled(false);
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
    nextCase();
  }

};

}  // namespace farnolia
