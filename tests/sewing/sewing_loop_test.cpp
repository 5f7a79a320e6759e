// The sewing loop on the simulated boards: tie-offs (from where the carriage stands), the stop and where it resumes, the
// 8-series head's diagnosis, the resume ramp, trims, and whole runs stopped by key.

#include "sewing_fixture.h"
#include "whole_run_fixture.h"

#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "sim/motor_timeline.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include "sewing/run_stop.h"
#include "sewing/sewing_trace.h"

namespace farnolia {
namespace {

class SewingLoopOnSim : public SewingOnSim {};

TEST_F(SewingLoopOnSim, TieOffPassesByKindAndStitchLength) {
  connectCalibrated(5);
  // The START tie-off starts the head only with the carriage on its stitch.
  motorsOnAndCarriageAt(1100, 1000);
  struct Case {
    const char* kind;
    std::int32_t length;   // of stitch 2, along X from (1100, 1000)
    bool firstOfSection;   // stitch 1 is a trim: stitch 2 starts a section
    bool fromTheEnd = false;  // the carriage stands on stitch 2's end (where a stop left it)
  };
  const Case cases[] = {{"START", 75, false},      {"START", 76, false}, {"END", 75, false},
                        {"END", 76, false},        {"END", 75, true},    {"END", 76, true},
                        {"START", 76, false, true}};
  for (const Case& c : cases) {
    for (std::int16_t passes = 0; passes <= 5; ++passes) {
      SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.length) + " passes " +
                   std::to_string(passes) + (c.firstOfSection ? " first" : "") +
                   (c.fromTheEnd ? " from the end" : ""));
      const bool start = std::string(c.kind) == "START";
      if (start) motorsOnAndCarriageAt(c.fromTheEnd ? 1100 + c.length : 1100, 1000);
      const int speed1 = c.firstOfSection ? -8 : 8;
      fillTable({{1000, 1000, 1100, 1000, speed1, speed1},
                 {1100, 1000, 1100 + c.length, 1000, 8, 8},
                 {1100 + c.length, 1000, 1300, 1000, 8, 8}});
      SewParameters.tieOffs = passes;
      machine->motor().clearLogs();
      tieOff(2, c.kind);
      runFor(100);
      const std::string end = moveLine(1100 + c.length, 1000, "CC");
      const std::string begin = moveLine(1100, 1000, "CC");
      const std::string before = moveLine(1000, 1000, "CC");
      // From the stitch's end a first pass there would stitch in place: they go back first.
      const std::string startOdd = c.fromTheEnd ? begin : end;
      const std::string startEven = c.fromTheEnd ? end : begin;
      const std::string odd =
          start ? startOdd : (c.length <= 75 && !c.firstOfSection ? before : begin);
      const std::string even = start ? startEven : end;
      std::vector<std::string> expected;
      for (int p = 1; p <= passes; ++p) expected.push_back(p % 2 ? odd : even);
      EXPECT_EQ(motorCommands("MOVE"), expected);
      // START switches the head on and sets the tie-off speed even without passes.
      const std::vector<std::string> speed = motorCommands("SEW SPEED");
      EXPECT_EQ(speed.size(), start ? 1u : 0u);
      EXPECT_EQ(sewState, start ? 1 : 0);
      sewOff();
    }
  }
}

