// Where a stopped run goes on from, as the keys of the stopped screen and the screens reached from
// it set it, on the simulated boards and the link's own timing: the resume at the pattern's last
// stitch sews its END tie-off with the head running, and a key whose jog is cut short leaves the
// resume point as it was.

#include "whole_run_fixture.h"

#include "sim/motor_timeline.h"
#include "support/sewn_piece.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr std::int16_t kResumePoint = 1;
constexpr std::int16_t kMotorsOff = 13;

class ResumePlaceKeys : public WholeRunWithTrace {
 protected:
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  // A key pressed once the screen shown stands whole, and what it does done.
  void pressOnce(int key) {
    runFor(1500);
    ASSERT_NO_FATAL_FAILURE(press(key));
    runUntilIdle();
  }

  const std::string& footer() { return machine->display().screen().footer; }

  // The segments sewn (the head running) from entry `from` of the sewn log on.
  std::vector<std::string> sewnSince(std::size_t from) {
    std::vector<std::string> sewn;
    const std::vector<std::string>& log = machine->motor().sewnLog();
    for (std::size_t n = from; n < log.size(); ++n) {
      if (log[n].rfind("sew ", 0) == 0) sewn.push_back(log[n]);
    }
    return sewn;
  }

  std::size_t cutsMade() {
    std::size_t cuts = 0;
    for (const std::string& line : machine->motor().sewnLog()) cuts += line.rfind("cut at ", 0) == 0;
    return cuts;
  }

  // The carriage pushed by hand (the motors off) to about (x, y) in motor counts.
  void pushTo(std::int64_t x, std::int64_t y) {
    constexpr double kCountsPerInch = 8000.0 / 7.0;
    const auto at = machine->motor().encoderCounts();
    push((static_cast<double>(x) - at[0] * 3.125) / kCountsPerInch,
         (static_cast<double>(y) - at[1] * 3.125) / kCountsPerInch);
  }

  // Resume by `key`, and the run sewn on to PATTERN DONE: with what was sewn before the stop,
  // every stitch once.
  void resumeToTheDoneScreen(int key) {
    ASSERT_NO_FATAL_FAILURE(pressOnce(key));
    runUntilIdle();
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    expectEveryStitchOnceInPieces();
  }

  // Head `model` ready to sew `rows` (along X) on the link's timing, the run started and
  // stopped once the carriage is from `from` to `to` counts along stitch 14.
  void sewAndStopAlongStitch14(int model, const std::vector<TestStitch>& rows, std::int64_t from,
                               std::int64_t to) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    const std::int64_t y = rows[13].y1, start14 = rows[13].x1;
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      const auto at = machine->motor().motorCounters();
      return at[1] == y && at[0] > start14 + from && at[0] < start14 + to;
    }));
  }

  // From the stopped screen: Motors Off, the carriage pushed by hand to (x, awayY), a row
  // `y` of the table 2000 counts or so away, and Resume cut short by a key of the sewing screen
  // soon after it set off back (the counters now set from the encoders, off the row): the run
  // stands stopped again, the carriage still well off the row.
  void pushedAwayAndTheWayBackCutShort(std::int64_t x, std::int64_t y, std::int64_t awayY) {
    ASSERT_NO_FATAL_FAILURE(pressOnce(5));
    ASSERT_EQ(currentScreen, kMotorsOff);
    ASSERT_NO_FATAL_FAILURE(pushTo(x, awayY));
    ASSERT_NO_FATAL_FAILURE(pressOnce(4));
    ASSERT_EQ(currentScreen, kStoppedScreen) << footer();
    Timer cut;
    cut.setInterval(1);
    bool cutPressed = false;
    cut.onTick([&] {
      const auto at = machine->motor().motorCounters();
      if (!machine->motor().moving() || at[1] > awayY - 300) return;
      cut.setEnabled(false);
      cutPressed = machine->display().pressKey(3);
    });
    cut.setEnabled(true);
    for (int resumes = 0; resumes < 3 && currentScreen == kStoppedScreen && !cutPressed;
         ++resumes) {
      ASSERT_NO_FATAL_FAILURE(pressOnce(7));
    }
    cut.setEnabled(false);
    ASSERT_TRUE(cutPressed) << "the way back was not under way";
    ASSERT_EQ(currentScreen, kStoppedScreen) << footer();
    ASSERT_GT(machine->motor().motorCounters()[1], y + 100) << "not cut short";
  }

  // The pieces sewn since the sewn log held `from` lines.
  void sewnPiecesSince(std::size_t from, std::vector<SewnPiece>& pieces) {
    for (const std::string& line : sewnSince(from)) {
      const std::optional<SewnPiece> piece = sewnPiece(line);
      ASSERT_TRUE(piece) << line;
      pieces.push_back(*piece);
    }
  }

  static std::string segment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return "sew " + std::to_string(x1) + "," + std::to_string(y1) + " -> " + std::to_string(x2) +
           "," + std::to_string(y2);
  }
};

