// A stop key pressed just as the motor board's answers turn late, on the link's timing, heads 16
// and 22, or as they are held back behind an answer split on the cable: the STOP lost on the
// cable, so that only the board's answers could show the carriage running on, and those come too
// late to tell within the stop's half second. The STOP goes again before then, the footer says
// the machine stops within 0.3 s, and the stopped screen never stands over a moving carriage. And
// a stop key read while the run stops for an answer late on the cable (the head's pause after its
// SEW OFF): the run stays stopped. And a stop key while the answers run late, the display's
// reader held now and then: the head goes off right behind the STOPs, before the panel is told.

#include "whole_run_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class StopAsAnswersTurnLate : public WholeRun {
 protected:
  std::size_t commandsLike(const std::string& prefix) { return motorCommands(prefix).size(); }

  // Key 8 of the at-start screen begins the work, which runs until the machine is no longer
  // busy and 3 s more, `look` looking on all along; the motor board's faults are cleared after.
  void runTheWorkLookedOn(Timer& look) {
    look.setEnabled(true);
    press(8);
    for (int i = 0; i < 300 && machineBusy(); ++i) runFor(100);
    runFor(3000);
    look.setEnabled(false);
    machine->motor().faults() = {};
  }


  struct Outcome {
    std::int64_t stopMs = -1;      // from the key to a STOP the board took (-1: none)
    std::int64_t stoppingMs = -1;  // from the key to the footer saying the machine stops
    bool stoppedScreenOverAMovingCarriage = false;
    std::int64_t lastMoveMs = -1;  // from the key to the carriage's last move
    std::int64_t headOffMs = -1;   // from the key to the head off after the STOP (-1: never)
    std::size_t stops = 0;         // the STOPs the board took after the key
  };

  // Key 8 of the at-start screen begins the work; once `moment` holds the board's answers turn
  // `lateMs` late and the stop key is pressed, its STOP to be lost on the cable (stopLost).
  Outcome stopAsAnswersTurnLate(const std::function<bool()>& moment, std::int64_t lateMs,
                                bool stopLost = true) {
    Outcome outcome;
    std::int64_t keyAt = -1;
    std::size_t stopsAtTheKey = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimFaults& faults = machine->motor().faults();
      if (keyAt < 0) {
        if (!moment()) return;
        faults.sendDelayMs = lateMs;
        if (stopLost) faults.loseFrameWith = "ST";
        stopsAtTheKey = commandsLike("STOP");
        keyAt = tickCount();
        machine->display().pressKey(3);
        return;
      }
      if (outcome.stopMs < 0 && commandsLike("STOP") > stopsAtTheKey) {
        outcome.stopMs = tickCount() - keyAt;
      }
      if (outcome.stopMs >= 0 && outcome.headOffMs < 0 && !machine->motor().headRunning()) {
        outcome.headOffMs = tickCount() - keyAt;
      }
      if (machine->motor().moving()) outcome.lastMoveMs = tickCount() - keyAt;
      if (outcome.stoppingMs < 0 && footer().find(kStoppingFooter) == 0) {
        outcome.stoppingMs = tickCount() - keyAt;
      }
      const bool stoppedShown =
          machine->display().screen().title.find("SEWING STOPPED") != std::string::npos;
      if (stoppedShown && machine->motor().moving()) {
        outcome.stoppedScreenOverAMovingCarriage = true;
      }
    });
    runTheWorkLookedOn(look);
    outcome.stops = commandsLike("STOP") - stopsAtTheKey;
    EXPECT_GE(keyAt, 0) << "the moment to stop never came";
    return outcome;
  }

  const std::string& footer() { return machine->display().screen().footer; }
};