// The 8-series head's own wait after its first start (3 s) counts from when the head may have
// started running, on the link's timing: an answer the cable holds back, or a frame the board
// refuses (the whole start sent again, the head already running from the first ACTIVATE; a
// refusal read during the wait has the start sent again at once, not after it), never keeps
// the head running longer over the standing carriage; nor is the wait cut short.
TEST_F(SewingLoopOnSim, TheEightSeriesHeadsFirstWaitCountsFromItsStart) {
  constexpr std::int64_t kHeadsOwnStartMs = 3000;
  constexpr std::int64_t kFirstMoveWithinMs = 250;  // the first frame of moves, a stitch or two
  struct Case {
    const char* what;
    std::function<void(SimFaults&)> fault;
  };
  const Case cases[] = {
      {"sound cable", [](SimFaults&) {}},
      {"answers 650 ms late", [](SimFaults& f) { f.sendDelayMs = 650; }},
      {"FOOT DOWN refused", [](SimFaults& f) { f.refuseFrame = "BF0"; }},
      {"QUERY refused", [](SimFaults& f) { f.refuseFrame = "QY"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(22);
    machine->setLinkTiming(SimLinkTiming::realistic(22));
    motorsOnAndCarriageAt(1100, 1000);
    fillTable({{1000, 1000, 1100, 1000, 8, 8}, {1100, 1000, 1200, 1000, 8, 8}});
    SewParameters.tieOffs = 1;
    sendMotorCommand("FOOT DOWN");
    sendMotorCommand("SEND");
    runFor(200);
    sewState = 0;
    headStartDelayPending = -1;
    const auto timeline = recordTimeline(machine->motor());
    c.fault(machine->motor().faults());
    tieOff(2, "START");
    runFor(500);
    machine->motor().setTimeline(nullptr);
    machine->motor().faults() = SimFaults{};
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    ASSERT_FALSE(runs.empty());
    std::int64_t firstMoveAt = -1;
    for (std::size_t k = runs.front().firstMove; k < timeline->moves().size() && firstMoveAt < 0;
         ++k) {
      if (timeline->moves()[k].steps > 0) firstMoveAt = timeline->moves()[k].start;
    }
    ASSERT_GE(firstMoveAt, 0) << "the head ran over a carriage that never moved";
    EXPECT_GE(firstMoveAt - runs.front().on, kHeadsOwnStartMs);
    EXPECT_LE(firstMoveAt - runs.front().on, kHeadsOwnStartMs + kFirstMoveWithinMs);
    sewOff();
    nextCase();
  }
}

// The stop drops the moves still queued (none of them is written) and stops the carriage where
// it stands with the board's STOP; the run resumes on the stitch it stands on, at its end or
// part way, among those of the section up to the last one written. A carriage found on none
// of them is not taken on trust: the footer says so, and the resume point is the stitch the
// carriage was last seen on (here none was: the section's first), where Resume leaves the
// operator to choose where to go on.
TEST_F(SewingLoopOnSim, StopDropsQueuedMovesAndResumesWhereTheCarriageStands) {
  connectCalibrated(16);
  // Three sections of 6 stitches: 1..6, 7..12, 13..18.
  fillTable(sectionsPattern(3, 6));
  struct Case {
    std::int64_t atX, atY;  // where the carriage stands
    std::int32_t stopAt;
    int queued;
    std::int32_t resume;
    bool offThePath;
  };
  const Case cases[] = {
      {1200, 1300, 10, 2, 8, false},   // at the end of the last stitch written
      {1250, 1300, 10, 1, 9, false},   // part way along it
      {1150, 1300, 10, 0, 8, false},   // short of the last written: the one it stands on
      {1000, 1300, 8, 2, 7, false},    // nothing of the section written: never across the trim
      {1000, 1000, 1, 1, 1, false},    // nor below stitch 1
      {5000, 5000, 10, 0, 7, true},    // elsewhere: back to the section's start, and the footer
  };
  double x = 0, y = 0;
  ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.atX) + "," + std::to_string(c.atY) + " stop at " +
                 std::to_string(c.stopAt) + " queued " + std::to_string(c.queued));
    ASSERT_TRUE(jogCarriageTo(static_cast<double>(c.atX), static_cast<double>(c.atY)));
    commandBuffer.clear();
    machine->motor().clearLogs();
    for (int k = c.queued - 1; k >= 0; --k) {
      sendMotorCommand("Move Abs", "2000", std::to_string(1000 + k), "H", "H");
    }
    ASSERT_EQ(commandBuffer.text().size() / 17, static_cast<std::size_t>(c.queued));
    EXPECT_EQ(stopSewingLoopAt(c.stopAt), kLoopStopped);
    EXPECT_EQ(resumeStitch, c.resume);
    EXPECT_EQ(carriageOffThePath, c.offThePath);
    EXPECT_TRUE(commandBuffer.text().empty());
    EXPECT_EQ(currentScreen, kStoppedScreen);
    runFor(100);
    EXPECT_EQ(machine->display().screen().footer.find(kOffThePathFooter) != std::string::npos,
              c.offThePath)
        << machine->display().screen().footer;
    EXPECT_TRUE(motorCommands("MOVE").empty()) << "queued moves were dropped, not sent";
    EXPECT_EQ(motorCommands("STOP").size(), 1u);
  }
}

// A stop part way along a stitch, a resume from there and a second stop a few counts on. The
// board carries a move out in whole counts, each axis rounded on its own: a stop leaves the
// carriage up to a count off the line, and the resume's move from there leaves it further off
// at the next stop (on this stitch, rising 4 counts in 800, the move from a count below the
// line stays at y 1000 for its first 150 counts). A carriage within a count of the moves it was
// sent along is on its path, and resumes where it stands; one further off, across the stitch or
// the resume's move, is off it, and so is the place the resume's move passes before any resume
// made it.
TEST_F(SewingLoopOnSim, AStopWithinTheBoardsRoundingOfItsMovesIsOnThePath) {
  connectCalibrated(16);
  fillTable({{1000, 1000, 1800, 1004, 8, 8}, {1800, 1004, 1900, 1004, 8, 8},
             {1900, 1004, 2000, 1004, 8, 8}});
  SewParameters.tieOffs = 0;
  const auto expectOnThePath = [this](bool on) {
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_EQ(resumeStitch, 1);
    EXPECT_EQ(carriageOffThePath, !on);
    runFor(100);
    const SimScreen& screen = machine->display().screen();
    EXPECT_EQ(screen.footer.find(kOffThePathFooter) == std::string::npos, on) << screen.footer;
  };
  struct Place {
    std::int64_t x, y;
    bool onThePath;
  };
  const auto stopAt = [&](const std::vector<Place>& places) {
    for (const Place& p : places) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      ASSERT_TRUE(jogCarriageTo(static_cast<double>(p.x), static_cast<double>(p.y)));
      EXPECT_EQ(stopSewingLoopAt(1, 1), kLoopStopped);
      expectOnThePath(p.onThePath);
    }
  };
  // Before any resume: 1.5 counts below the line is off it, a count below is where a stop may
  // leave the carriage (the last place: the resume goes on from there).
  stopAt({{1300, 1000, false}, {1200, 1000, true}});
  Timer stopKey;
  stopKey.setInterval(1);
  stopKey.onTick([&] {
    if (machine->motor().motorCounters()[0] < 1220) return;
    stopKey.setEnabled(false);
    machine->display().pressKey(3);
  });
  stopKey.setEnabled(true);
  press(7);
  runFor(3000);
  ASSERT_FALSE(stopKey.isEnabled()) << "the resume never got on its way";
  const auto at = machine->motor().motorCounters();
  const double across = (static_cast<double>(at[0] - 1000) * 4 - static_cast<double>(at[1] - 1000) * 800) /
                        std::hypot(800.0, 4.0);
  ASSERT_GT(across, 1.0) << "stopped at " << at[0] << "," << at[1];
  {
    SCOPED_TRACE("stopped by key at " + std::to_string(at[0]) + "," + std::to_string(at[1]));
    expectOnThePath(true);
    EXPECT_TRUE(motorsEnabled);
  }
  // Along the resume's move, 1.5 counts below the stitch, and off both.
  stopAt({{1300, 1000, true}, {1300, 1003, false}, {1300, 998, false}, {1100, 999, false}});
}

