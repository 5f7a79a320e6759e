// A stop pressed in the first seconds of Start Sewing and Resume, on the link's own timing, heads
// 16 and 22: while the board is read, the motors engaged, the head asked for its state and
// started, and the carriage brought to its stitch (or, later, as the first stitches are sewn). The
// Stop is never lost, however soon after the start it comes: the carriage stands within 0.5 s of
// it, and the run ends on the stopped screen. The head's own start (SEW ON, then its commands and
// pauses) is no exception: a stop pressed while it goes on never leaves the head started after
// the key, and a head that runs is off within 0.5 s of it.

#include "whole_run_fixture.h"
#include "support/sewn_piece.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class StopInTheFirstSeconds : public WholeRun {
 protected:
  static std::string startNamed(int model, bool resume) {
    return std::string(resume ? "Resume" : "Start Sewing") + ", head " + std::to_string(model);
  }

  // Ready to start the run with two START tie-off passes on the link's timing (its latencies
  // drawn from `linkSeed`): from the at-start screen (Start Sewing) or, after a stop 20
  // stitches on, from the stopped screen (Resume). The key that starts it.
  int readyToStart(int model, bool resume, std::uint64_t linkSeed) {
    readyToSew(model, sectionsPattern(2, 40, 100, 14));
    if (HasFatalFailure()) return 0;
    SewParameters.tieOffs = 2;
    machine->setLinkTiming(SimLinkTiming::realistic(linkSeed));
    if (!resume) return 8;
    stopOnceSewn(20);
    EXPECT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    EXPECT_EQ(currentScreen, kStoppedScreen);
    return 7;
  }

  // Presses the start key, runs until the machine is at rest, and follows the carriage and the
  // head from the moment on, when the stop key is pressed.
  AfterTheMoment stopAt(int startKey, const std::function<bool()>& moment,
                        const std::function<void()>& onStart = {}) {
    return followFrom(moment, [&] { machine->display().pressKey(3); },
                      [&] {
                        if (onStart) onStart();
                        ASSERT_TRUE(machine->display().pressKey(startKey));
                        runFor(1000);
                        for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
                      });
  }

  // The commands that set the head running once it is on: PK GO (head 16), ACTIVATE (head 22).
  std::size_t headStartsTaken() {
    return motorCommands("PK GO").size() + motorCommands("ACTIVATE").size();
  }

  // Starts sewing from the at-start screen and presses the stop ten stitches in; from the key on,
  // `afterTheStopKey` looks every millisecond until 5 s after the sewing screen has gone.
  void stopTenStitchesInWatching(const std::function<void()>& afterTheStopKey) {
    SimDisplayBoard& display = machine->display();
    bool stopPressed = false;
    Timer watch;
    watch.setInterval(1);
    watch.onTick([&] {
      if (!stopPressed) {
        if (sewnCount() < 10 || currentScreen != kSewingScreen) return;
        stopPressed = display.pressKey(3);
        return;
      }
      afterTheStopKey();
    });
    watch.setEnabled(true);
    ASSERT_TRUE(display.pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(5000);
    watch.setEnabled(false);
    ASSERT_TRUE(stopPressed) << "the stop key was never pressed";
  }
};

TEST_F(StopInTheFirstSeconds, TheCarriageStandsWithinHalfASecondOfTheKey) {
  constexpr std::int64_t kStandWithinMs = 500;
  for (const int model : {16, 22}) {
    for (const bool resume : {false, true}) {
      for (const std::int64_t afterMs : {150, 500, 900, 1400, 2000, 3000}) {
        const std::string what =
            startNamed(model, resume) + ", stop " + std::to_string(afterMs) + " ms after the key";
        SCOPED_TRACE(what);
        const int startKey = readyToStart(model, resume, static_cast<std::uint64_t>(afterMs));
        ASSERT_FALSE(HasFatalFailure());
        std::int64_t startAt = -1;
        const AfterTheMoment after =
            stopAt(startKey, [&] { return startAt >= 0 && tickCount() - startAt >= afterMs; },
                   [&] { startAt = tickCount(); });
        report(what, after);
        ASSERT_TRUE(after.came);
        EXPECT_LE(after.standstillMs, kStandWithinMs);
        EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
        EXPECT_EQ(faultFlag, 0);
        nextCase();
      }
    }
  }
}