// The stop's own readings go unanswered within their time, and nothing but a late answer could
// show the carriage still under way: the STOP goes once more at once, so the carriage stands
// within the stop's half second whether the first one got there or not.
TEST_F(StopAsAnswersTurnLate, ItsStopLostTheStopGoesAgainWithinHalfASecond) {
  constexpr std::int64_t kStopWithinMs = 500;
  constexpr std::int64_t kStoppingWithinMs = 300;
  struct Case {
    const char* what;
    bool away;  // going to the start from 10,000 counts away, else a seam of the run
  };
  constexpr std::int64_t kLateMs = 530;
  const Case cases[] = {{"going to the start", true}, {"a seam", false}};
  for (const int model : {16, 22}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      if (c.away) {
        ASSERT_NO_FATAL_FAILURE(awayFromTheStart(model));
      } else {
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40)));
      }
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      const auto moment = c.away ? std::function<bool()>([this] { return commandsLike("MOVE") >= 12; })
                                 : std::function<bool()>([this] { return sewnCount() >= 15; });
      const Outcome outcome = stopAsAnswersTurnLate(moment, kLateMs);
      std::printf("[ stop     ] %s: STOP %lld ms, STOPPING %lld ms after the key\n", what.c_str(),
                  static_cast<long long>(outcome.stopMs),
                  static_cast<long long>(outcome.stoppingMs));
      ASSERT_GE(outcome.stopMs, 0) << "no STOP reached the board after the key";
      EXPECT_LE(outcome.stopMs, kStopWithinMs);
      EXPECT_GE(outcome.stoppingMs, 0) << "the footer never said the machine stops";
      EXPECT_LE(outcome.stoppingMs, kStoppingWithinMs);
      EXPECT_FALSE(outcome.stoppedScreenOverAMovingCarriage);
      EXPECT_FALSE(machine->motor().moving());
      EXPECT_FALSE(machine->motor().headRunning());
      nextCase();
    }
  }
}

// A position answer split on the cable as the stop key is pressed, its rest held back 450 ms and
// every answer behind it with it; the STOP lost. The stop's readings that would show the carriage
// running on come only behind that rest, past the stop's half second: while the rest can still
// come, STOP goes twice at once, as for any late replies. Mid-seam and on the seam after a trim,
// the key as the split answer goes out or 60 ms later.
TEST_F(StopAsAnswersTurnLate, ItsStopLostBehindASplitAnswerTheStopGoesAgainWithinHalfASecond) {
  constexpr std::int64_t kStopWithinMs = 500;
  constexpr std::int64_t kRestLaterMs = 450;
  struct Case {
    const char* what;
    int model;
    std::size_t sewn;  // stitches sewn before the question whose answer splits
    std::int64_t keyAfterTheSplitMs;
  };
  const Case cases[] = {
      {"mid-seam", 7, 15, 0},
      {"mid-seam", 16, 15, 60},
      {"mid-seam", 22, 15, 60},
      {"the seam after a trim", 16, 50, 0},
      {"the seam after a trim", 22, 50, 60},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.what) + ", head " + std::to_string(c.model) +
                             ", the key " + std::to_string(c.keyAfterTheSplitMs) +
                             " ms after the split";
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    bool armed = false;
    std::int64_t splitAt = -1;
    const auto moment = [&] {
      SimFaults& faults = machine->motor().faults();
      if (!armed) {
        if (sewnCount() < c.sewn) return false;
        faults.faultAnswerTo = "RM";
        faults.splitAnswerAt = 2;
        faults.splitDelayMs = kRestLaterMs;
        armed = true;
      }
      if (splitAt < 0 && faults.faultAnswerTo.empty() && faults.splitAnswerAt < 0) {
        splitAt = tickCount();
      }
      return splitAt >= 0 && tickCount() >= splitAt + c.keyAfterTheSplitMs;
    };
    const Outcome outcome = stopAsAnswersTurnLate(moment, 0);
    std::printf("[ stop     ] %s: STOP %lld ms after the key, the carriage's last move %lld ms\n",
                what.c_str(), static_cast<long long>(outcome.stopMs),
                static_cast<long long>(outcome.lastMoveMs));
    EXPECT_GE(outcome.stopMs, 0) << "no STOP reached the board after the key";
    EXPECT_LE(outcome.stopMs, kStopWithinMs);
    EXPECT_LE(outcome.lastMoveMs, kStopWithinMs);
    EXPECT_FALSE(outcome.stoppedScreenOverAMovingCarriage);
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_FALSE(machine->motor().headRunning());
    nextCase();
  }
}