// A stop before any move of the loop reached the board: the loop began on a stitch the carriage
// already stands on (at the end of trim stitch 6 after a resume there, part way along stitch 9
// after a limit switch), so the run resumes on that stitch, not on the one before, which is
// sewn already, and without waiting for a carriage that is not coming.
TEST_F(SewingLoopOnSim, StopBeforeTheLoopsFirstMoveResumesWhereTheCarriageStands) {
  connectCalibrated(16);
  fillTable(sectionsPattern(3, 6));
  struct Case {
    std::int32_t loopFirst;
    std::int64_t atX, atY;
  };
  const Case cases[] = {{6, 1600, 1000}, {9, 1250, 1300}};
  double x = 0, y = 0;
  ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopFirst);
    ASSERT_TRUE(jogCarriageTo(static_cast<double>(c.atX), static_cast<double>(c.atY)));
    commandBuffer.clear();
    commandBuffer.setLimit(52);
    sendMotorCommand("Move Abs", std::to_string(sewStitchTable(c.loopFirst, 3)),
                     std::to_string(sewStitchTable(c.loopFirst, 4)), "H", "H");
    ASSERT_EQ(commandBuffer.text().size() / 17, 1u);
    const std::int64_t before = tickCount();
    EXPECT_EQ(stopSewingLoopAt(c.loopFirst, c.loopFirst), kLoopStopped);
    EXPECT_EQ(resumeStitch, c.loopFirst);
    EXPECT_LT(tickCount() - before, 5000);
  }
}

// The board refuses the frame that ends a section (1, 2 and 3 are on the board, the trim stitch
// 4 is refused): its refusal is read before the run goes on, the run stops with stitch 4
// counted as not sent and the carriage stopped where it is, on stitch 1, 2 or 3, where it
// resumes; nothing is sewn twice.
TEST_F(SewingLoopOnSim, ARefusalBeforeTheSectionsLastFrameCountsItsMovesAsNotSent) {
  connectCalibrated(16);
  fillTable(sectionsPattern(2, 4));
  ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
  runFor(10000);
  machine->motor().clearLogs();
  Timer damage;
  damage.setInterval(1);
  damage.onTick([&] {
    if (motorCommands("MOVE").size() < 2) return;
    damage.setEnabled(false);
    machine->motor().faults().corruptReceivedByte = 4;
  });
  damage.setEnabled(true);
  sewOn();
  const std::int64_t before = tickCount();
  EXPECT_EQ(sewStitchLoop(1), kLoopStopped);
  EXPECT_FALSE(damage.isEnabled());
  // Stopped at once: on stitch 1, 2 or 3, the last written.
  EXPECT_GE(resumeStitch, 1);
  EXPECT_LE(resumeStitch, 3);
  EXPECT_FALSE(carriageOffThePath);
  EXPECT_LT(tickCount() - before, 10000);
  EXPECT_EQ(motorCommands("MOVE").size(), 3u);
  runFor(100);
  EXPECT_NE(machine->display().screen().footer.find(kFrameRefusedFooter), std::string::npos)
      << machine->display().screen().footer;
}

// A SEW OFF damaged on the cable whose refusal record comes late (after the SEW OFF's own
// checks, delayed on the cable by 525 ms), or comes lost itself (its type letter damaged, or
// cut short), heads 7 and 22, while nothing else reads the motor board (the run paused): the
// refusal, or the record lost in its place, is read and SEW OFF goes again, so the head is off
// within a second, not whenever the next motor command comes.
TEST_F(SewingLoopOnSim, ASewOffRefusedLateOrWithItsRefusalLostIsSentAgain) {
  struct Case {
    const char* what;
    std::int64_t delayMs;
    int damagedAnswerByte;
    int answerCutAfter;
  };
  const Case cases[] = {
      {"refusal late", 525, -1, -1},
      {"refusal's type letter damaged", 0, 0, -1},
      {"refusal late, its type letter damaged", 525, 0, -1},
      {"refusal late and cut short", 525, -1, 5},
  };
  for (const Case& c : cases) {
    for (int model : {7, 22}) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      connectCalibrated(model);
      enableMotors();
      sewOn();
      runFor(1000);
      ASSERT_TRUE(machine->motor().headRunning());
      SimFaults& faults = machine->motor().faults();
      faults.corruptReceivedByte = 2;
      faults.sendDelayMs = c.delayMs;
      faults.corruptSentByte = c.damagedAnswerByte;
      faults.partialAnswerBytes = c.answerCutAfter;
      const std::int64_t asked = tickCount();
      sewOff();
      std::int64_t headOffAt = -1;
      for (int step = 0; step < 5000 && headOffAt < 0; ++step) {
        runFor(1);
        if (!machine->motor().headRunning()) headOffAt = tickCount();
      }
      ASSERT_GE(headOffAt, 0);
      EXPECT_LT(headOffAt - asked, 1000);
      EXPECT_EQ(motorCommands("SEW OFF").size(), 1u) << "the damaged one is not logged";
      machine->motor().faults() = {};
      runFor(3000);
      EXPECT_EQ(motorCommands("SEW OFF").size(), 1u) << "sent again once, for one refusal";
      nextCase();
    }
  }
}