// Stopped part way along the pattern's last stitch (800 counts long), Motors Off, the carriage
// pushed near the stitch's end and a little off it, Nearest Stitch (the carriage goes to the
// stitch's end), Resume: only the END tie-off is left, and its passes are sewn with the head
// running from the first to the last (never traced with the needle still), then the cut and
// PATTERN DONE. Heads 7, 16 and 22, 2 and 3 passes; with no passes nothing is left to sew and
// the head is not started over the standing carriage.
TEST_F(ResumePlaceKeys, AResumeAtTheLastStitchsEndSewsItsEndTieOffWithTheHeadRunning) {
  struct Case {
    int model;
    int passes;
  };
  const Case cases[] = {{16, 2}, {16, 3}, {7, 2}, {7, 3}, {22, 3}, {7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) + " passes");
    std::vector<TestStitch> rows = sectionsPattern(2, 20, 100, 14);
    TestStitch& last = rows.back();
    last.x2 = last.x1 + 800;
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, rows));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    const std::int64_t startX = last.x1, endX = last.x2, y = last.y1;
    // Part way along the last stitch, its start some 200 counts behind.
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      const auto at = machine->motor().motorCounters();
      return at[1] == y && at[0] > startX + 200 && at[0] < startX + 400;
    }));
    const std::int64_t stoppedAt = machine->motor().motorCounters()[0];
    ASSERT_TRUE(stoppedAt > startX && stoppedAt < endX) << stoppedAt;
    ASSERT_NO_FATAL_FAILURE(pressOnce(5));
    ASSERT_EQ(currentScreen, kMotorsOff);
    ASSERT_FALSE(machine->motor().engaged());
    ASSERT_NO_FATAL_FAILURE(pushTo(endX - 30, y + 20));
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    runUntilIdle();
    ASSERT_EQ(currentScreen, kResumePoint) << footer();
    ASSERT_EQ(resumeStitch, lastStitch);
    ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{endX, y}));
    const std::size_t sewnBefore = machine->motor().sewnLog().size();
    const std::size_t cutsBefore = cutsMade();
    // From Resume on: any time the carriage moves with the needle still.
    int tracedWithTheHeadOff = 0, headOnAStandingCarriage = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      if (motor.moving() && !motor.headRunning()) ++tracedWithTheHeadOff;
      if (c.passes == 0 && motor.headRunning()) ++headOnAStandingCarriage;
    });
    look.setEnabled(true);
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    runUntilIdle();
    look.setEnabled(false);
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    std::vector<std::string> passes;
    for (int pass = 1; pass <= c.passes; ++pass) {
      passes.push_back(pass % 2 != 0 ? segment(endX, y, startX, y) : segment(startX, y, endX, y));
    }
    EXPECT_EQ(sewnSince(sewnBefore), passes);
    EXPECT_EQ(tracedWithTheHeadOff, 0) << "the carriage moved with the needle still";
    EXPECT_EQ(headOnAStandingCarriage, 0);
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(cutsMade(), cutsBefore + 1);
    nextCase();
  }
}

