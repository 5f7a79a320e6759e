// Whole runs on heads 16 and 22, on the link's timing, with one answer of the motor board's
// 500-800 ms late (a sound cable's worst): at a section's END tie-off, between the tie-off and
// the cut, at the head's QUERY as a section starts, in the next section's START tie-off and
// mid-seam. The run goes on by itself to
// the done screen: no footer ever says why a run stopped, the stopped screen never stands, the
// head never runs over a standing carriage for over 0.5 s, and every stitch lies on the table.

#include "whole_run_fixture.h"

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

class LateAnswerRun : public WholeRun {
 protected:
  static constexpr int kPerSection = 12;
  static constexpr int kPasses = 2;

  enum class Where { endTieOff, beforeTheCut, sectionStartQuery, startTieOff, midSeam };
  struct Case {
    int model;
    Where where;
    std::int64_t lateMs;
    // More passes than a frame holds: the START tie-off asks where the carriage is.
    int passes = kPasses;
  };

  static const char* nameOf(Where where) {
    switch (where) {
      case Where::endTieOff:
        return "the END tie-off";
      case Where::beforeTheCut:
        return "before the cut";
      case Where::sectionStartQuery:
        return "the QUERY at section 2's start";
      case Where::startTieOff:
        return "section 2's START tie-off";
      case Where::midSeam:
        return "mid-seam";
    }
    return "";
  }

  // The question whose answer is made late, and the moment the fault is armed for it (the
  // sewn path counts the START tie-off's passes first).
  const char* questionOf(Where where) const {
    return where == Where::sectionStartQuery ? "^QY" : where == Where::beforeTheCut ? "^R" : "^RM";
  }
  bool momentOf(Where where) {
    switch (where) {
      case Where::endTieOff:
        return sewnCount() >= kPasses + kPerSection;
      case Where::beforeTheCut:
        return sewnCount() >= 2 * kPasses + kPerSection && !machine->motor().headRunning();
      case Where::sectionStartQuery:
        return !cutsMade().empty();
      case Where::startTieOff:
        return !cutsMade().empty() && machine->motor().headRunning();
      case Where::midSeam:
        return sewnCount() >= kPasses + 5;
    }
    return false;
  }

  // The motor board answers the question of `where` lateMs late, once.
  void answerLate(Where where, std::int64_t lateMs) {
    SimFaults& faults = machine->motor().faults();
    faults.lateAnswerMs = lateMs;
    faults.faultAnswerTo = questionOf(where);
  }

  // Starts the run by key 8 of the at-start screen and runs on until 2 s after the sewing
  // screen left, `look` looking on all along.
  void sewLookedOn(Timer& look) {
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(2000);
    look.setEnabled(false);
  }

  // Sews as sewLookedOn does, with a stop key: `strike` is asked on every look until it answers
  // that it struck the fault, and the key is pressed keyAfterMs after the time `since` first gives
  // from then on (-1 while there is none). The first footer that says why a run stopped goes to
  // faultFooter. Answers whether the key was pressed.
  bool sewWithAStopKey(const std::function<bool()>& strike,
                       const std::function<std::int64_t()>& since, std::int64_t keyAfterMs,
                       std::string& faultFooter) {
    bool struck = false;
    std::int64_t from = -1;
    bool keyPressed = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      noteAFaultFooter(faultFooter);
      if (!struck) struck = strike();
      if (struck && from < 0) from = since();
      if (from >= 0 && !keyPressed && tickCount() >= from + keyAfterMs) {
        keyPressed = machine->display().pressKey(3);
      }
    });
    sewLookedOn(look);
    return keyPressed;
  }

  // The first footer shown that says why a run stopped, kept in `seen` ("" until one shows).
  void noteAFaultFooter(std::string& seen) {
    const std::string footer = machine->display().screen().footer;
    for (const char* fault :
         {kNoPositionFooter, kNotArrivedFooter, kFrameRefusedFooter, kOffThePathFooter}) {
      if (seen.empty() && footer.find(fault) != std::string::npos) seen = footer;
    }
  }

  // Ready at the first stitch of two sections with END and START tie-offs and a cut at the trim;
  // the head's first start on the machine is over (its 3 s wait does not come again).
  void ready(int model, std::uint64_t seed, int passes = kPasses) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kPerSection)));
    SewParameters.tieOffs = passes;
    autoTrimCut = -1;
    headStartDelayPending = 0;
    machine->setLinkTiming(SimLinkTiming::realistic(seed));
    runFor(500);
    machine->motor().clearLogs();
  }
};