TEST(HeadStopMessage, ChosenFromTheStatusByte) {
  // Bits: 4 thread in order, 8 bobbin in order, 64 running, 128 failed.
  const std::pair<int, const char*> cases[] = {
      {0x4C, ""},
      {0x48, "CHECK THREAD/BOBBIN "},
      {0x44, "CHECK THREAD/BOBBIN "},
      {0x40, "CHECK THREAD/BOBBIN "},
      {0x0C, "SEWING STALLED"},
      {0x8C, "SEWING STALLED"},
      {0xCC, "CHECK CONNECTION"},
      {0xCF, "CHECK CONNECTION"},
  };
  for (const auto& [status, message] : cases) {
    headStatusByte = static_cast<std::int16_t>(status);
    BNstate();
    EXPECT_EQ(headStopMessage(), message) << status;
  }
  headState = {};
  headStatusByte = 0;
  clearStopForFreshStart();
}

TEST_F(SewingLoopOnSim, EightSeriesStopShowsTheFaultOnThePanel) {
  connectCalibrated(22);
  fillTable(sectionsPattern(1, 4));
  machine->motor().head().threadBroken = true;
  enableMotors();
  sewOn();
  runFor(100);
  machine->display().clearLogs();
  EXPECT_EQ(stopSewingLoopAt(2), kLoopStopped);
  const std::vector<std::string> frames = machine->display().frameLog();
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const std::string& frame) {
    return frame.find("CHECK THREAD/BOBBIN") != std::string::npos;
  }));
  EXPECT_EQ(currentScreen, kStoppedScreen);
  sewOff();
}

// The 8-series head's word that it is not running (thread and bobbin in order) names the stop
// SEWING STALLED only when the head gave it while it sewed. Given while the head was off (the
// status a resume reads before it starts the head), the stop the key asked is no stall; given
// as the head starts, before it has spun up, it is forgotten when the stitch loop begins, and
// the key's stop with it is not: the loop writes no move.
TEST_F(SewingLoopOnSim, OnlyAStallTheHeadReportedWhileItSewedIsShownAsStalled) {
  struct Case {
    const char* what;
    bool wordWithTheHeadOn;
    bool keyPressed;
    bool throughTheLoop;  // the stop made by the stitch loop from its first stitch
    const char* title;
  };
  const Case cases[] = {
      {"the head stalled while it sewed", true, false, false, "SEWING STALLED"},
      {"read before the head was started, then the key", false, true, false, "SEWING STOPPED"},
      {"read as the head started, with the key, at the loop", true, true, true, "SEWING STOPPED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(22);
    fillTable(sectionsPattern(1, 40));
    motorsOnAndCarriageAt(1000, 1000);
    runFor(1000);
    constexpr std::int16_t kNotRunning = 0x0C;
    if (!c.wordWithTheHeadOn) {
      headStatusByte = kNotRunning;
      BNstate();
    }
    sewOn();
    if (c.wordWithTheHeadOn) {
      headStatusByte = kNotRunning;
      BNstate();
    }
    if (c.keyPressed) requestSewStop();
    machine->motor().clearLogs();
    machine->display().clearLogs();
    EXPECT_EQ(c.throughTheLoop ? sewStitchLoop(1) : stopSewingLoopAt(2), kLoopStopped);
    EXPECT_TRUE(motorCommands("MOVE").empty());
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_NE(machine->display().screen().title.find(c.title), std::string::npos)
        << machine->display().screen().title;
    EXPECT_EQ(faultFlag, 0);
    nextCase();
  }
}


TEST_F(WholeRun, StopByKeyThenResumeSewsEveryStitchOnce) {
  for (int model : {16, 22}) {
    SCOPED_TRACE(model);
    sewAndStopAt(model, 20);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    const std::int32_t stoppedAt = resumeStitch;
    EXPECT_GT(stoppedAt, 1);
    EXPECT_LT(stoppedAt, lastStitch);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kDoneScreen);
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

// The stop key at moments of a run at about 2.4 in/s (speed 14), heads 7 and 22: the board's
// STOP stands the carriage at once (at most the frame being written is taken after the key),
// the head goes off right after, and a resume sews every stitch once, the stopped one in two
// pieces.
TEST_F(WholeRun, TheStopKeyStandsTheCarriageAtOnceAndThenStopsTheHead) {
  struct Case {
    const char* what;
    // Given the stitches sewn when the run was resumed, if it was.
    std::function<bool(std::optional<std::size_t>)> moment;
    bool stopAndResumeFirst;
  };
  const Case cases[] = {
      {"mid-stitch", [this](auto) { return sewnCount() >= 20; }, false},
      {"at the jump to the next section",
       [this](auto) {
         SimMotorBoard& motor = machine->motor();
         return sewnCount() >= 80 && motor.moving() && !motor.headRunning() &&
                motor.positionInches()[1] > rowY(0) + 0.05;
       },
       false},
      {"in the resume ramp",
       [this](std::optional<std::size_t> sewnAtResume) {
         return sewnAtResume && sewnCount() >= *sewnAtResume + 3;
       },
       true},
  };
  for (int model : {7, 22}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80, 100, 14)));
      std::optional<std::size_t> sewnAtResume;
      const AfterTheMoment after = followFrom(
          [&] { return c.moment(sewnAtResume); },
          [&] { machine->display().pressKey(3); },
          [&] {
            if (c.stopAndResumeFirst) {
              stopOnceSewn(20);
              restartFromFirstStitch();
              ASSERT_EQ(currentScreen, kStoppedScreen);
              sewnAtResume = sewnCount();
              press(7);
            } else {
              restartFromFirstStitch();
            }
          });
      report(what, after);
      ASSERT_TRUE(after.came);
      EXPECT_EQ(currentScreen, kStoppedScreen);
      EXPECT_LE(after.movesWritten, 3u);
      EXPECT_LT(after.standstillMs, 250);
      EXPECT_LE(after.headOffMs, 100);
      EXPECT_FALSE(machine->motor().headRunning());
      resumeToTheEnd();
      expectEveryStitchOnceInPieces();
      nextCase();
    }
  }
}