// The stop comes a while after the board took SEW ON, as the head's start commands (PK ENTER,
// PK FORCE UP, PK GO; FOOT DOWN, ACTIVATE) and its pauses go on, or just after them. A command
// written before the key was read is no fault: the key is read within a frame, and a command
// written just before it still waits its frame on the link (about 50 ms each).
TEST_F(StopInTheFirstSeconds, TheHeadIsNeverStartedAfterTheKey) {
  constexpr std::int64_t kHeadOffWithinMs = 500;
  constexpr std::int64_t kKeyReadWithinMs = 100;
  for (const int model : {16, 22}) {
    for (const bool resume : {false, true}) {
      for (const std::int64_t afterSewOnMs : {0, 100, 250, 450, 700}) {
        const std::string what = startNamed(model, resume) + ", stop " +
                                 std::to_string(afterSewOnMs) + " ms after SEW ON";
        SCOPED_TRACE(what);
        const int startKey = readyToStart(model, resume, static_cast<std::uint64_t>(afterSewOnMs) + 1);
        ASSERT_FALSE(HasFatalFailure());
        std::size_t sewOnsBefore = 0;
        std::optional<std::size_t> headStartsOnceRead;
        std::int64_t sewOnAt = -1, keyAt = -1;
        Timer onceRead;
        onceRead.setInterval(1);
        onceRead.onTick([&] {
          if (keyAt < 0 || headStartsOnceRead || tickCount() - keyAt < kKeyReadWithinMs) return;
          headStartsOnceRead = headStartsTaken();
        });
        onceRead.setEnabled(true);
        const AfterTheMoment after = stopAt(
            startKey,
            [&] {
              if (sewOnAt < 0 && motorCommands("SEW ON").size() > sewOnsBefore) sewOnAt = tickCount();
              if (sewOnAt < 0 || tickCount() - sewOnAt < afterSewOnMs) return false;
              keyAt = tickCount();
              return true;
            },
            [&] { sewOnsBefore = motorCommands("SEW ON").size(); });
        onceRead.setEnabled(false);
        report(what, after);
        ASSERT_TRUE(after.came);
        ASSERT_TRUE(headStartsOnceRead.has_value());
        EXPECT_EQ(headStartsTaken(), *headStartsOnceRead) << "the head was started after the key";
        EXPECT_LE(after.headLastRunMs, kHeadOffWithinMs);
        EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
        EXPECT_EQ(faultFlag, 0);
        nextCase();
      }
    }
  }
}

// A stop read while the resume's jog is set up (the carriage read, the motors engaged again after
// Motors Off, where it starts confirmed), heads 16 and 22: its STOP draws the stopped screen at
// once, and the run's stop is made all the same, taking the stop up. None is left asked once the
// machine is at rest, for the next action to find, and Resume then sews the rest of the pattern.
TEST_F(StopInTheFirstSeconds, AStopReadWhileTheResumesJogIsSetUpLeavesNoStopAsked) {
  const auto positionQuestions = [this] {
    return motorCommands("REPORT MOTOR POSITION").size() +
           motorCommands("REPORT ENCODER POSITION").size();
  };
  for (const int model : {16, 22}) {
    for (const bool motorsOff : {false, true}) {
      for (const std::size_t question : {1, 2, 3}) {
        const std::string what = "head " + std::to_string(model) +
                                 (motorsOff ? ", motors off" : ", motors on") +
                                 ", stop at position question " + std::to_string(question);
        SCOPED_TRACE(what);
        const int startKey = readyToStart(model, true, question + (motorsOff ? 20 : 30));
        ASSERT_FALSE(HasFatalFailure());
        if (motorsOff) disableMotors();
        std::size_t questionsBefore = 0;
        const AfterTheMoment after = stopAt(
            startKey, [&] { return positionQuestions() >= questionsBefore + question; },
            [&] { questionsBefore = positionQuestions(); });
        report(what, after);
        ASSERT_TRUE(after.came);
        EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
        EXPECT_EQ(faultFlag, 0) << "a stop is left asked after the resume";
        resumeToTheEnd();
        expectOnlyTableStitches();
        nextCase();
      }
    }
  }
}