TEST_F(LateAnswerRun, AnAnswerASoundCableBringsLateNeverEndsTheRun) {
  std::vector<Case> cases;
  for (const Where where : {Where::endTieOff, Where::beforeTheCut, Where::sectionStartQuery,
                            Where::startTieOff, Where::midSeam}) {
    for (const std::int64_t lateMs : {500, 650, 800}) {
      cases.push_back({22, where, lateMs, where == Where::startTieOff ? 5 : kPasses});
    }
  }
  cases.push_back({16, Where::endTieOff, 800});
  cases.push_back({16, Where::startTieOff, 650, 5});
  cases.push_back({16, Where::midSeam, 800});
  std::uint64_t seed = 11;
  for (const Case& c : cases) {
    const std::string what = "head " + std::to_string(c.model) + ", " + nameOf(c.where) + ", " +
                             std::to_string(c.lateMs) + " ms late";
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(ready(c.model, ++seed, c.passes));
    const std::shared_ptr<MotorTimeline> timeline = recordTimeline(machine->motor());
    bool struck = false;
    std::string faultFooter;
    bool stoppedScreen = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      noteAFaultFooter(faultFooter);
      stoppedScreen = stoppedScreen || currentScreen == kStoppedScreen;
      if (struck || !momentOf(c.where)) return;
      answerLate(c.where, c.lateMs);
      struck = true;
    });
    ASSERT_NO_FATAL_FAILURE(sewLookedOn(look));
    EXPECT_TRUE(struck);
    EXPECT_TRUE(machine->motor().faults().faultAnswerTo.empty()) << "the question never went out";
    EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
    EXPECT_EQ(faultFooter, "");
    EXPECT_FALSE(stoppedScreen);
    EXPECT_LE(longestHeadOverAStandingCarriage(*timeline), 500);
    expectOnlyTableStitches();
    expectEachPlaceCutOnce(2);
    machine->motor().setTimeline(nullptr);
    nextCase();
  }
}

// A stop key pressed while the run stops for an answer 800 ms late mid-seam (the carriage
// halted and the head off, the answer awaited as long as a sound cable takes): before the
// answer comes, or once it came and the stop still reads the carriage. The run stands stopped
// as the key asked, and no footer says that the board did not answer: it did.
TEST_F(LateAnswerRun, AStopKeyWhileTheRunWaitsForALateAnswerStopsItWithoutAFault) {
  std::uint64_t seed = 70;
  for (const int model : {22, 16}) {
    for (const std::int64_t keyAfterMs : {50, 450, 800}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", the key " + std::to_string(keyAfterMs) +
                   " ms after the run's own STOP");
      ASSERT_NO_FATAL_FAILURE(ready(model, ++seed));
      std::string faultFooter;
      const bool keyPressed = sewWithAStopKey(
          [this] {
            if (!momentOf(Where::midSeam)) return false;
            answerLate(Where::midSeam, 800);
            return true;
          },
          [this]() -> std::int64_t {
            const std::vector<std::string>& commands = machine->motor().commandLog();
            const bool ownStop =
                std::find(commands.begin(), commands.end(), "STOP") != commands.end();
            return ownStop ? tickCount() : -1;
          },
          keyAfterMs, faultFooter);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(keyPressed) << "the run never stopped for the late answer";
      EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
      EXPECT_EQ(faultFooter, "");
      nextCase();
    }
  }
}

// As section 2's head 22 is to start (its foot down), the board is asked whether the way is
// clear, and its answer comes 600 ms late (a sound cable's worst, or a reader held on a busy
// computer). A stop key pressed while that answer is awaited, soon after the question or just
// before the answer: the run stands stopped as the key asked, and no footer says that the board
// did not answer.
TEST_F(LateAnswerRun, AStopKeyWhileTheBoardIsAskedBeforeTheHeadStartsIsNoSilentBoard) {
  std::uint64_t seed = 90;
  for (const std::int64_t keyAfterMs : {40, 300, 550}) {
    SCOPED_TRACE("the key " + std::to_string(keyAfterMs) + " ms after the question");
    ASSERT_NO_FATAL_FAILURE(ready(22, ++seed));
    SimFaults& faults = machine->motor().faults();
    std::string faultFooter;
    const bool keyPressed = sewWithAStopKey(
        [this, &faults] {
          // On at section 2's start with the foot down: the next position question is the one
          // asked before the head starts.
          const std::vector<std::string>& commands = machine->motor().commandLog();
          if (cutsMade().empty() || commands.empty() || commands.back() != "FOOT DOWN") {
            return false;
          }
          faults.lateAnswerMs = 600;
          faults.faultAnswerTo = "^RM";
          return true;
        },
        [&faults]() -> std::int64_t { return faults.faultAnswerTo.empty() ? tickCount() : -1; },
        keyAfterMs, faultFooter);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(keyPressed) << "the question before section 2's head start never went out";
    EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    EXPECT_EQ(faultFooter, "");
    EXPECT_FALSE(machine->motor().headRunning());
    nextCase();
  }
}