// Faults of the motor board mid-run, heads 7 and 22, with no tie-offs: a damaged frame of moves
// mid-section, the emergency stop mid-section and once a section's last frame is on the board,
// and the frame holding the last stitches of a section and of the pattern damaged (its refusal
// record comes after the last SEND). The run stops with the
// carriage standing, the head off right after and the footer saying why, never with the done
// screen; once the fault is gone a resume sews the refused stitches and every other once.
TEST_F(WholeRun, ARefusedFrameOrTheEmergencyStopStopsTheRunWithTheHeadOff) {
  struct Case {
    const char* what;
    std::int32_t afterMoves;  // the fault strikes once the board took this many moves
    bool emergencyStop;       // else the next frame of moves arrives damaged
    // The emergency stop stands the carriage without a word to the program, which sees it
    // when the board refuses the next frame or an answer finds the carriage standing short of
    // its moves, whichever comes first; once the section's last frame is on the board there is
    // none left to refuse, and the run sees the carriage stand short of the end.
    std::int64_t headOffMs;
    const char* footer;
    const char* otherFooter = nullptr;  // the other way the same fault may be seen first
  };
  const Case cases[] = {
      {"damaged frame mid-section", 20, false, 100, kFrameRefusedFooter},
      {"emergency stop mid-section", 20, true, 300, kFrameRefusedFooter, kNotArrivedFooter},
      {"emergency stop after a section's last frame", 80, true, 600, kNotArrivedFooter},
      {"a section's last frame damaged", 78, false, 100, kFrameRefusedFooter},
      {"the pattern's last frame damaged", 238, false, 100, kFrameRefusedFooter},
  };
  for (int model : {7, 22}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      // At speed 8 the frames keep the board's queue from running dry, so that the carriage
      // stands by the run's STOP, not for want of moves.
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80, 100, 8)));
      const auto moment = [&] {
        return motorCommands("MOVE").size() >= static_cast<std::size_t>(c.afterMoves);
      };
      const AfterTheMoment after = followFrom(
          moment,
          [&] {
            if (c.emergencyStop) {
              machine->motor().setEmergencyStop(true);
            } else {
              // A byte past the end of the short frames (the questions, STOP, SEW OFF): the
              // next frame of moves is the one damaged.
              machine->motor().faults().corruptReceivedByte = 20;
            }
          },
          [&] { restartFromFirstStitch(); });
      report(what, after);
      ASSERT_TRUE(after.came);
      EXPECT_EQ(currentScreen, kStoppedScreen);
      const std::string& footer = machine->display().screen().footer;
      EXPECT_TRUE(footer.find(c.footer) != std::string::npos ||
                  (c.otherFooter != nullptr && footer.find(c.otherFooter) != std::string::npos))
          << footer;
      // From the moment the fault was armed: the frame it damages comes a little later.
      EXPECT_LT(after.standstillMs, 1000);
      EXPECT_LE(after.headOffMs, c.headOffMs);
      EXPECT_FALSE(machine->motor().headRunning());
      EXPECT_EQ(sewState, 0);
      machine->motor().setEmergencyStop(false);
      resumeToTheEnd();
      expectEveryStitchOnceInPieces();
      nextCase();
    }
  }
}

// A right limit switch knocked in to 4 in from the area's origin: the board stops the carriage
// part way along stitch 36 (4500 -> 4600 counts) and drops its queue. The run stops there
// before it writes more moves, tells which way to move, refuses to resume while the switch
// is set, and once it is clear sews the rest of stitch 36 and on.
TEST_F(WholeRun, LimitSwitchStopsTheRunOnTheStitchItCut) {
  const std::array<double, 2> travel = SimMotorConfig{}.travelInches;
  for (int model : {16, 22}) {
    SCOPED_TRACE(model);
    sewAndStopAt(model, SIZE_MAX, {}, [&] {
      constexpr double kCountsPerInch = 8000.0 / 7.0;
      const double originX = machine->motor().positionInches()[0] -
                             sewStitchTable(1, 1) / kCountsPerInch;
      machine->motor().setTravelInches({originX + 4.0, travel[1]});
    });
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_EQ(machine->motor().limitLog().size(), 1u);
    long long atX = 0, atY = 0;
    ASSERT_EQ(std::sscanf(machine->motor().limitLog().front().c_str(), "right limit at %lld,%lld",
                          &atX, &atY),
              2)
        << machine->motor().limitLog().front();
    EXPECT_GT(atX, 4500);
    EXPECT_LT(atX, 4600);
    EXPECT_EQ(atY, 1000);
    EXPECT_EQ(resumeStitch, 36);
    EXPECT_NE(machine->display().screen().footer.find("MOVE TOWARDS LEFT"), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_EQ(machine->display().screen().backlight, 1);
    // Nothing written after the switch tripped: the carriage still stands on it.
    EXPECT_EQ(machine->motor().motorCounters()[0], atX);

    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kStoppedScreen);
    // Refused where it was asked: the stopped screen with the way off the switch, in red.
    EXPECT_NE(machine->display().screen().footer.find("MOVE TOWARDS LEFT"), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_EQ(machine->display().screen().backlight, 1);
    EXPECT_EQ(machine->motor().motorCounters()[0], atX);
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);

    machine->motor().setTravelInches(travel);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kDoneScreen);
    expectEveryStitchOnce(36, atX, 1000);
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);
    nextCase();
  }
}