// The footer as the display shows it, without the blanks that pad it.
std::string footerShown(SimDisplayBoard& display) {
  display.advance();
  std::string footer = display.screen().footer;
  footer.erase(0, footer.find_first_not_of(' '));
  footer.erase(footer.find_last_not_of(' ') + 1);
  return footer;
}

// A stop pressed at any step of the start's or the resume's checks (head 22's check of its head
// before a resume: tension, its state and their pauses, four tries at most) is answered within
// 0.3 s of the press: the panel says the machine stops, and the check goes no further (no check
// tension is set after the key, the head's own tension is put back), the run ending on the
// stopped screen.
TEST_F(StopInTheFirstSeconds, AStopIsShownWithin300MsAtEveryStepOfTheChecks) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  // A frame written just before the key was read still goes out (some 50 ms).
  constexpr std::int64_t kCheckEndsWithinMs = 100;
  constexpr const char* kCheckTension = "SET TENSION 0.40";
  for (const int model : {16, 22}) {
    for (const bool resume : {false, true}) {
      for (const std::int64_t afterMs : {50, 250, 450, 700}) {
        const std::string what = startNamed(model, resume) + ", stop " + std::to_string(afterMs) +
                                 " ms into its first steps";
        SCOPED_TRACE(what);
        const int startKey = readyToStart(model, resume, static_cast<std::uint64_t>(afterMs) + 7);
        ASSERT_FALSE(HasFatalFailure());
        currentTension = "0.25";
        SimDisplayBoard& display = machine->display();
        std::size_t commandsBefore = 0;
        std::int64_t firstStepAt = -1, pressedAt = -1, answeredAt = -1, lastCheckAt = -1;
        std::size_t checksSeen = 0;
        Timer watch;
        watch.setInterval(1);
        watch.onTick([&] {
          const std::size_t checks = motorCommands(kCheckTension).size();
          if (checks != checksSeen) lastCheckAt = tickCount();
          checksSeen = checks;
          if (firstStepAt < 0 && machine->motor().commandLog().size() > commandsBefore) {
            firstStepAt = tickCount();
          }
          if (pressedAt >= 0 && answeredAt < 0) {
            const std::string footer = footerShown(display);
            if (footer == kStoppingFooter || footer == kStopTakenFooter) answeredAt = tickCount();
          }
        });
        watch.setEnabled(true);
        const std::string tensionBefore = currentTension;
        const AfterTheMoment after = stopAt(
            startKey,
            [&] {
              if (firstStepAt < 0 || tickCount() - firstStepAt < afterMs) return false;
              pressedAt = tickCount();
              return true;
            },
            [&] { commandsBefore = machine->motor().commandLog().size(); });
        watch.setEnabled(false);
        report(what, after);
        ASSERT_TRUE(after.came);
        EXPECT_GE(answeredAt, 0) << "the panel never said the machine stops";
        if (answeredAt >= 0) {
          EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs);
        }
        EXPECT_LE(lastCheckAt - pressedAt, kCheckEndsWithinMs) << "the head's check went on";
        const std::vector<std::string> tensions = motorCommands("SET TENSION");
        if (!tensions.empty()) {
          EXPECT_EQ(tensions.back(), "SET TENSION " + tensionBefore) << "the tension left changed";
        }
        EXPECT_EQ(currentScreen, kStoppedScreen) << display.screen().footer;
        EXPECT_EQ(faultFlag, 0);
        nextCase();
      }
    }
  }
}