// A busy computer whose display reader is held now and then (one read in 3 handed over up to
// 150 ms late, a frame to the display waiting with it), heads 7, 16 and 22. At each section's
// end the END tie-off is carried out behind the seam and the carriage stands under the running
// head: SEW OFF goes before the footer that says the cut comes, so that no frame to the display
// keeps the head running over the standing carriage. The run goes on to the done screen.
TEST_F(LateAnswerRun, ABusyDisplayNeverKeepsTheHeadRunningAtASectionsEnd) {
  constexpr std::int64_t kHeadOverAStandMs = 300;
  std::uint64_t seed = 120;
  for (const int model : {7, 16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(ready(model, ++seed));
    SimLinkTiming busyDisplay = SimLinkTiming::realistic(seed + 50);
    busyDisplay.timedByReader = true;
    busyDisplay.readerStallOneIn = 3;
    busyDisplay.readerStallMs = 150;
    machine->display().setLinkTiming(busyDisplay);
    const std::shared_ptr<MotorTimeline> timeline = recordTimeline(machine->motor());
    int cutFootersOverTheHead = 0;
    bool cutFooterShown = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const bool shown = machine->display().screen().footer.find(kAutoCutFooter) == 0;
      if (shown && !cutFooterShown && machine->motor().headRunning()) ++cutFootersOverTheHead;
      cutFooterShown = shown;
    });
    ASSERT_NO_FATAL_FAILURE(sewLookedOn(look));
    EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
    EXPECT_EQ(cutFootersOverTheHead, 0);
    const std::int64_t longest = longestHeadOverAStandingCarriage(*timeline);
    std::printf("[ head     ] head %d: over a standing carriage %lld ms at the longest\n", model,
                static_cast<long long>(longest));
    EXPECT_LE(longest, kHeadOverAStandMs);
    expectEachPlaceCutOnce(2);
    machine->motor().setTimeline(nullptr);
    nextCase();
  }
}

// A busy computer, on heads 7, 16 and 22, while the board answers on time: the program's thread
// held up now and then (a long redraw, the thread kept from a core: 120-900 ms in which nothing
// reads the boards), or the reader's thread of each device kept from a core (one read in 100
// handed over up to 150 ms after it returned, the calls it runs for the program waiting with
// it). What came meanwhile is judged by when it came, not by when it was read; a motor frame
// whose end (where the board takes it) was held up is taken when it ended; two readings alike
// taken far apart, or at the turn of a tie-off's passes, are confirmed by a third before the
// carriage is taken for one standing; a key's two bytes read apart are one key, and a key byte
// is not taken for one alone while its partner may wait unread (the stop key of seed 3659 was
// lost so). The run goes on to the done screen with no footer saying why a run stopped, or
// stops where a stop key asks with none.
TEST_F(LateAnswerRun, AThreadHeldUpWhileTheAnswersComeOnTimeNeverStopsTheRun) {
  struct Case {
    int model;
    std::int64_t heldMs;
    std::int64_t everyMs;
    std::uint64_t seed = 0;  // 0: the next of the table's own
    std::int64_t readerStallMs = 0;
    std::size_t stopAfter = 0;  // a stop key once this many stitches after the tie-off are sewn
  };
  const Case cases[] = {{22, 150, 400}, {22, 300, 700}, {22, 400, 900}, {22, 600, 1000},
                        {22, 900, 1500}, {16, 600, 1000}, {16, 300, 700}, {7, 300, 700},
                        {16, 149, 231, 7}, {22, 120, 190, 80}, {22, 149, 231, 7},
                        {16, 140, 250, 9, 0, 6}, {22, 140, 250, 9, 0, 6},
                        {22, 0, 0, 316, 150}, {16, 0, 0, 340, 150}, {7, 0, 0, 364, 150},
                        {7, 0, 0, 3659, 150, 9}};
  std::uint64_t seed = 40;
  for (const Case& c : cases) {
    const std::uint64_t caseSeed = c.seed != 0 ? c.seed : ++seed;
    SCOPED_TRACE("head " + std::to_string(c.model) + ", seed " + std::to_string(caseSeed) +
                 (c.heldMs > 0 ? ", held " + std::to_string(c.heldMs) + " ms every " +
                                     std::to_string(c.everyMs) + " ms"
                               : "") +
                 (c.readerStallMs > 0
                      ? ", reads held up to " + std::to_string(c.readerStallMs) + " ms"
                      : "") +
                 (c.stopAfter > 0 ? ", a stop key mid-seam" : ""));
    ASSERT_NO_FATAL_FAILURE(ready(c.model, caseSeed));
    if (c.readerStallMs > 0) {
      SimLinkTiming busy = SimLinkTiming::realistic(caseSeed);
      busy.timedByReader = true;
      busy.readerStallOneIn = 100;
      busy.readerStallMs = c.readerStallMs;
      machine->setLinkTiming(busy);
    }
    std::string faultFooter;
    Timer look, hold;
    look.setInterval(1);
    look.onTick([&] { noteAFaultFooter(faultFooter); });
    look.setEnabled(true);
    hold.setInterval(c.everyMs);
    hold.onTick([&] {
      if (machineBusy()) sleepMs(c.heldMs);
    });
    hold.setEnabled(c.heldMs > 0);
    if (c.stopAfter > 0) {
      const std::size_t stopAt = static_cast<std::size_t>(kPasses) + c.stopAfter;
      stopKeyOnce([this, stopAt] { return sewnCount() >= stopAt; });
    }
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(2000);
    hold.setEnabled(false);
    look.setEnabled(false);
    EXPECT_EQ(currentScreen, c.stopAfter > 0 ? kStoppedScreen : kDoneScreen)
        << machine->display().screen().footer;
    EXPECT_EQ(faultFooter, "");
    if (c.stopAfter == 0) expectOnlyTableStitches();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