// A screen file of the run missing: the program goes on, the run stops safely (the head off,
// nothing more written) and the message names the file. Without the sewing screen the run
// does not start; without the stopped screen a stop still stops, and a resume sews the rest.
TEST_F(WholeRun, AMissingRunScreenStopsTheRunSafelyAndNamesItsFile) {
  struct Case {
    std::int16_t missing;
    const char* file;
  };
  for (const Case& c : {Case{kSewingScreen, "\"Sewing.txt\""},
                        Case{kStoppedScreen, "\"Sewing Stopped.txt\""}}) {
    SCOPED_TRACE(c.file);
    kpScreens[static_cast<std::size_t>(c.missing)].reset();
    dialogs().expectMessage("Screen Files", msgbox::kOk);
    {
      const MachineBusyScope keyAction;  // as when key 8 of the at-start screen runs it
      sewAndStopAt(16, 20);
    }
    runFor(3000);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].prompt.find(c.file), std::string::npos);
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(sewState, 0);
    if (c.missing == kSewingScreen) {
      // The key's screen stays: nothing began, there is no run to resume.
      EXPECT_TRUE(machine->motor().sewnLog().empty());
      EXPECT_EQ(currentScreen, kAtStartScreen);
      EXPECT_EQ(resumeStitch, 0);
    } else {
      EXPECT_GT(resumeStitch, 1);
      resumeSewing();
      EXPECT_EQ(currentScreen, kDoneScreen);
      expectEveryStitchOnceInPieces();
    }
    dialogs().verifyAndReset();
    nextCase();
  }
}