// A stop pressed at every 50 ms of Resume's first half-second (the sewing screen drawn over the
// stopped screen, a stop pressed before the Resume was read among them; the board read, the
// motors engaged, the head checked), or every 60 ms of a knot's passes (the resume's START
// tie-off, the section's END tie-off of three) or of the seam after the knot, heads 16 and 22 on
// the link's timing: the panel says the machine stops within 0.3 s of the press. Its line goes
// to the display right behind the STOP, before the head's SEW OFF: each frame's pause pumps the
// window's events, which a loaded computer draws out, and nothing but the STOP goes first.
TEST_F(StopInTheFirstSeconds, AStopInAResumesFirstHalfSecondOrInAKnotIsShownWithin300Ms) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  // Section 1's last stitch ends there (sectionsPattern(2, 40, 100, 14)).
  constexpr long long kSectionEndX = 1000 + 40 * 100;
  enum class Knot { none, start, end, seam };
  struct Case {
    Knot knot;
    std::int64_t afterMs;  // after the Resume key, or after the knot's first pass began
  };
  std::vector<Case> cases;
  for (std::int64_t ms = 50; ms <= 500; ms += 50) cases.push_back({Knot::none, ms});
  for (const Knot knot : {Knot::start, Knot::end, Knot::seam}) {
    for (std::int64_t ms = 0; ms <= 240; ms += 60) cases.push_back({knot, ms});
  }
  const char* knotNames[] = {"", "in the START tie-off", "in the END tie-off", "in the seam"};
  // The resume's START tie-off of two passes is over once this many moves were sewn.
  constexpr std::size_t kSewnInTheSeam = 8;
  for (const int model : {16, 22}) {
    for (const Case& c : cases) {
      const std::string what = "head " + std::to_string(model) + ", " +
                               (c.knot == Knot::none ? "Resume" : knotNames[static_cast<int>(c.knot)]) +
                               ", " + std::to_string(c.afterMs) + " ms in";
      SCOPED_TRACE(what);
      const int startKey = readyToStart(model, true, static_cast<std::uint64_t>(c.afterMs) + 11);
      ASSERT_FALSE(HasFatalFailure());
      if (c.knot == Knot::end) SewParameters.tieOffs = 3;
      SimDisplayBoard& display = machine->display();
      std::size_t sewnBefore = 0;
      std::int64_t resumedAt = -1, knotAt = -1, pressedAt = -1, answeredAt = -1;
      // Whether the knot has begun: for the START tie-off at the resume, for the END tie-off once
      // the section's last stitch is sewn.
      const auto atTheKnot = [&] {
        if (c.knot == Knot::start) return true;
        const std::vector<std::string>& log = machine->motor().sewnLog();
        if (c.knot == Knot::seam) return log.size() >= sewnBefore + kSewnInTheSeam;
        for (std::size_t n = sewnBefore; n < log.size(); ++n) {
          const std::optional<SewnPiece> piece = sewnPiece(log[n]);
          if (piece && piece->x2 == kSectionEndX) return true;
        }
        return false;
      };
      // When the Resume key was read (its action began), and whether the run's footer saying
      // it starts came after the stop key.
      std::int64_t resumeReadAt = -1;
      bool startingAfterTheKey = false;
      // The head ran as the key was pressed; when the motor board took the first SEW OFF after it.
      bool headRanAtTheKey = false;
      std::int64_t sewOffAt = -1;
      std::size_t commandsSeen = 0;
      Timer watch;
      watch.setInterval(1);
      watch.onTick([&] {
        if (resumedAt >= 0 && resumeReadAt < 0 && machineBusy()) resumeReadAt = tickCount();
        const std::vector<std::string>& commands = machine->motor().commandLog();
        for (; commandsSeen < commands.size(); ++commandsSeen) {
          if (pressedAt >= 0 && sewOffAt < 0 && commands[commandsSeen] == "SEW OFF") {
            sewOffAt = tickCount();
          }
        }
        if (pressedAt < 0 || answeredAt >= 0) return;
        const std::string footer = footerShown(display);
        startingAfterTheKey = startingAfterTheKey || footer == kStartingFooter;
        if (footer == kStoppingFooter || footer == kStopTakenFooter) answeredAt = tickCount();
      });
      watch.setEnabled(true);
      const AfterTheMoment after = stopAt(
          startKey,
          [&] {
            if (c.knot != Knot::none && knotAt < 0 && machine->motor().moving() &&
                machine->motor().headRunning() && atTheKnot()) {
              knotAt = tickCount();
            }
            const std::int64_t from = c.knot == Knot::none ? resumedAt : knotAt;
            if (from < 0 || tickCount() - from < c.afterMs) return false;
            pressedAt = tickCount();
            headRanAtTheKey = machine->motor().headRunning();
            return true;
          },
          [&] {
            resumedAt = tickCount();
            sewnBefore = machine->motor().sewnLog().size();
          });
      watch.setEnabled(false);
      ASSERT_TRUE(after.came);
      ASSERT_GE(answeredAt, 0) << "the panel never said the machine stops";
      std::printf("[ answer   ] %s: STOPPING %lld ms after the key\n", what.c_str(),
                  static_cast<long long>(answeredAt - pressedAt));
      EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs);
      if (headRanAtTheKey) {
        ASSERT_GE(sewOffAt, 0) << "the head was never switched off";
        EXPECT_LT(answeredAt, sewOffAt) << "the head's SEW OFF went before the panel's line";
      }
      // A stop pressed before the Resume was read (its bytes there by then: the adapter hands
      // them on within 16 ms) is read with it: the first footer says the machine stops.
      if (c.knot == Knot::none && pressedAt + 20 < resumeReadAt) {
        EXPECT_FALSE(startingAfterTheKey) << "STARTING drawn over a stop read with the Resume";
      }
      EXPECT_EQ(currentScreen, kStoppedScreen) << display.screen().footer;
      nextCase();
    }
  }
}