// Nearest Stitch sets the resume point at the end of the stitch before the pattern's last, a
// slow one (sewn at speed 3, so that the resume's ramp ends before it), and Resume No Tie Off
// starts the head there: heads 16 and 22 on the link's timing. The carriage moves within
// kHeadAloneMs of the head's start (the move to where it stands already, of no length, is not
// written as a frame of its own, confirmed while the head runs over it), and the run sews the
// last stitch, nothing in place, to PATTERN DONE.
TEST_F(ResumePlaceKeys, AResumeFromAStitchsEndNeverRunsTheHeadOverTheStandingCarriage) {
  constexpr std::int64_t kHeadAloneMs = 150;
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    std::vector<TestStitch> rows = sectionsPattern(1, 20, 100, 14);
    rows.back().sew = rows.back().machine = 3;
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    SewParameters.tieOffs = 0;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    const TestStitch& beforeLast = rows[rows.size() - 2];
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] { return sewnCount() >= 8; }));
    ASSERT_NO_FATAL_FAILURE(pressOnce(5));
    ASSERT_EQ(currentScreen, kMotorsOff);
    ASSERT_NO_FATAL_FAILURE(pushTo(beforeLast.x2 - 30, beforeLast.y2 + 20));
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    ASSERT_EQ(currentScreen, kResumePoint) << footer();
    ASSERT_EQ(resumeStitch, lastStitch - 1);
    ASSERT_NO_FATAL_FAILURE(pressOnce(4));
    ASSERT_EQ(currentScreen, kStoppedScreen);
    const std::size_t sewnBefore = machine->motor().sewnLog().size();
    const auto timeline = recordTimeline(machine->motor());
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    runUntilIdle();
    machine->motor().setTimeline(nullptr);
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    const TestStitch& last = rows.back();
    EXPECT_EQ(sewnSince(sewnBefore),
              std::vector<std::string>{segment(last.x1, last.y1, last.x2, last.y2)});
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_FALSE(runs.empty());
    const MotorTimeline::HeadRun& run = runs.front();
    std::int64_t firstMoveAt = -1;
    for (std::size_t k = run.firstMove; k < run.endMove && firstMoveAt < 0; ++k) {
      if (timeline->moves()[k].steps > 0) firstMoveAt = timeline->moves()[k].start;
    }
    ASSERT_GE(firstMoveAt, 0) << "the head ran over a carriage that never moved";
    std::printf("[ resume   ] head %d: the carriage moved %lld ms after the head started\n", model,
                static_cast<long long>(firstMoveAt - run.on));
    EXPECT_LE(firstMoveAt - run.on, kHeadAloneMs);
    nextCase();
  }
}