TEST_F(WholeRun, LinkFaultsDuringTheRunStillSewEveryStitchOnce) {
  struct Case {
    const char* what;
    std::function<void(SimFaults&)> fault;
  };
  const Case cases[] = {
      {"dropped bytes", [](SimFaults& f) { f.dropSentBytes = 9; }},
      {"corrupted answer", [](SimFaults& f) { f.corruptSentByte = 5; }},
      {"delayed bytes", [](SimFaults& f) { f.sendDelayMs = 400; }},
      {"silent board", [](SimFaults& f) { f.silent = true; }},
      {"refused frame", [](SimFaults& f) { f.corruptReceivedByte = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faultStruck = false;
    sewAndStopAt(16, 40, c.fault);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    EXPECT_TRUE(faultStruck);
    machine->motor().faults() = {};
    for (int resumes = 0; resumes < 3 && currentScreen == kStoppedScreen; ++resumes) press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kDoneScreen);
    expectEveryStitchOnceInPieces();
    nextCase();
  }
}

// The resume ramp's first frame damaged on the cable (the board refuses it): the run stops
// before the frames after it sew one long stitch across the refused ones, says why, and the
// next resume sews every stitch once.
TEST_F(WholeRun, ARefusedFrameOfTheResumeRampStopsTheRun) {
  sewAndStopAt(5, 20);
  ASSERT_EQ(currentScreen, kStoppedScreen);
  const std::size_t headStarts = motorCommands("SEW SPEED").size();
  Timer damage;
  damage.setInterval(1);
  damage.onTick([&] {
    // The head is started (its speed set) just before the ramp's moves are written.
    if (motorCommands("SEW SPEED").size() == headStarts) return;
    damage.setEnabled(false);
    machine->motor().faults().corruptReceivedByte = 4;
  });
  damage.setEnabled(true);
  press(7);
  runUntilScreenLeaves(kSewingScreen);
  EXPECT_FALSE(damage.isEnabled());
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_NE(machine->display().screen().footer.find(kFrameRefusedFooter), std::string::npos)
      << machine->display().screen().footer;
  press(7);
  runUntilScreenLeaves(kSewingScreen);
  EXPECT_EQ(currentScreen, kDoneScreen);
  expectOnlyTableStitches();
}

// The motors switched off and the carriage pushed by hand to encoder (1000, 0), far from the
// pattern, at each moment the operator can do so; then the key that sews on. The carriage goes
// back with the head off before anything is sewn, so the sewn path holds only stitches of the
// table, and the counters still match the carriage afterwards.
TEST_F(WholeRun, AfterAHandPushEveryWayOfSewingOnSewsOnlyTheTable) {
  struct Case {
    const char* what;
    std::int16_t trimPause;
    std::size_t stopAfterSewn;     // SIZE_MAX: the run goes on to its first pause
    bool pushAtTheStart;           // on screen 57, before key 8 starts the run
    std::vector<int> keysToPause;  // from the screen the run stopped or paused on
    int keyAfterPush;
    std::int16_t screenAfterKey;
  };
  const Case cases[] = {
      {"restart from the first stitch", 0, SIZE_MAX, true, {}, 0, kDoneScreen},
      {"resume after a stop", 0, 20, false, {}, 7, kDoneScreen},
      {"next section after a trim pause", 1, SIZE_MAX, false, {}, 8, kSectionStartScreen},
      {"continue at the section start", 1, SIZE_MAX, false, {8}, 8, kTrimPauseScreen},
      {"back from the bobbin", 1, SIZE_MAX, false, {3, 8}, 8, kTrimPauseScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sewAndStopAt(22, c.stopAfterSewn, {}, [&] {
      SewParameters.TrimPause = c.trimPause;
      if (c.pushAtTheStart) motorsOffAndPushToEncoder(1000, 0);
    });
    runUntilScreenLeaves(kSewingScreen);
    for (int key : c.keysToPause) press(key);
    if (!c.pushAtTheStart) {
      motorsOffAndPushToEncoder(1000, 0);
      press(c.keyAfterPush);
      runUntilScreenLeaves(kSewingScreen);
    }
    EXPECT_EQ(currentScreen, c.screenAfterKey) << machine->display().screen().footer;
    expectCountersOnTheCarriage();
    sewOnUntilDone();
    expectOnlyTableStitches();
    expectCountersOnTheCarriage();
    nextCase();
  }
}

// A run of three sections with no pause between them: the sewing screen is drawn once and
// stands from section to section (drawn again, it went blank while the next section began).
TEST_F(WholeRun, TheSewingScreenStandsFromSectionToSection) {
  sewAndStopAt(22, SIZE_MAX, {}, [this] {
    SewParameters.TrimPause = 0;
    machine->display().clearLogs();
  });
  runUntilScreenLeaves(kSewingScreen);
  ASSERT_EQ(currentScreen, kDoneScreen);
  const std::vector<std::string>& drawn = machine->display().commandLog();
  const auto clears = std::count(drawn.begin(), drawn.end(), "CLEAR DISPLAY NORMAL");
  // The sewing screen is drawn over the at-start screen as the key is taken: only the at-start
  // and done screens clear the display.
  EXPECT_EQ(clears, 2) << "the at-start and done screens, each drawn once";
}

// The board silent as the stop key comes, so that the stop cannot read where the carriage
// stood; then the motors switched off and the carriage pushed by hand along the row, some six
// stitches on. Where it stopped is not known: Resume says so (CARRIAGE OFF PATH) and moves
// nothing. Resume Sewing on the Resume Point screen, the operator's choice, goes back to the
// stitch it was last seen on, which may sew some stitches again but leaves none out.
TEST_F(WholeRun, AStopLeftUnreadThenAHandPushLeavesNoStitchUnsewn) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(16, sectionsPattern(3, 80)));
  stopTimer.setInterval(20);
  stopTimer.onTick([this] {
    if (sewnCount() < 30) return;
    stopTimer.setEnabled(false);
    machine->motor().faults().silent = true;
    machine->display().pressKey(3);
  });
  stopTimer.setEnabled(true);
  restartFromFirstStitch();
  ASSERT_EQ(currentScreen, kStoppedScreen);
  machine->motor().faults() = {};
  const auto at = machine->motor().encoderCounts();
  ASSERT_NO_FATAL_FAILURE(motorsOffAndPushToEncoder(at[0] + 200, at[1]));
  const std::size_t sewnBefore = machine->motor().sewnLog().size();
  const std::string& footer = machine->display().screen().footer;
  // (A resume that finds the motors off engages them first.)
  for (int resumes = 0; resumes < 3 && footer.find(kOffThePathFooter) == std::string::npos;
       ++resumes) {
    press(7);
  }
  EXPECT_EQ(currentScreen, kStoppedScreen);
  EXPECT_NE(footer.find(kOffThePathFooter), std::string::npos) << footer;
  EXPECT_EQ(machine->motor().sewnLog().size(), sewnBefore);
  press(1);
  ASSERT_EQ(currentScreen, kResumePointScreen);
  press(8);
  runUntilScreenLeaves(kSewingScreen);
  EXPECT_EQ(currentScreen, kDoneScreen) << footer;
  expectOnlyTableStitches();
}