// A key pressed again while the stop is made (the stopped screen drawn, its keys still to come:
// the head's pause after SEW OFF, the 8-series head's questions) is answered within 0.3 s of the
// press: the footer turns between STOPPING, ONE MOMENT and STOP TAKEN, WAIT (CHECKING THE HEAD
// and KEYS AFTER THE CHECK while head 22's head is checked).
TEST_F(StopInTheFirstSeconds, AKeyPressedWhileTheStopIsMadeIsAnsweredWithin300Ms) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  for (const int model : {16, 22}) {
    for (const std::int64_t afterMs : {20, 120, 300, 450}) {
      const std::string what = "head " + std::to_string(model) + ", key 7 " +
                               std::to_string(afterMs) + " ms after the stop showed";
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(afterMs) + 3));
      SimDisplayBoard& display = machine->display();
      bool stopOver = false;
      std::int64_t shownAt = -1, pressedAt = -1, answeredAt = -1;
      std::string footerAtThePress;
      ASSERT_NO_FATAL_FAILURE(stopTenStitchesInWatching([&] {
        const std::string footer = footerShown(display);
        if (shownAt < 0) {
          if (footer == kStoppingFooter) shownAt = tickCount();
          return;
        }
        if (pressedAt < 0 && !stopOver) {
          if (tickCount() - shownAt < afterMs) return;
          // The stop is over once its footer has gone: there is no stop left to press on.
          stopOver = footer != kStoppingFooter && footer != kStopTakenFooter &&
                     footer != kCheckingTheHeadFooter && footer != kStopBurstFooter;
          footerAtThePress = footer;
          if (!stopOver && display.pressKey(7)) pressedAt = tickCount();
          return;
        }
        if (pressedAt >= 0 && answeredAt < 0 && footer != footerAtThePress) answeredAt = tickCount();
      }));
      ASSERT_GE(shownAt, 0) << "the stop never showed";
      if (stopOver) {
        // Head 16's stop has no pause of the head: it may be done by then.
        EXPECT_EQ(model, 16) << "the stop was over " << afterMs << " ms after it showed";
      } else {
        ASSERT_GE(pressedAt, 0);
        EXPECT_GE(answeredAt, 0) << "never answered";
        if (answeredAt >= 0) {
          EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs);
        }
      }
      EXPECT_EQ(currentScreen, kStoppedScreen);
      nextCase();
    }
  }
}

