// A stop key in each move with the head off (going to the start, a trace, Move Away, Return
// to Work, Nearest Stitch), heads 7, 16 and 22, with the STOP, the next position question or the
// next answer lost: the carriage stands within 0.5 s of the key, STOPPING shows within 0.3 s,
// the stop is taken no more than a frame or two later than with nothing lost, and nothing is
// sewn along the move. A key pressed again while Move Away's or Return to Work's stop reads the
// carriage on a late link is answered at once. And Motors Off with its frames refused or lost:
// the Motors Off screen never stands over motors that hold the carriage.

#include "lost_frame_fixture.h"
#include "support/panel_screens.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace farnolia {
namespace {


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

// A stop key on the way of Move Away and of Return to Work, the motor board's answers coming
// 700 ms late from then on (within a sound cable's worst), heads 7, 16 and 22: the stop's
// readings take over a second to find the carriage standing, and a key pressed again 200 ms
// after STOPPING shows is answered within 0.3 s in the footer (STOP TAKEN), as over the run's
// stop, not left unanswered until the stop is done.
TEST_F(LostFrame, AKeyPressedAgainWhileAJogsStopReadsALateLinkIsAnsweredAtOnce) {
  constexpr std::int64_t kLateMs = 700;
  constexpr std::int64_t kAgainAfterMs = 200;
  constexpr std::int64_t kAnsweredWithinMs = 300;
  const struct {
    const char* name;
    bool movedAwayFirst;
  } jogs[] = {{"Move Away", false}, {"Return to Work", true}};
  const auto stoppingShown = [this] {
    return machine->display().screen().footer.rfind(kStoppingFooter, 0) == 0;
  };
  for (const auto& jog : jogs) {
    for (const int model : {7, 16, 22}) {
      const std::string what = std::string(jog.name) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
      ASSERT_NO_FATAL_FAILURE(onTheBobbinScreen());
      if (jog.movedAwayFirst) {
        ASSERT_NO_FATAL_FAILURE(pressWhenIdle(8));
        ASSERT_EQ(currentScreen, kMovedAwayScreen) << machine->display().screen().footer;
      }
      const auto from = machine->motor().motorCounters();
      std::int64_t stoppingAt = -1, againAt = -1, answeredAt = -1;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        SimMotorBoard& motor = machine->motor();
        if (keyAt < 0) {
          if (!motor.moving() || std::abs(motor.motorCounters()[0] - from[0]) < 800) return;
          motor.faults().sendDelayMs = kLateMs;
          keyAt = tickCount();
          machine->display().pressKey(8);
        } else if (stoppingAt < 0) {
          if (stoppingShown()) stoppingAt = tickCount();
        } else if (againAt < 0) {
          if (tickCount() - stoppingAt < kAgainAfterMs) return;
          againAt = tickCount();
          machine->display().pressKey(8);
        } else if (answeredAt < 0 && !stoppingShown()) {
          answeredAt = tickCount();
        }
      });
      keyAt = -1;
      look.setEnabled(true);
      ASSERT_TRUE(machine->display().pressKey(8));
      runUntilIdle();
      look.setEnabled(false);
      ASSERT_GE(keyAt, 0) << "the jog was not under way";
      ASSERT_GE(againAt, 0) << "STOPPING never showed";
      ASSERT_GE(answeredAt, 0) << "the footer never changed";
      EXPECT_LE(answeredAt - againAt, kAnsweredWithinMs)
          << "STOPPING stood " << answeredAt - stoppingAt << " ms in all";
      EXPECT_FALSE(machine->motor().moving());
      machine->motor().faults().sendDelayMs = 0;
      startAfresh();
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

}  // namespace
}  // namespace farnolia