// Stopped part way along stitch 14 (of 600 counts, the table starting 10 counts inside the
// area's left edge), then a key that sets the resume point or brings the carriage back to the
// run, cut short on its way by another key (or refused): Nearest Stitch after a push near
// stitch 26 at three moments of its jog, Step Forward and Step Back along stitch 14, Return to
// Work after the bobbin, Resume Here refused as the needle's step would shift the table past
// the area's edge. The resume point stays stitch 14, the screen the key was pressed on stays
// (Motors Off with the motors off on the board), and Resume, once the key's screen is left as
// the operator leaves it, sews from where the stop left the carriage: every stitch once, none
// left out and none sewn twice.
TEST_F(ResumePlaceKeys, AKeyCutShortOnItsWayLeavesTheResumePointAsItWas) {
  enum class Key { nearestStitch, stepForward, stepBack, returnToWork, resumeHere };
  struct Case {
    const char* what;
    int model;
    Key key;
    double share;  // of the way, where the key cuts it short
  };
  const Case cases[] = {
      {"Nearest Stitch as it starts", 16, Key::nearestStitch, 0.1},
      {"Nearest Stitch half way", 22, Key::nearestStitch, 0.5},
      {"Nearest Stitch near its end", 7, Key::nearestStitch, 0.75},
      {"Step Forward", 16, Key::stepForward, 0.4},
      {"Step Back", 22, Key::stepBack, 0.4},
      {"Return to Work", 7, Key::returnToWork, 0.5},
      {"Resume Here refused", 16, Key::resumeHere, 0},
  };
  constexpr std::int32_t kLength = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(c.model));
    std::vector<TestStitch> rows = sectionsPattern(2, 30, kLength, 8);
    for (TestStitch& row : rows) {
      row.x1 -= 990;
      row.x2 -= 990;
    }
    ASSERT_NO_FATAL_FAILURE(sewAndStopAlongStitch14(c.model, rows, 20, 100));
    const std::int64_t y = rows[13].y1, start14 = rows[13].x1;
    ASSERT_EQ(resumeStitch, 14);
    const auto stoppedAt = machine->motor().motorCounters();
    ASSERT_TRUE(stoppedAt[0] > start14 && stoppedAt[0] < start14 + kLength - 200)
        << stoppedAt[0];
    // The key that cuts the jog short, pressed once `moment` holds.
    std::function<bool(const std::array<std::int64_t, 2>&)> moment;
    Timer cut;
    cut.setInterval(1);
    bool cutPressed = false;
    std::string footerOnTheWay, titleOnTheWay;
    cut.onTick([&] {
      if (!machine->motor().moving() || !moment(machine->motor().motorCounters())) return;
      cut.setEnabled(false);
      footerOnTheWay = footer();
      titleOnTheWay = machine->display().screen().title;
      cutPressed = machine->display().pressKey(4);
    });
    std::int16_t keyScreen = kResumePoint;
    switch (c.key) {
      case Key::nearestStitch: {
        ASSERT_NO_FATAL_FAILURE(pressOnce(5));
        keyScreen = kMotorsOff;
        // Near the end of stitch 26, 600 counts off the row.
        const std::int64_t toX = rows[25].x2, fromY = y - 600;
        ASSERT_NO_FATAL_FAILURE(pushTo(toX - 10, fromY));
        moment = [&c, fromY](const auto& at) { return at[1] > fromY + c.share * 600; };
        cut.setEnabled(true);
        ASSERT_NO_FATAL_FAILURE(pressOnce(8));
        break;
      }
      case Key::stepForward:
      case Key::stepBack: {
        ASSERT_NO_FATAL_FAILURE(pressOnce(1));
        const bool forward = c.key == Key::stepForward;
        // To the start of stitch 15 (the end of 14), or of 13.
        const std::int64_t to = forward ? start14 + kLength : start14 - kLength;
        const std::int64_t from = stoppedAt[0];
        moment = [&c, from, to](const auto& at) {
          return std::abs(at[0] - from) > c.share * std::abs(to - from);
        };
        cut.setEnabled(true);
        ASSERT_NO_FATAL_FAILURE(pressOnce(forward ? 6 : 2));
        break;
      }
      case Key::returnToWork: {
        ASSERT_NO_FATAL_FAILURE(pressOnce(1));
        ASSERT_NO_FATAL_FAILURE(pressOnce(3));
        ASSERT_NO_FATAL_FAILURE(pressOnce(8));
        runUntilIdle();
        keyScreen = 3;
        ASSERT_EQ(currentScreen, keyScreen);
        const std::int64_t away = machine->motor().motorCounters()[0];
        moment = [&c, away, &stoppedAt](const auto& at) {
          return std::abs(at[0] - away) > c.share * std::abs(stoppedAt[0] - away);
        };
        cut.setEnabled(true);
        ASSERT_NO_FATAL_FAILURE(pressOnce(8));
        break;
      }
      case Key::resumeHere:
        ASSERT_NO_FATAL_FAILURE(pressOnce(1));
        ASSERT_NO_FATAL_FAILURE(pressOnce(7));
        keyScreen = 65;
        ASSERT_EQ(currentScreen, keyScreen);
        // One step of the needle towards the left edge: the table's first stitch would leave
        // the area.
        ASSERT_NO_FATAL_FAILURE(pressOnce(5));
        ASSERT_NO_FATAL_FAILURE(pressOnce(8));
        EXPECT_NE(footer().find(kOutsideAreaFooter), std::string::npos) << footer();
        break;
    }
    runUntilIdle();
    cut.setEnabled(false);
    const auto cutAt = machine->motor().motorCounters();
    if (c.key != Key::resumeHere) {
      ASSERT_TRUE(cutPressed) << "the jog was not under way";
    }
    EXPECT_EQ(currentScreen, keyScreen) << footer();
    EXPECT_EQ(resumeStitch, 14);
    if (c.key == Key::nearestStitch) {
      // The title no longer says the motors are off while they take the carriage, the footer
      // says where it goes, and once the jog is cut short the screen's own title comes back,
      // the footer saying why the carriage stands where it does.
      EXPECT_EQ(titleOnTheWay.find("MOTORS OFF"), std::string::npos) << titleOnTheWay;
      EXPECT_NE(titleOnTheWay.find("NEAREST STITCH"), std::string::npos) << titleOnTheWay;
      EXPECT_EQ(footerOnTheWay.rfind("GOING TO STITCH", 0), 0u) << footerOnTheWay;
      EXPECT_NE(machine->display().screen().title.find("MOTORS OFF"), std::string::npos)
          << machine->display().screen().title;
      EXPECT_EQ(footer().rfind("STOPPED BY A KEY", 0), 0u) << footer();
      EXPECT_LT(cutAt[1], y - 20) << "not cut short";
      EXPECT_FALSE(machine->motor().engaged()) << "the Motors Off screen over engaged motors";
      EXPECT_FALSE(motorsEnabled);
    } else if (c.key != Key::resumeHere) {
      EXPECT_GT(std::abs(cutAt[0] - stoppedAt[0]), 20) << "not cut short";
    }
    // On as the operator goes on: back to the stopped screen (Return to Work pressed again),
    // then Resume.
    if (c.key == Key::returnToWork) {
      ASSERT_NO_FATAL_FAILURE(pressOnce(8));
      runUntilIdle();
      ASSERT_EQ(currentScreen, kResumePoint) << footer();
    }
    if (currentScreen != kResumePoint) {
      ASSERT_NO_FATAL_FAILURE(pressOnce(4));
      ASSERT_EQ(currentScreen, kStoppedScreen);
    }
    ASSERT_NO_FATAL_FAILURE(resumeToTheDoneScreen(currentScreen == kResumePoint ? 8 : 7));
    nextCase();
  }
}

