#pragma once

// Whole runs on the simulated boards, driven from the display board's keys, with what the
// carriage and the head did afterwards and checks of the sewn path.

#include "sewing_fixture.h"

#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "sewing/sewing_trace.h"
#include "sim/motor_timeline.h"
#include "support/head_over_a_standing_carriage.h"
#include "support/sewn_piece.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {

// A whole run as the operator makes it: at the start, key 8 of screen 57 sews a pattern of
// three sections with trims, a key of screen 28 stops it, key 7 of screen 19 resumes, and the
// run ends on the done screen. The sewn path holds every stitch exactly once.
class WholeRun : public SewingOnSim {
 protected:
  // The places cut so far, in the order cut ("cut at x,y" of the sewn log).
  std::vector<std::string> cutsMade() {
    std::vector<std::string> cuts;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("cut at ", 0) == 0) cuts.push_back(line);
    }
    return cuts;
  }
  void expectEachPlaceCutOnce(std::size_t places) {
    std::vector<std::string> cuts = cutsMade();
    EXPECT_EQ(cuts.size(), places);
    std::sort(cuts.begin(), cuts.end());
    EXPECT_TRUE(std::adjacent_find(cuts.begin(), cuts.end()) == cuts.end())
        << "a place cut twice";
  }

  // On the at-start screen with the carriage 10,000 counts along X from the first stitch.
  void awayFromTheStart(int model) {
    readyToSew(model, sectionsPattern(2, 40));
    if (HasFatalFailure()) return;
    double x = 0, y = 0;
    ASSERT_TRUE(lastMotorPosition(x, y));
    ASSERT_TRUE(jogToPoint(x, y, x + 10000, y));
    runFor(1000);
    machine->motor().clearLogs();
    loadktScreen(kAtStartScreen);
  }

  // The stop key is pressed once `stopAfterSewn` stitches are in the sewn path.
  // `fault` strikes the motor board once 10 stitches are sewn.
  // `beforeRun` changes the machine once the carriage stands at the first stitch.
  void sewAndStopAt(int headModel, std::size_t stopAfterSewn,
                    std::function<void(SimFaults&)> fault = {},
                    std::function<void()> beforeRun = {}) {
    connectCalibrated(headModel);
    fillTable(sectionsPattern(3, 80));
    ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    runFor(60000);
    if (beforeRun) beforeRun();
    machine->motor().clearLogs();
    loadktScreen(kAtStartScreen);
    // The stop key, pressed while the loop runs: the key poll reads it inside the loop.
    stopTimer.setInterval(20);
    stopTimer.onTick([this, stopAfterSewn, fault] {
      const std::size_t sewn = machine->motor().sewnLog().size();
      if (fault && sewn >= 10 && !faultStruck) {
        fault(machine->motor().faults());
        faultStruck = true;
      }
      if (sewn < stopAfterSewn) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
    // Key 8 of screen 57, run from the test so that the stop key's timer can tick inside it.
    restartFromFirstStitch();
  }

  // The stop key, pressed once `sewn` stitches are in the sewn path, looked at every `everyMs`
  // (the timer ticks inside the run that the caller starts next).
  void stopOnceSewn(std::size_t sewn, std::int64_t everyMs = 20) {
    stopTimer.setInterval(everyMs);
    stopTimer.onTick([this, sewn] {
      if (sewnCount() < sewn) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
  }

  void runUntilScreenLeaves(std::int16_t screen) {
    for (int i = 0; i < 600 && currentScreen == screen; ++i) runFor(100);
  }

  // The stop key, pressed once `moment` holds, looked at every millisecond (the timer ticks
  // inside the run that the caller starts next).
  void stopKeyOnce(const std::function<bool()>& moment) {
    stopTimer.setInterval(1);
    stopTimer.onTick([this, moment] {
      if (!moment()) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
  }

  // Starts the run by key 8 of the at-start screen and presses the stop key once `moment`
  // holds: the run stops.
  void sewAndStopOnce(const std::function<bool()>& moment) {
    stopKeyOnce(moment);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
  }

  // Every stitch of the table sewn exactly once, in order; `split` names a stitch sewn in two
  // pieces that meet at (splitX, splitY).
  void expectEveryStitchOnce(std::int32_t split = 0, std::int64_t splitX = 0,
                             std::int64_t splitY = 0) {
    runFor(60000);
    std::vector<std::string> sewn;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) sewn.push_back(line);
    }
    const auto point = [](auto x, auto y) { return std::to_string(x) + "," + std::to_string(y); };
    std::vector<std::string> expected;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      const std::string from = point(sewStitchTable(i, 1), sewStitchTable(i, 2));
      const std::string to = point(sewStitchTable(i, 3), sewStitchTable(i, 4));
      if (i == split) {
        expected.push_back("sew " + from + " -> " + point(splitX, splitY));
        expected.push_back("sew " + point(splitX, splitY) + " -> " + to);
      } else {
        expected.push_back("sew " + from + " -> " + to);
      }
    }
    EXPECT_EQ(sewn.size(), expected.size());
    const auto [got, want] = std::mismatch(sewn.begin(), sewn.end(), expected.begin(),
                                           expected.end());
    EXPECT_TRUE(got == sewn.end() && want == expected.end())
        << "first difference at segment " << (got - sewn.begin()) << ": "
        << (got == sewn.end() ? "(end)" : *got) << " instead of "
        << (want == expected.end() ? "(end)" : *want);
    if (split == 0) {
      EXPECT_TRUE(machine->motor().limitLog().empty());
    }
  }

  // Every stitch of the table sewn exactly once, in order, each whole or in pieces that follow
  // one another along it (a stop leaves the carriage part way along a stitch, and the resume
  // sews the rest of it from there). `slack`: how many counts a piece may begin off where the one
  // before ended (a seam end the program places from the carriage's pace, not from a reading).
  void expectEveryStitchOnceInPieces(long long slack = 0) {
    runFor(60000);
    SewnPathEnd end;
    ASSERT_NO_FATAL_FAILURE(walkTheSewnPath(end, slack));
    EXPECT_TRUE(end.stitch == lastStitch && end.atItsEnd)
        << "the sewn path ends in stitch " << end.stitch;
  }

  // Where the sewn path so far ends: in stitch `stitch` of the table (0 before any), at its end
  // or part way along it.
  struct SewnPathEnd {
    std::int32_t stitch = 0;
    bool atItsEnd = true;
  };

  // Walks the sewn path from stitch 1: every stitch once, in order, whole or in pieces that follow
  // one another along it (fails at the first piece that does not).
  void walkTheSewnPath(SewnPathEnd& end, long long slack = 0) {
    std::int32_t i = 1;
    long long atX = sewStitchTable(1, 1), atY = sewStitchTable(1, 2);
    end = {};
    for (const std::string& line : machine->motor().sewnLog()) {
      const std::optional<SewnPiece> piece = sewnPiece(line);
      if (!piece) continue;
      const auto [x1, y1, x2, y2] = *piece;
      ASSERT_LE(i, lastStitch) << "sewn past the last stitch: " << line;
      const long long endX = sewStitchTable(i, 3), endY = sewStitchTable(i, 4);
      const bool follows = std::llabs(x1 - atX) <= slack && std::llabs(y1 - atY) <= slack;
      const double along = std::hypot(static_cast<double>(x2 - atX), static_cast<double>(y2 - atY)) +
                           std::hypot(static_cast<double>(endX - x2), static_cast<double>(endY - y2));
      const double rest = std::hypot(static_cast<double>(endX - atX), static_cast<double>(endY - atY));
      ASSERT_TRUE(follows && along <= rest + 1)
          << "stitch " << i << " from " << atX << "," << atY << ": " << line;
      atX = x2;
      atY = y2;
      end = {i, x2 == endX && y2 == endY};
      if (end.atItsEnd && ++i <= lastStitch) {
        atX = sewStitchTable(i, 1);
        atY = sewStitchTable(i, 2);
      }
    }
  }

  // What the carriage and the head did from a moment of the run on: a stop key pressed or a
  // fault struck there.
  struct AfterTheMoment {
    bool came = false;
    std::int64_t standstillMs = 0;  // from the moment to the carriage's last move
    std::int64_t headOffMs = 0;     // from the standstill to the head's last run
    double travelInches = 0;        // of the carriage from the moment to the standstill
    std::size_t movesWritten = 0;   // moves the board took after the moment
    std::int64_t headLastRunMs = 0; // from the moment to the head's last run (0: never after)
  };

  // Looks every millisecond; once `moment` holds, `act` runs and the carriage and the head are
  // followed until `until` (checked between looks) holds and 3 s more have passed.
  AfterTheMoment followFrom(const std::function<bool()>& moment, const std::function<void()>& act,
                            const std::function<void()>& run) {
    AfterTheMoment after;
    std::int64_t at = 0, lastMoving = 0, lastHead = 0;
    std::array<double, 2> from{};
    std::size_t movesBefore = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      if (!after.came) {
        if (!moment()) return;
        after.came = true;
        at = lastMoving = lastHead = tickCount();
        from = motor.positionInches();
        movesBefore = motorCommands("MOVE").size();
        act();
        return;
      }
      if (motor.moving()) lastMoving = tickCount();
      if (motor.headRunning()) lastHead = tickCount();
    });
    look.setEnabled(true);
    run();
    runFor(3000);
    look.setEnabled(false);
    const std::array<double, 2> to = machine->motor().positionInches();
    after.standstillMs = lastMoving - at;
    after.headOffMs = lastHead - lastMoving;
    after.headLastRunMs = lastHead - at;
    after.travelInches = std::hypot(to[0] - from[0], to[1] - from[1]);
    after.movesWritten = motorCommands("MOVE").size() - movesBefore;
    return after;
  }

  static void report(const std::string& what, const AfterTheMoment& after) {
    std::printf("[ stop     ] %s: %zu moves taken after, standstill after %lld ms and %.3f in, "
                "head off %lld ms after the standstill\n",
                what.c_str(), after.movesWritten, static_cast<long long>(after.standstillMs),
                after.travelInches, static_cast<long long>(after.headOffMs));
  }

  // Ready at the first stitch of `rows` with the motor board's logs empty and the at-start
  // screen shown (key 8 there, restartFromFirstStitch, starts the run).
  void readyToSew(int headModel, const std::vector<TestStitch>& rows) {
    connectCalibrated(headModel);
    fillTable(rows);
    ASSERT_NO_FATAL_FAILURE(readyAtFirstStitchWithoutPauses());
    runFor(60000);
    machine->motor().clearLogs();
    loadktScreen(kAtStartScreen);
  }

  std::size_t sewnCount() {
    std::size_t count = 0;
    for (const std::string& line : machine->motor().sewnLog()) count += line.rfind("sew ", 0) == 0;
    return count;
  }

  // Presses key 7 of the stopped screen (up to three times, as a resume that finds the motors
  // off engages them first) until the run goes on, then sews on to the end.
  void resumeToTheEnd() {
    for (int resumes = 0; resumes < 3 && currentScreen == kStoppedScreen; ++resumes) press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
  }

  // Motors off, and the carriage pushed by hand until its encoders read (x, y).
  void motorsOffAndPushToEncoder(std::int64_t x, std::int64_t y) {
    disableMotors();
    const auto at = machine->motor().encoderCounts();
    constexpr double kInchesPerEncoderCount = 14.0 / 5120;
    push(static_cast<double>(x - at[0]) * kInchesPerEncoderCount,
         static_cast<double>(y - at[1]) * kInchesPerEncoderCount);
    ASSERT_EQ(machine->motor().encoderCounts(), (std::array<std::int64_t, 2>{x, y}));
  }

  // Key 8 of the pause screens until the run is done.
  void sewOnUntilDone() {
    for (int k = 0; k < 10 && currentScreen != kDoneScreen; ++k) {
      if (currentScreen == kTrimPauseScreen || currentScreen == kSectionStartScreen) press(8);
      runUntilScreenLeaves(kSewingScreen);
    }
    EXPECT_EQ(currentScreen, kDoneScreen);
  }

  // Every sewn segment lies on one stitch of the table (a stitch sewn again after a push
  // included), and every stitch is sewn along its whole length at least once (whole, or in
  // pieces that meet where a stop left the carriage).
  void expectOnlyTableStitches() {
    runFor(60000);
    const auto onStitch = [](std::int32_t i, long long x, long long y) {
      const double x1 = sewStitchTable(i, 1), y1 = sewStitchTable(i, 2);
      const double x2 = sewStitchTable(i, 3), y2 = sewStitchTable(i, 4);
      const double length = std::hypot(x2 - x1, y2 - y1);
      return std::abs(std::hypot(x - x1, y - y1) + std::hypot(x2 - x, y2 - y) - length) <= 1;
    };
    // How far along stitch i a point lies, in counts from its start.
    const auto along = [](std::int32_t i, long long x, long long y) {
      return std::hypot(static_cast<double>(x - sewStitchTable(i, 1)),
                        static_cast<double>(y - sewStitchTable(i, 2)));
    };
    std::vector<std::vector<std::pair<double, double>>> pieces(
        static_cast<std::size_t>(lastStitch) + 1);
    for (const std::string& line : machine->motor().sewnLog()) {
      const std::optional<SewnPiece> piece = sewnPiece(line);
      if (!piece) continue;
      const auto [x1, y1, x2, y2] = *piece;
      bool onTable = false;
      for (std::int32_t i = 1; i <= lastStitch; ++i) {
        if (!onStitch(i, x1, y1) || !onStitch(i, x2, y2)) continue;
        onTable = true;
        const double from = along(i, x1, y1), to = along(i, x2, y2);
        pieces[static_cast<std::size_t>(i)].emplace_back(std::min(from, to), std::max(from, to));
      }
      EXPECT_TRUE(onTable) << "not a stitch of the table: " << line;
    }
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      auto& covered = pieces[static_cast<std::size_t>(i)];
      std::sort(covered.begin(), covered.end());
      double reached = 0;
      for (const auto& [from, to] : covered) {
        if (from <= reached + 1) reached = std::max(reached, to);
      }
      const double length = along(i, sewStitchTable(i, 3), sewStitchTable(i, 4));
      EXPECT_GE(reached + 1, length) << "stitch " << i << " not sewn along its whole length";
    }
  }

  // Where row r of sectionsPattern lies, in inches from the back of the travel.
  double rowY(int r) {
    constexpr double kCountsPerInch = 8000.0 / 7.0;
    const double originY = machine->motor().positionInches()[1] -
                           machine->motor().motorCounters()[1] / kCountsPerInch;
    return originY + (1000 + 300 * r) / kCountsPerInch;
  }

  // longestHeadOverAStandingCarriage (support/head_over_a_standing_carriage.h) from the head's
  // start on: before the first move (or, with none, until the head went off) less the head
  // model's own wait after its start commands (the 8-series head's first start waits 3 s; the
  // others of no PK head 1 s), and a frame's time for the first move to reach the board.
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

  // The next case (nextCase) presses no key of this one's: a stop key whose moment never came
  // (the run stopped before it) would otherwise be pressed in the next run once its moment
  // holds there, as soon as the next case's clock reaches this timer's last tick.
  void TearDown() override {
    stopTimer.setEnabled(false);
    faultStruck = false;
    SewingOnSim::TearDown();
  }

  Timer stopTimer;
  bool faultStruck = false;
};

// Whole runs whose keys may trace the stitch path (the resume point screen's trace keys).
class WholeRunWithTrace : public WholeRun {
 protected:
  void SetUp() override {
    WholeRun::SetUp();
    installSewingTrace();
  }
  void TearDown() override {
    traceStopFlag = 0;
    WholeRun::TearDown();
  }
};

}  // namespace farnolia