// The motor board's answers running 250 ms late mid-seam (within a sound cable's worst), a
// stop key pressed on, heads 7, 16 and 22, with the display board's reader now and then held
// on a busy computer: STOP goes twice, and the head goes off right behind them, before the
// panel is told (a frame to the display, drawn out on a busy computer, would keep the head
// running over the standing carriage). The footer says the machine stops all the same.
TEST_F(StopAsAnswersTurnLate, WithTheAnswersLateTheHeadGoesOffRightBehindTheStop) {
  constexpr std::int64_t kLateMs = 250;
  // The STOP once more and the SEW OFF: two frames with their pauses behind the first STOP.
  constexpr std::int64_t kHeadOffWithinMs = 130;
  // The busy display's own held reads included.
  constexpr std::int64_t kStoppingWithinMs = 800;
  for (const int model : {7, 16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 80)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    SimLinkTiming busyDisplay = SimLinkTiming::realistic(static_cast<std::uint64_t>(model) + 1);
    busyDisplay.timedByReader = true;
    busyDisplay.readerStallOneIn = 20;
    busyDisplay.readerStallMs = 150;
    machine->display().setLinkTiming(busyDisplay);
    const Outcome outcome = stopAsAnswersTurnLate(
        [this] {
          // Late well before the key, so that the program has seen them late.
          if (sewnCount() >= 15) machine->motor().faults().sendDelayMs = kLateMs;
          return sewnCount() >= 30;
        },
        kLateMs, false);
    std::printf("[ stop     ] head %d: STOP %lld ms, the head off %lld ms, STOPPING %lld ms after "
                "the key\n",
                model, static_cast<long long>(outcome.stopMs),
                static_cast<long long>(outcome.headOffMs),
                static_cast<long long>(outcome.stoppingMs));
    ASSERT_GE(outcome.stopMs, 0) << "no STOP reached the board after the key";
    EXPECT_EQ(outcome.stops, 2u) << "the replies were not late at the key";
    ASSERT_GE(outcome.headOffMs, 0) << "the head never went off";
    EXPECT_LE(outcome.headOffMs - outcome.stopMs, kHeadOffWithinMs);
    EXPECT_GE(outcome.stoppingMs, 0) << "the footer never said the machine stops";
    EXPECT_LE(outcome.stoppingMs, kStoppingWithinMs);
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    nextCase();
  }
}

// The writer's answers 500 ms late for 0.4 s mid-seam, heads 7 and 22 (whose head has its own
// time to stop after SEW OFF): the run stops for the answer, which comes while the stop is
// made, so that the run would go on from where the carriage stands. A stop key read in the
// head's time to stop after the answer came keeps the run stopped, on the stopped screen, as one
// read before it does; nothing moves and the head stays off.
TEST_F(StopAsAnswersTurnLate, AKeyReadWhileTheRunStopsForALateAnswerKeepsItStopped) {
  constexpr std::int64_t kLateMs = 500;
  constexpr std::int64_t kLateForMs = 400;
  constexpr std::int64_t kKeyAfterTheSewOffMs = 350;
  for (const int model : {7, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 80)));
    std::int64_t lateFrom = -1, sewOffAt = -1, keyAt = -1;
    std::size_t sewOffs = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimFaults& faults = machine->motor().faults();
      if (lateFrom < 0) {
        if (sewnCount() < 30) return;
        faults.sendDelayMs = kLateMs;
        lateFrom = tickCount();
        sewOffs = commandsLike("SEW OFF");
      }
      if (tickCount() >= lateFrom + kLateForMs) faults.sendDelayMs = 0;
      if (sewOffAt < 0 && commandsLike("SEW OFF") > sewOffs) sewOffAt = tickCount();
      if (sewOffAt >= 0 && keyAt < 0 && tickCount() >= sewOffAt + kKeyAfterTheSewOffMs) {
        keyAt = tickCount();
        machine->display().pressKey(3);
      }
    });
    runTheWorkLookedOn(look);
    ASSERT_GE(keyAt, 0) << "the run did not stop for the late answer";
    EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(faultFlag, 0);
    nextCase();
  }
}

// The motor board's answers late from 15 stitches sewn on (250-700 ms, within a sound cable's
// worst), heads 16 and 22, the motor board's reader held now and then on a busy computer (one
// read in 20 or 50 handed over up to 150 ms late): each late answer is waited for with the head
// off, and the 8-series head started again after one is not switched off for an answer that
// comes as late, nor is the check before the head starts taken for a board gone quiet.
class LateAnswersWithTheMotorReaderHeld : public StopAsAnswersTurnLate {
 protected:
  struct Case {
    int model;
    std::int64_t lateMs;
    int stallOneIn;
    std::uint64_t seed;
  };
  static constexpr Case kCases[] = {{22, 250, 20, 5}, {22, 250, 50, 6}, {16, 250, 20, 7},
                                    {22, 450, 50, 8}, {16, 700, 20, 5}, {22, 700, 20, 6},
                                    {16, 700, 20, 2}};