// Stopped mid-way along stitch 14, the resume point screen, the head's keys and Move Away, cut
// short by a key some 0.7 in off the work (the bobbin screen stays); Move Away again, then
// Return to Work: the carriage comes back to where the stop left it, not to where the first
// Move Away was cut short, and Resume sews on from there, every stitch once. Heads 16 and 22
// on the link's timing; once with Move Away cut short twice.
TEST_F(ResumePlaceKeys, ReturnToWorkAfterAMoveAwayCutShortComesBackToTheWork) {
  constexpr std::int16_t kBobbin = 32, kMovedAway = 3;
  struct Case {
    int model;
    int cutsShort;  // Move Aways cut short before the one that gets away
  };
  const Case cases[] = {{16, 1}, {22, 1}, {16, 2}};
  constexpr std::int64_t kCutShortCounts = 800;  // some 0.7 in
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", Move Away cut short " +
                 std::to_string(c.cutsShort) + " times");
    const std::vector<TestStitch> rows = sectionsPattern(2, 30, 300, 8);
    ASSERT_NO_FATAL_FAILURE(sewAndStopAlongStitch14(c.model, rows, 50, 150));
    const auto work = machine->motor().motorCounters();
    ASSERT_NO_FATAL_FAILURE(pressOnce(1));
    ASSERT_EQ(currentScreen, kResumePoint);
    ASSERT_NO_FATAL_FAILURE(pressOnce(3));
    ASSERT_EQ(currentScreen, kBobbin);
    for (int k = 0; k < c.cutsShort; ++k) {
      const auto from = machine->motor().motorCounters();
      Timer cut;
      cut.setInterval(1);
      bool cutPressed = false;
      cut.onTick([&] {
        const auto at = machine->motor().motorCounters();
        if (!machine->motor().moving() || std::abs(at[0] - from[0]) < kCutShortCounts) return;
        cut.setEnabled(false);
        cutPressed = machine->display().pressKey(8);
      });
      cut.setEnabled(true);
      ASSERT_NO_FATAL_FAILURE(pressOnce(8));
      cut.setEnabled(false);
      ASSERT_TRUE(cutPressed) << "Move Away was not under way";
      ASSERT_EQ(currentScreen, kBobbin) << footer();
      ASSERT_GT(std::abs(machine->motor().motorCounters()[0] - work[0]), kCutShortCounts / 2);
    }
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    ASSERT_EQ(currentScreen, kMovedAway) << footer();
    ASSERT_NO_FATAL_FAILURE(pressOnce(8));
    EXPECT_EQ(currentScreen, kResumePoint) << footer();
    EXPECT_EQ(machine->motor().motorCounters(), work) << "Return to Work did not come back to "
                                                         "the work";
    ASSERT_NO_FATAL_FAILURE(resumeToTheDoneScreen(8));
    nextCase();
  }
}

