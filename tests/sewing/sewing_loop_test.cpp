// The sewing loop on the simulated boards: tie-offs, the stop and where it resumes, the
// 8-series head's diagnosis, the resume ramp, trims, and whole runs stopped by key.

#include "sewing_fixture.h"

#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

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
  };
  const Case cases[] = {{"START", 75, false}, {"START", 76, false}, {"END", 75, false},
                        {"END", 76, false},   {"END", 75, true},    {"END", 76, true}};
  for (const Case& c : cases) {
    for (std::int16_t passes = 0; passes <= 5; ++passes) {
      SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.length) + " passes " +
                   std::to_string(passes) + (c.firstOfSection ? " first" : ""));
      const int speed1 = c.firstOfSection ? -8 : 8;
      fillTable({{1000, 1000, 1100, 1000, speed1, speed1},
                 {1100, 1000, 1100 + c.length, 1000, 8, 8},
                 {1100 + c.length, 1000, 1300, 1000, 8, 8}});
      SewParameters.tieOffs = passes;
      machine->motor().clearLogs();
      tieOff(2, c.kind);
      runFor(100);
      const bool start = std::string(c.kind) == "START";
      const std::string end = moveLine(1100 + c.length, 1000, "CC");
      const std::string begin = moveLine(1100, 1000, "CC");
      const std::string before = moveLine(1000, 1000, "CC");
      const std::string odd = start ? end : (c.length <= 75 && !c.firstOfSection ? before : begin);
      const std::string even = start ? begin : end;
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