// The emergency stop pressed without the program knowing, which disengages the motors, and the
// carriage pushed away. At the start the counters are set from the encoders and the jog is
// refused by the board; at a resume and between sections the counters still read where the
// run stopped, and the encoders find the carriage elsewhere before any move is written.
// Either way nothing is sewn: the start stays on its screen and a
// section change stops the run, with the reason, the head off, and a key that tries again;
// once the stop is released, that key sews the rest of the table from where it belongs.
TEST_F(WholeRun, AJogThatFailsStopsTheStartWithAMessage) {
  struct Case {
    const char* what;
    std::int16_t trimPause;
    std::size_t stopAfterSewn;  // SIZE_MAX: the run goes on to its first pause
    bool pushAtTheStart;        // on screen 57, before key 8 starts the run
    int key;                    // the key that sews on, from the screen the run stopped on
    std::int16_t screen;        // where the failed jog leaves the panel
    int retryKey;               // on that screen
    JogFailure failure;
    const char* footer;
    bool everyStitchOnce;  // the section before was ended: the retry goes on with the next one
  };
  const Case cases[] = {
      {"start", 0, SIZE_MAX, true, 8, kAtStartScreen, 8, JogFailure::movesRefused,
       kMovesRefusedFooter, false},
      {"resume", 0, 20, false, 7, kStoppedScreen, 7, JogFailure::notArrived, kNotArrivedFooter,
       false},
      {"next section", 1, SIZE_MAX, false, 8, kStoppedScreen, 7, JogFailure::notArrived,
       kNotArrivedFooter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto emergencyStopAndPush = [this] {
      machine->motor().setEmergencyStop(true);
      ASSERT_TRUE(machine->motor().pushCarriage(-2.0, -1.0));
    };
    sewAndStopAt(22, c.stopAfterSewn, {}, [&] {
      SewParameters.TrimPause = c.trimPause;
      if (c.pushAtTheStart) emergencyStopAndPush();
    });
    runUntilScreenLeaves(kSewingScreen);
    const std::size_t sewnBefore = machine->motor().sewnLog().size();
    if (!c.pushAtTheStart) {
      emergencyStopAndPush();
      press(c.key);
    }
    EXPECT_EQ(currentScreen, c.screen);
    EXPECT_EQ(jogFailure, c.failure);
    EXPECT_NE(machine->display().screen().footer.find(c.footer), std::string::npos)
        << machine->display().screen().footer;
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_EQ(machine->motor().sewnLog().size(), sewnBefore);
    EXPECT_EQ(frontPanel.buttonEnable(c.retryKey), "1");

    machine->motor().setEmergencyStop(false);
    press(c.retryKey);
    runUntilScreenLeaves(kSewingScreen);
    sewOnUntilDone();
    expectOnlyTableStitches();
    if (c.everyStitchOnce) expectEveryStitchOnce();
    expectCountersOnTheCarriage();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST_F(SewingLoopOnSim, ResumeRampCapsAt21AndStopsAtTrimsAndOwnSpeed) {
  connectCalibrated(16);
  struct Case {
    const char* what;
    std::vector<TestStitch> rows;
    std::int32_t resume;
    std::vector<std::string> rampLetters;  // of the moves before the loop's own
    std::int16_t screen;
  };
  auto flat = [](int count, int speed, int trimAt = 0) {
    std::vector<TestStitch> rows;
    for (int k = 0; k < count; ++k) {
      const std::int32_t x = 1000 + 100 * k;
      const int s = k + 1 == trimAt ? -speed : speed;
      rows.push_back({x, 1000, x + 100, 1000, s, s});
    }
    return rows;
  };
  std::vector<std::string> upToX;
  for (char c = 'D'; c <= 'X'; ++c) upToX.push_back(std::string(2, c));
  const Case cases[] = {
      {"capped at 21", flat(40, 26), 2, upToX, kDoneScreen},
      {"own speed reached", flat(40, 7), 2, {"DD", "EE", "FF"}, kDoneScreen},
      {"trim inside the ramp", flat(40, 26, 5), 2, {"DD", "EE", "FF"}, kDoneScreen},
      {"resume at the end", flat(10, 8), 10, {}, kDoneScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fillTable(c.rows);
    SewParameters.tieOffs = 0;
    SewParameters.TrimPause = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
    ASSERT_TRUE(jogToPoint(x, y, sewStitchTable(c.resume, 3), sewStitchTable(c.resume, 4)));
    machine->motor().clearLogs();
    resumeStitch = c.resume;
    resumeSewing();
    EXPECT_EQ(currentScreen, c.screen);
    std::vector<std::string> letters;
    const std::vector<std::string> moves = motorCommands("MOVE");
    for (std::size_t m = 0; m < moves.size() && m < c.rampLetters.size(); ++m) {
      letters.push_back(moves[m].substr(moves[m].size() - 3, 1) + moves[m].substr(moves[m].size() - 1));
    }
    EXPECT_EQ(letters, c.rampLetters);
    // The carriage stands at the resume stitch's end: the ramp starts with the stitch after it
    // (a move to where the carriage stands would only sew in place).
    if (!c.rampLetters.empty()) {
      EXPECT_EQ(moves.front().rfind(moveLine(sewStitchTable(c.resume + 1, 3), 1000, c.rampLetters[0]), 0), 0u);
    }
    runFor(30000);
    // Every stitch after the resume point is sewn once, in order.
    std::size_t sewn = 0;
    for (const std::string& line : machine->motor().sewnLog()) sewn += line.rfind("sew ", 0) == 0;
    EXPECT_EQ(sewn, static_cast<std::size_t>(lastStitch - c.resume));
  }
}

TEST_F(SewingLoopOnSim, ManySectionsWithCutsRunInALoop) {
  connectCalibrated(5);
  const int sections = 10000;
  fillTable(sectionsPattern(sections, 1, 100, 20));
  setFakePumpStepMs(10);  // coarser virtual time: the waits cost fewer host steps
  ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
  currentStitch = 1;
  sewThePattern();
  EXPECT_EQ(currentScreen, kDoneScreen);
  EXPECT_EQ(resumeStitch, lastStitch);
  EXPECT_TRUE(machine->motor().limitLog().empty());
  std::size_t sewn = 0, cuts = 0;
  for (const std::string& line : machine->motor().sewnLog()) {
    sewn += line.rfind("sew ", 0) == 0;
    cuts += line.rfind("cut at", 0) == 0;
  }
  EXPECT_EQ(sewn, static_cast<std::size_t>(sections));
  EXPECT_EQ(cuts, static_cast<std::size_t>(sections));  // every trim and the end
  setFakePumpStepMs(1);
}

}  // namespace
}  // namespace farnolia