// Stopped part way along the pattern's last stitch (800 counts long), Motors Off, the carriage
// pushed well away from it, then Resume cut short by a key on its way back (the counters now
// set from the encoders, off the stitch): the next Resume goes back to where the stop left the
// carriage and sews the rest of the stitch, not only what is left at its end. Heads 16 and 22
// on the link's timing.
TEST_F(ResumePlaceKeys, AResumeCutShortOnItsWayBackToTheLastStitchStillSewsItsRest) {
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    std::vector<TestStitch> rows = sectionsPattern(1, 20, 100, 14);
    TestStitch& last = rows.back();
    last.x2 = last.x1 + 800;
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    const std::int64_t startX = last.x1, y = last.y1;
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      const auto at = machine->motor().motorCounters();
      return at[1] == y && at[0] > startX + 200 && at[0] < startX + 400;
    }));
    ASSERT_NO_FATAL_FAILURE(pushedAwayAndTheWayBackCutShort(startX, y, y + 2000));
    ASSERT_NO_FATAL_FAILURE(resumeToTheDoneScreen(7));
    nextCase();
  }
}

// The pattern's last stitch short (40 counts), so that its END tie-off's 3 passes run back over
// the stitch before it too; stopped mid-seam, Resume Point, steps forward up to the last stitch
// (the resume point its start, where the carriage stands), Resume, and a stop mid-way along the
// first pass, over the stitch before: the next Resume sews the rest of the passes from there,
// not the last stitch and the whole knot again. Heads 16 and 22 on the link's timing.
TEST_F(ResumePlaceKeys, AStopOnTheKnotAfterAResumeFromThePickedLastStitchSewsOnlyThePassesLeft) {
  constexpr std::int64_t kShort = 40, kLength = 100;
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    std::vector<TestStitch> rows = sectionsPattern(1, 20, kLength, 14);
    TestStitch& last = rows.back();
    last.x2 = last.x1 + kShort;
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    SewParameters.tieOffs = 3;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    const std::int64_t y = last.y1, a = last.x1 - kLength, b = last.x2;
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] { return sewnCount() >= 8; }));
    ASSERT_NO_FATAL_FAILURE(pressOnce(1));
    ASSERT_EQ(currentScreen, kResumePoint) << footer();
    for (int steps = 0; steps < 20 && resumeStitch < lastStitch; ++steps) {
      ASSERT_NO_FATAL_FAILURE(pressOnce(6));
    }
    ASSERT_EQ(resumeStitch, lastStitch);
    ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{last.x1, y}));
    ASSERT_NO_FATAL_FAILURE(pressOnce(4));
    ASSERT_EQ(currentScreen, kStoppedScreen) << footer();
    // Mid-way along the first pass, once the last stitch is sewn.
    const std::string lastSewn = segment(last.x1, y, b, y);
    const std::size_t resumedFrom = machine->motor().sewnLog().size();
    stopKeyOnce([&] {
      const std::vector<std::string> sewn = sewnSince(resumedFrom);
      const auto at = machine->motor().motorCounters();
      return std::find(sewn.begin(), sewn.end(), lastSewn) != sewn.end() &&
             machine->motor().headRunning() && at[0] > a + 30 && at[0] < a + 70;
    });
    ASSERT_NO_FATAL_FAILURE(pressOnce(7));
    ASSERT_FALSE(stopTimer.isEnabled()) << "the moment never came";
    ASSERT_EQ(currentScreen, kStoppedScreen) << footer();
    const std::int64_t stoppedAt = machine->motor().motorCounters()[0];
    const std::size_t sewnBefore = machine->motor().sewnLog().size();
    ASSERT_NO_FATAL_FAILURE(pressOnce(7));
    EXPECT_EQ(currentScreen, kDoneScreen) << footer();
    // The rest of pass 1 (to a), pass 2 (to b) and pass 3 (to a), in pieces.
    std::vector<SewnPiece> pieces;
    ASSERT_NO_FATAL_FAILURE(sewnPiecesSince(sewnBefore, pieces));
    std::int64_t along = 0, atX = stoppedAt;
    for (const SewnPiece& piece : pieces) {
      EXPECT_TRUE(piece.y1 == y && piece.y2 == y && piece.x1 == atX)
          << segment(piece.x1, piece.y1, piece.x2, piece.y2);
      along += std::llabs(piece.x2 - piece.x1);
      atX = piece.x2;
    }
    EXPECT_EQ(atX, a);
    EXPECT_EQ(along, (stoppedAt - a) + 2 * (b - a));
    nextCase();
  }
}