// The stop drops the moves still queued (none of them is written) and stops the carriage where
// it stands with the board's STOP; the run resumes on the stitch it stands on, at its end or
// part way, among those of the section up to the last one written. A carriage found on none
// of them is not taken on trust: the footer says so, and the resume goes to the nearest.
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
      {5000, 5000, 10, 0, 10, true},   // elsewhere: the nearest, and the footer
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
// checks, delayed on the cable by 525 ms), heads 7 and 22, while nothing else reads the motor
// board (the run paused): the key poll reads the late refusal and SEW OFF goes again, so the
// head is off within a second, not whenever the next motor command comes.
TEST_F(SewingLoopOnSim, ASewOffRefusedLateIsSentAgain) {
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    connectCalibrated(model);
    enableMotors();
    sewOn();
    runFor(1000);
    ASSERT_TRUE(machine->motor().headRunning());
    machine->motor().faults().corruptReceivedByte = 2;
    machine->motor().faults().sendDelayMs = 525;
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
    closeDevices();
    TearDown();
    SetUp();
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
  faultFlag = 0;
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

// A whole run as the operator makes it: at the start, key 8 of screen 57 sews a pattern of
// three sections with trims, a key of screen 28 stops it, key 7 of screen 19 resumes, and the
// run ends on the done screen. The sewn path holds every stitch exactly once.
class WholeRun : public SewingOnSim {
 protected:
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

  void runUntilScreenLeaves(std::int16_t screen) {
    for (int i = 0; i < 600 && currentScreen == screen; ++i) runFor(100);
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
  // sews the rest of it from there).
  void expectEveryStitchOnceInPieces() {
    runFor(60000);
    std::int32_t i = 1;
    long long atX = sewStitchTable(1, 1), atY = sewStitchTable(1, 2);
    for (const std::string& line : machine->motor().sewnLog()) {
      long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (std::sscanf(line.c_str(), "sew %lld,%lld -> %lld,%lld", &x1, &y1, &x2, &y2) != 4) {
        continue;
      }
      ASSERT_LE(i, lastStitch) << "sewn past the last stitch: " << line;
      const long long endX = sewStitchTable(i, 3), endY = sewStitchTable(i, 4);
      const bool follows = x1 == atX && y1 == atY;
      const double along = std::hypot(static_cast<double>(x2 - atX), static_cast<double>(y2 - atY)) +
                           std::hypot(static_cast<double>(endX - x2), static_cast<double>(endY - y2));
      const double rest = std::hypot(static_cast<double>(endX - atX), static_cast<double>(endY - atY));
      ASSERT_TRUE(follows && along <= rest + 1)
          << "stitch " << i << " from " << atX << "," << atY << ": " << line;
      atX = x2;
      atY = y2;
      if (x2 == endX && y2 == endY && ++i <= lastStitch) {
        atX = sewStitchTable(i, 1);
        atY = sewStitchTable(i, 2);
      }
    }
    EXPECT_EQ(i, lastStitch + 1) << "the sewn path ends in stitch " << i;
  }

  // What the carriage and the head did from a moment of the run on: a stop key pressed or a
  // fault struck there.
  struct AfterTheMoment {
    bool came = false;
    std::int64_t standstillMs = 0;  // from the moment to the carriage's last move
    std::int64_t headOffMs = 0;     // from the standstill to the head's last run
    double travelInches = 0;        // of the carriage from the moment to the standstill
    std::size_t movesWritten = 0;   // moves the board took after the moment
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
      long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (std::sscanf(line.c_str(), "sew %lld,%lld -> %lld,%lld", &x1, &y1, &x2, &y2) != 4) {
        continue;
      }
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

  Timer stopTimer;
  bool faultStruck = false;
};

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
    closeDevices();
    TearDown();
    SetUp();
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
              stopTimer.setInterval(20);
              stopTimer.onTick([this] {
                if (sewnCount() < 20) return;
                stopTimer.setEnabled(false);
                machine->display().pressKey(3);
              });
              stopTimer.setEnabled(true);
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
      closeDevices();
      TearDown();
      SetUp();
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
    // when the board refuses the next frame; once the section's last frame is on the board
    // there is none left to refuse, and the run sees the carriage stand short of the end.
    std::int64_t headOffMs;
    const char* footer;
  };
  const Case cases[] = {
      {"damaged frame mid-section", 20, false, 100, kFrameRefusedFooter},
      {"emergency stop mid-section", 20, true, 300, kFrameRefusedFooter},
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
      EXPECT_NE(machine->display().screen().footer.find(c.footer), std::string::npos)
          << machine->display().screen().footer;
      // From the moment the fault was armed: the frame it damages comes a little later.
      EXPECT_LT(after.standstillMs, 1000);
      EXPECT_LE(after.headOffMs, c.headOffMs);
      EXPECT_FALSE(machine->motor().headRunning());
      EXPECT_EQ(sewState, 0);
      machine->motor().setEmergencyStop(false);
      resumeToTheEnd();
      expectEveryStitchOnceInPieces();
      closeDevices();
      TearDown();
      SetUp();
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
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_EQ(machine->motor().motorCounters()[0], atX);
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);

    machine->motor().setTravelInches(travel);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_EQ(currentScreen, kDoneScreen);
    expectEveryStitchOnce(36, atX, 1000);
    EXPECT_EQ(machine->motor().limitLog().size(), 1u);
    closeDevices();
    TearDown();
    SetUp();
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
      EXPECT_TRUE(machine->motor().sewnLog().empty());
      EXPECT_EQ(resumeStitch, 1);
    } else {
      EXPECT_GT(resumeStitch, 1);
      resumeSewing();
      EXPECT_EQ(currentScreen, kDoneScreen);
      expectEveryStitchOnceInPieces();
    }
    dialogs().verifyAndReset();
    closeDevices();
    TearDown();
    SetUp();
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
    closeDevices();
    TearDown();
    SetUp();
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
    closeDevices();
    TearDown();
    SetUp();
  }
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
    closeDevices();
    TearDown();
    SetUp();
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
      {"trim inside the ramp", flat(40, 26, 5), 2, {"DD", "EE", "FF", "GG"}, kDoneScreen},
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
    // The ramp starts at the resume stitch itself.
    if (!c.rampLetters.empty()) {
      EXPECT_EQ(moves.front().rfind(moveLine(sewStitchTable(c.resume, 3), 1000, c.rampLetters[0]), 0), 0u);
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