  // The run from key 8 to its end (or to a stop), `faultFooter` the first footer that says the
  // board failed it.
  // `ready` runs once the machine stands ready to sew, before key 8.
  void runLate(const Case& c, std::string& faultFooter, const std::function<void()>& ready = {}) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 80)));
    if (ready) ready();
    machine->setLinkTiming(SimLinkTiming::realistic(c.seed));
    SimLinkTiming busy = SimLinkTiming::realistic(c.seed);
    busy.timedByReader = true;
    busy.readerStallOneIn = c.stallOneIn;
    busy.readerStallMs = 150;
    machine->motor().setLinkTiming(busy);
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      if (sewnCount() >= 15) machine->motor().faults().sendDelayMs = c.lateMs;
      for (const char* fault : {kNoPositionFooter, kNotArrivedFooter}) {
        if (faultFooter.empty() && footer().find(fault) != std::string::npos) faultFooter = footer();
      }
    });
    runTheWorkLookedOn(look);
  }

  // The longest the head ran over the standing carriage where a STOP came (the stop stood the
  // carriage there, or found it standing), until the head went off or the carriage moved on.
  static std::int64_t longestHeadOverTheCarriageAtAStop(const MotorTimeline& timeline) {
    const auto aStopWithin = [&timeline](std::int64_t from, std::int64_t to) {
      return std::any_of(timeline.frames().begin(), timeline.frames().end(),
                         [from, to](const MotorTimeline::Frame& frame) {
                           return frame.text.starts_with("ST") && frame.at >= from && frame.at <= to;
                         });
    };
    std::int64_t longest = 0;
    for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
      if (run.moveCount() == 0) continue;
      std::vector<MotorTimeline::Stand> stands = timeline.standsWithin(run);
      MotorTimeline::Stand afterTheLastMove;
      afterTheLastMove.from = timeline.moves()[run.endMove - 1].end;
      afterTheLastMove.to = run.off < 0 ? tickCount() : run.off;
      stands.push_back(afterTheLastMove);
      for (const MotorTimeline::Stand& stand : stands) {
        if (aStopWithin(stand.from, stand.to)) longest = std::max(longest, stand.ms());
      }
    }
    return longest;
  }

  static std::string what(const Case& c) {
    return "head " + std::to_string(c.model) + ", answers " + std::to_string(c.lateMs) +
           " ms late, one read in " + std::to_string(c.stallOneIn) + " held";
  }
};

// The same late answers and held reader, with the run's own stops for an answer given up on, and
// a stop key pressed mid-seam or on the section's last stitch (the run resumed to its end): at
// every stop the head goes off with the STOP, whatever frame the held reader draws out, and never
// runs over the carriage the stop stood (or found standing) past the half second. Every stitch
// sewn once, no fault shown.
TEST_F(LateAnswersWithTheMotorReaderHeld, NoStopKeepsTheHeadOverTheStandingCarriage) {
  constexpr std::int64_t kHeadOverAStandMs = 500;
  struct StopCase {
    Case run;
    std::size_t keyAtSewn;  // the stop key once this many stitches are sewn (0: none)
  };
  const StopCase cases[] = {{{16, 250, 20, 7}, 0},  {{22, 250, 20, 5}, 0},
                            {{16, 450, 20, 11}, 40}, {{22, 700, 20, 12}, 40},
                            {{16, 700, 20, 13}, 79}, {{22, 450, 20, 14}, 79}};
  for (const StopCase& c : cases) {
    const std::string stop =
        c.keyAtSewn == 0 ? "no key" : "the key at " + std::to_string(c.keyAtSewn) + " sewn";
    SCOPED_TRACE(what(c.run) + ", " + stop);
    std::string faultFooter;
    std::shared_ptr<MotorTimeline> timeline;
    ASSERT_NO_FATAL_FAILURE(runLate(c.run, faultFooter, [&] {
      timeline = recordTimeline(machine->motor());
      if (c.keyAtSewn != 0) stopOnceSewn(c.keyAtSewn, 1);
    }));
    if (c.keyAtSewn != 0) {
      EXPECT_EQ(currentScreen, kStoppedScreen) << footer();
      resumeToTheEnd();
    }
    const std::int64_t longest = longestHeadOverTheCarriageAtAStop(*timeline);
    std::printf("[ head     ] %s, %s: over the carriage at a stop %lld ms at the longest\n",
                what(c.run).c_str(), stop.c_str(), static_cast<long long>(longest));
    EXPECT_LE(longest, kHeadOverAStandMs);
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    EXPECT_EQ(faultFooter, "");
    expectEveryStitchOnceInPieces();
    machine->motor().setTimeline(nullptr);
    nextCase();
  }
}

TEST_F(LateAnswersWithTheMotorReaderHeld, TheRunSewsOnToItsEnd) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(what(c));
    std::string faultFooter;
    ASSERT_NO_FATAL_FAILURE(runLate(c, faultFooter));
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    EXPECT_EQ(faultFooter, "");
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