// The pattern's last section a single stitch (100 counts), 3 passes: the run stopped before it
// sewed anything of that section, on the jog there from the section before, or as the head
// started at its stitch and then, the motors off, the carriage pushed well away and the resume
// cut short by a key on its way back (the counters now set from the encoders, off the stitch).
// The next Resume sews the section whole, the START tie-off from the stitch's start, then its
// END tie-off, and PATTERN DONE: not the END tie-off alone from the stitch's end, which leaves
// the seam's start without its knot and the stitch sewn three times instead of six. Heads 16
// and 22 on the link's timing.
TEST_F(ResumePlaceKeys, AStopBeforeTheLastSectionBeganResumesItWhole) {
  constexpr int kPasses = 3;
  enum class Stop { onTheJogThere, asTheHeadStartsThenPushedAway };
  struct Case {
    const char* what;
    Stop stop;
  };
  const Case cases[] = {{"stopped on the jog there", Stop::onTheJogThere},
                        {"stopped as the head started, pushed away, the way back cut short",
                         Stop::asTheHeadStartsThenPushedAway}};
  for (const Case& c : cases) {
    for (int model : {16, 22}) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      std::vector<TestStitch> rows = sectionsPattern(2, 20, 100, 14);
      rows.resize(21);
      const TestStitch last = rows.back();
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
      SewParameters.tieOffs = kPasses;
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      const std::int64_t fromY = rows[19].y2;
      ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
        SimMotorBoard& motor = machine->motor();
        const auto at = motor.motorCounters();
        if (c.stop == Stop::onTheJogThere) {
          return motor.moving() && !motor.headRunning() && at[1] > fromY + 50 &&
                 at[1] < last.y1 - 50;
        }
        return motor.headRunning() && at[0] == last.x1 && at[1] == last.y1;
      }));
      ASSERT_EQ(resumeStitch, lastStitch);
      if (c.stop == Stop::asTheHeadStartsThenPushedAway) {
        ASSERT_NO_FATAL_FAILURE(pushedAwayAndTheWayBackCutShort(last.x1, last.y1, last.y1 + 2000));
      }
      const std::size_t sewnBefore = machine->motor().sewnLog().size();
      for (int resumes = 0; resumes < 3 && currentScreen == kStoppedScreen; ++resumes) {
        ASSERT_NO_FATAL_FAILURE(pressOnce(7));
      }
      runUntilIdle();
      EXPECT_EQ(currentScreen, kDoneScreen) << footer();
      // Every piece sewn since lies along the last stitch; the first begins at its start.
      std::vector<SewnPiece> pieces;
      ASSERT_NO_FATAL_FAILURE(sewnPiecesSince(sewnBefore, pieces));
      ASSERT_FALSE(pieces.empty());
      std::int64_t along = 0;
      for (const SewnPiece& piece : pieces) {
        EXPECT_TRUE(piece.y1 == last.y1 && piece.y2 == last.y1 &&
                    std::min(piece.x1, piece.x2) >= last.x1 &&
                    std::max(piece.x1, piece.x2) <= last.x2)
            << segment(piece.x1, piece.y1, piece.x2, piece.y2);
        along += std::llabs(piece.x2 - piece.x1);
      }
      const SewnPiece& first = pieces.front();
      EXPECT_EQ(segment(first.x1, first.y1, first.x2, first.y2),
                segment(last.x1, last.y1, last.x2, last.y2));
      EXPECT_EQ(along, 2 * kPasses * (last.x2 - last.x1));
      nextCase();
    }
  }
}

}  // namespace
}  // namespace farnolia