// Head 22 checks its head after a stop (needle up, its status) with the carriage standing: the
// footer says the head is checked, not that the machine stops, STOPPING standing over the
// carriage only until the stop has seen it stand, and the stopped screen's labels stand
// meanwhile. A Resume pressed during the check once the stop's burst of presses is over is kept:
// answered within 0.3 s by a footer that says it acts after the check, it resumes the run once
// the check is done, not before. One pressed within the burst is the stop again: it resumes
// nothing. Head 16 has no such check.
TEST_F(StopInTheFirstSeconds, HeadTwentyTwosCheckAfterAStopSaysSoAndAKeyThenActsAfterIt) {
  constexpr std::int64_t kAnsweredWithinMs = 300;
  // From the carriage's stand to the stopped screen: the readings that confirm it and a line.
  constexpr std::int64_t kStoppingOverTheStandMs = 500;
  struct Case {
    int model;
    bool pastTheBurst;
  };
  for (const Case c : {Case{16, true}, Case{22, true}, Case{22, false}}) {
    SCOPED_TRACE("head " + std::to_string(c.model) +
                 (c.pastTheBurst ? ", Resume past the stop's burst" : ", Resume in the burst"));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40, 100, 14)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model) + 9));
    SimDisplayBoard& display = machine->display();
    std::int64_t stopAt = -1, stoodSince = -1, stoppingOverTheStand = 0, checkShownAt = -1;
    std::int64_t pressedAt = -1, answeredAt = -1, checkOverAt = -1;
    std::string answer;
    std::size_t sewnAtThePress = 0, sewnAtTheChecksEnd = 0;
    const auto duringTheCheck = [](const std::string& footer) {
      return footer == kCheckingTheHeadFooter || footer == kKeysAfterTheCheckFooter ||
             footer == kStopBurstFooter;
    };
    ASSERT_NO_FATAL_FAILURE(stopTenStitchesInWatching([&] {
      const std::string footer = footerShown(display);
      if (stopAt < 0) stopAt = tickCount();
      const bool moving = machine->motor().moving();
      if (moving) stoodSince = -1;
      if (!moving && stoodSince < 0) stoodSince = tickCount();
      if (footer == kStoppingFooter && stoodSince >= 0 && checkShownAt < 0) {
        stoppingOverTheStand = std::max(stoppingOverTheStand, tickCount() - stoodSince);
      }
      if (checkShownAt < 0 && footer == kCheckingTheHeadFooter) checkShownAt = tickCount();
      // Past the burst, the key is pressed as its label reads Resume (before, it read Stop).
      const bool resumeShown = display.screen().keys[6].lines[0].rfind("Resume", 0) == 0;
      const bool pressNow = c.pastTheBurst ? tickCount() - checkShownAt >= 200 &&
                                                 tickCount() - stopAt > kStopBurstGapMs + 100 &&
                                                 resumeShown
                                           : true;
      if (checkShownAt >= 0 && pressedAt < 0 && pressNow && footer == kCheckingTheHeadFooter &&
          display.pressKey(7)) {
        pressedAt = tickCount();
        sewnAtThePress = sewnCount();
      }
      if (pressedAt >= 0 && answeredAt < 0 && footer != kCheckingTheHeadFooter) {
        answeredAt = tickCount();
        answer = footer;
      }
      if (answeredAt >= 0 && checkOverAt < 0 && !duringTheCheck(footer)) {
        checkOverAt = tickCount();
        sewnAtTheChecksEnd = sewnCount();
      }
    }));
    if (c.model != 22) {
      EXPECT_EQ(currentScreen, kStoppedScreen) << display.screen().footer;
      EXPECT_LT(checkShownAt, 0) << "head 16 has no check of its head";
      nextCase();
      continue;
    }
    std::printf("[ check    ] STOPPING over the standing carriage %lld ms\n",
                static_cast<long long>(stoppingOverTheStand));
    EXPECT_LE(stoppingOverTheStand, kStoppingOverTheStandMs);
    ASSERT_GE(checkShownAt, 0) << "the footer never said the head is checked";
    ASSERT_GE(pressedAt, 0) << "the check was over before the key";
    ASSERT_GE(answeredAt, 0) << "the key was never answered";
    EXPECT_LE(answeredAt - pressedAt, kAnsweredWithinMs);
    if (!c.pastTheBurst) {
      ASSERT_LE(pressedAt - stopAt, kStopBurstGapMs) << "the press came past the burst";
      EXPECT_EQ(answer, kStopBurstFooter);
      EXPECT_EQ(currentScreen, kStoppedScreen) << display.screen().footer;
      EXPECT_EQ(sewnCount(), sewnAtThePress) << "a press of the stop's burst resumed the run";
      nextCase();
      continue;
    }
    EXPECT_EQ(answer, kKeysAfterTheCheckFooter);
    ASSERT_GE(checkOverAt, 0) << "the check never ended";
    EXPECT_EQ(sewnAtTheChecksEnd, sewnAtThePress) << "the Resume sewed on during the check";
    EXPECT_GT(sewnCount(), sewnAtThePress) << "the Resume kept during the check never acted";
    nextCase();
  }
}

// Head 22's stopped screen puts its labels in a row over the sewing screen's Stop labels. A key
// pressed past the stop's burst while its own label still reads Stop was pressed to stop: it is
// the stop again, not the stopped screen's key (Resume No Tie Off would sew on after the check).
TEST_F(StopInTheFirstSeconds, AKeyPressedOnItsStopLabelAsTheStoppedScreensLabelsComeStops) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(22, sectionsPattern(2, 40, 100, 14)));
  machine->setLinkTiming(SimLinkTiming::realistic(31));
  SimDisplayBoard& display = machine->display();
  constexpr int kKey = 8;
  std::int64_t stopAt = -1, pressedAt = -1;
  std::size_t sewnAtThePress = 0;
  ASSERT_NO_FATAL_FAILURE(stopTenStitchesInWatching([&] {
    if (stopAt < 0) stopAt = tickCount();
    if (pressedAt >= 0) return;
    display.advance();
    const SimScreen& screen = display.screen();
    const bool stoppedTitle = screen.title.find("SEWING STOPPED") != std::string::npos;
    // The key before it still reads Stop too: the program has not sent the key's own label.
    const auto readsStop = [&screen](int key) {
      return screen.keys[static_cast<std::size_t>(key - 1)].lines[0].rfind("Stop", 0) == 0;
    };
    const bool stillStop = readsStop(kKey) && readsStop(kKey - 1);
    if (!stoppedTitle || !stillStop || tickCount() - stopAt <= kStopBurstGapMs + 60) return;
    if (display.pressKey(kKey)) {
      pressedAt = tickCount();
      sewnAtThePress = sewnCount();
    }
  }));
  ASSERT_GE(pressedAt, 0) << "the labels stood before the burst was over";
  EXPECT_EQ(currentScreen, kStoppedScreen) << display.screen().footer;
  EXPECT_EQ(sewnCount(), sewnAtThePress) << "a press on a Stop label sewed on";
}

}  // namespace
}  // namespace farnolia
