// Tracing on the simulated boards: step traces from the resume point and the trace of the
// whole program, all with the needle off.

#include "sewing_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "machinewindow/machine_busy.h"
#include "sewing/sewing_trace.h"
#include "support/panel_screens.h"

namespace farnolia {
namespace {

class TraceOnSim : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    installSewingTrace();
  }
  void TearDown() override {
    traceStopFlag = 0;
    SewingOnSim::TearDown();
  }
  void atStitchStart(std::int32_t i) {
    double x = 0, y = 0;
    ASSERT_TRUE(motorsOnAtEncoderPosition(x, y));
    ASSERT_TRUE(jogToPoint(x, y, sewStitchTable(i, 1), sewStitchTable(i, 2)));
    machine->motor().clearLogs();
  }
  std::array<std::int64_t, 2> settledCarriage() {
    runFor(30000);
    return machine->motor().motorCounters();
  }

  // Presses `key` once `moment` holds (looked at every millisecond while the trace runs), and
  // from then on notes when the motor board takes each command, and any fault the panel shows
  // (red, or a footer about the carriage).
  void pressWhen(std::function<bool()> moment, std::int16_t key) {
    keyAt_ = -1;
    takenAt_.clear();
    faultShown_.clear();
    look_.setInterval(1);
    look_.onTick([this, moment = std::move(moment), key] {
      const std::size_t taken = machine->motor().commandLog().size();
      if (keyAt_ < 0) {
        if (!moment()) return;
        keyAt_ = tickCount();
        commandsBeforeTheKey_ = taken;
        machine->display().pressKey(key);
      }
      while (commandsBeforeTheKey_ + takenAt_.size() < taken) takenAt_.push_back(tickCount());
      const SimScreen& screen = machine->display().screen();
      if (faultShown_.empty() &&
          ((screen.backlight & 1) != 0 || screen.footer.find("CARRIAGE") != std::string::npos)) {
        faultShown_ = screen.footer + " (" + backlightName(screen.backlight) + ")";
      }
    });
    look_.setEnabled(true);
  }

  // The board took a STOP within a frame of the key, and no move between: a command taken up
  // to 70 ms after the key may have been written before the program could read it (the key's
  // bytes come within 17 ms, and the board acts on a frame after its 50 ms pause).
  void expectStoppedWithinAFrameOfTheKey() {
    look_.setEnabled(false);
    constexpr std::int64_t kWrittenBeforeTheKeyCouldBeReadMs = 70;
    constexpr std::int64_t kStopWithinMs = 130;
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (std::size_t n = 0; n < takenAt_.size(); ++n) {
      const std::string& command = log[commandsBeforeTheKey_ + n];
      const std::int64_t ms = takenAt_[n] - keyAt_;
      if (command.rfind("STOP", 0) == 0) {
        std::printf("[ stop     ] STOP taken %lld ms after the key\n", static_cast<long long>(ms));
        EXPECT_LE(ms, kStopWithinMs);
        return;
      }
      EXPECT_FALSE(command.rfind("MOVE", 0) == 0 && ms > kWrittenBeforeTheKeyCouldBeReadMs)
          << command << " taken " << ms << " ms after the key";
    }
    ADD_FAILURE() << "no STOP after the key";
  }

  Timer look_;
  std::int64_t keyAt_ = -1;
  std::size_t commandsBeforeTheKey_ = 0;
  std::vector<std::int64_t> takenAt_;
  std::string faultShown_;
};

// A zigzag of `stitches` stitches across the work, each `length` counts along X and 100 along Y
// at speed 5 (the traces' own pace, 1,000 counts a second): every move of a trace along it is
// about `length` counts.
std::vector<TestStitch> zigzag(std::int32_t length, int stitches) {
  std::vector<TestStitch> rows;
  for (int k = 0; k < stitches; ++k) {
    const std::int32_t from = k % 2 == 0 ? 1000 : 1000 + length;
    const std::int32_t to = k % 2 == 0 ? 1000 + length : 1000;
    rows.push_back({from, 1000 + 100 * k, to, 1100 + 100 * k, 5, 5});
  }
  return rows;
}

// How a stop key took the carriage: milliseconds from the key until it stood (its counters
// still for kStillMs), and the inches it went meanwhile.
struct Standstill {
  bool pressed = false;
  std::int64_t ms = -1;
  double inches = 0;
};

class TraceStopOnSim : public TraceOnSim {
 protected:
  static constexpr std::int64_t kStillMs = 150;

  // Presses `key` once the carriage has moved for `afterMs`, and follows it until it stands.
  void stopAfterMoving(std::int64_t afterMs, std::int16_t key, Standstill& result) {
    result = {};
    movingSince_ = -1;
    look_.setInterval(1);
    look_.onTick([this, afterMs, key, &result] {
      SimMotorBoard& motor = machine->motor();
      const std::int64_t now = tickCount();
      const std::array<double, 2> at = motor.positionInches();
      if (!result.pressed) {
        if (!motor.moving()) return;
        if (movingSince_ < 0) movingSince_ = now;
        if (now - movingSince_ < afterMs) return;
        result.pressed = true;
        keyAt_ = lastMoved_ = now;
        from_ = last_ = at;
        machine->display().pressKey(key);
        return;
      }
      if (result.ms >= 0) return;
      if (at != last_) {
        lastMoved_ = now;
        last_ = at;
      } else if (now - lastMoved_ >= kStillMs) {
        result.ms = lastMoved_ - keyAt_;
        result.inches = std::hypot(at[0] - from_[0], at[1] - from_[1]);
      }
    });
    look_.setEnabled(true);
  }

  std::int64_t movingSince_ = -1;
  std::int64_t lastMoved_ = 0;
  std::array<double, 2> from_{}, last_{};
};

// Every screen that moves the carriage, on the link's timing, heads 16 and 22, over moves of
// 100 to 15,000 counts: a key pressed once the carriage has moved for a while (half a move, at
// most 3 s) stands it within 0.5 s, however long the move under way and whatever the program
// waits on (the board's room for more moves, the carriage). Its Stop, and any other key.
TEST_F(TraceStopOnSim, EveryKeyStandsTheCarriageWithinHalfASecond) {
  enum class Trace { forwards, backwards, oneStitch, program };
  struct Case {
    const char* what;
    Trace trace;
    std::int16_t stopKey;
  };
  const Case cases[] = {
      {"continuous forwards, its Stop", Trace::forwards, 5},
      {"continuous forwards, key 3", Trace::forwards, 3},
      {"continuous backwards, its Stop", Trace::backwards, 1},
      {"one stitch forwards, key 1", Trace::oneStitch, 1},
      {"program trace, its Stop", Trace::program, 4},
      {"program trace, key 1", Trace::program, 1},
  };
  constexpr int kStitches = 40;
  constexpr std::int64_t kStandWithinMs = 500;
  for (const int head : {16, 22}) {
    for (const std::int32_t length : {100, 600, 15000}) {
      for (const Case& c : cases) {
        const std::string what = std::string(c.what) + ", head " + std::to_string(head) +
                                 ", moves of " + std::to_string(length);
        SCOPED_TRACE(what);
        connectCalibrated(head);
        fillTable(zigzag(length, kStitches));
        const std::int32_t from = c.trace == Trace::backwards ? kStitches : 1;
        atStitchStart(from);
        resumeStitch = from;
        machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(length)));
        Standstill stood;
        stopAfterMoving(std::min<std::int64_t>(3000, length / 2), c.stopKey, stood);
        if (c.trace == Trace::program) {
          loadktScreen(kProgramTraceScreen);
          traceProgLoop();
        } else {
          loadktScreen(kResumePointScreen);
          ASSERT_TRUE(machine->display().pressKey(c.trace == Trace::forwards   ? 5
                                                  : c.trace == Trace::oneStitch ? 6
                                                                                : 1));
        }
        for (int k = 0; k < 100 && stood.ms < 0; ++k) runFor(100);
        runFor(6000);
        look_.setEnabled(false);
        ASSERT_TRUE(stood.pressed) << "the carriage never moved";
        std::printf("[ stop     ] %s: stands %lld ms and %.3f in after the key\n", what.c_str(),
                    static_cast<long long>(stood.ms), stood.inches);
        EXPECT_GE(stood.ms, 0) << "it never stood";
        EXPECT_LE(stood.ms, kStandWithinMs);
        EXPECT_EQ(faultFlag, 0);
        EXPECT_EQ(currentScreen, c.trace == Trace::program ? kReadyScreen : kResumePointScreen);
        EXPECT_EQ(machine->display().screen().backlight & 1, 0)
            << machine->display().screen().footer;
        nextCase();
      }
    }
  }
}

// A continuous trace whose moves go on behind one of 15,000 counts (15 s) once the board's
// queue is full: the wait for room is no link fault, and the trace runs to its last stitch.
TEST_F(TraceOnSim, ALongMoveIsNoLinkFault) {
  std::vector<TestStitch> rows = sectionsPattern(1, 40);
  rows.push_back({5000, 1000, 20000, 1000, 8, 8});
  for (const TestStitch& row : sectionsPattern(1, 50)) {
    rows.push_back({row.x1 + 19000, row.y1, row.x2 + 19000, row.y2, 8, 8});
  }
  for (const int head : {16, 22}) {
    SCOPED_TRACE(head);
    connectCalibrated(head);
    fillTable(rows);
    atStitchStart(1);
    resumeStitch = 1;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(head)));
    loadktScreen(kResumePointScreen);
    press(5);
    for (int k = 0; k < 600 && machineBusy(); ++k) runFor(100);
    EXPECT_EQ(resumeStitch, lastStitch);
    EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{sewStitchTable(lastStitch, 1),
                                                               sewStitchTable(lastStitch, 2)}));
    EXPECT_EQ(faultFlag, 0);
    EXPECT_EQ(machine->display().screen().backlight & 1, 0) << machine->display().screen().footer;
    nextCase();
  }
}

// A continuous trace back whose answers all come late on the cable, yet within a sound cable's
// worst, after a few of the board's bytes were lost: no reading of it is a sign of moves the
// board dropped. The trace runs to stitch 1 with no STOP and no fault on the panel.
TEST_F(TraceOnSim, AnswersLateWithinTheCablesWorstStopNoTrace) {
  for (const std::int64_t lateMs : {250, 350}) {
    SCOPED_TRACE(lateMs);
    connectCalibrated(22);
    fillTable(sectionsPattern(1, 20, 143));
    atStitchStart(lastStitch);
    resumeStitch = lastStitch;
    machine->setLinkTiming(SimLinkTiming::realistic(22));
    machine->motor().faults().sendDelayMs = lateMs;
    machine->motor().faults().dropSentBytes = 3;
    loadktScreen(kResumePointScreen);
    press(1);
    for (int k = 0; k < 600 && machineBusy(); ++k) runFor(100);
    machine->motor().faults().sendDelayMs = 0;
    EXPECT_EQ(resumeStitch, 1);
    const std::vector<std::string>& log = machine->motor().commandLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& c) { return c.rfind("STOP", 0) == 0; }),
              0);
    EXPECT_EQ(faultFlag, 0);
    EXPECT_EQ(machine->display().screen().backlight & 1, 0) << machine->display().screen().footer;
    nextCase();
  }
}

// A continuous trace forward from part way along a long stitch: the carriage goes back to the
// stitch's start and then on along the same line, through every place it passed on its way
// back. Two answers a question apart, one either side of the turn, may find it at the same
// counters, which is no carriage standing short of its moves. Where it stands along the stitch
// goes a count at a time over more than two questions' time, so that for some of them the turn
// falls half way between two answers. The trace runs to its last stitch every time, with no
// fault on the panel and no STOP.
TEST_F(TraceOnSim, BackOverTheWayItCameIsNoCarriageStanding) {
  std::vector<TestStitch> rows{{1000, 1000, 3000, 1000, 5, 5}};
  for (const TestStitch& row : sectionsPattern(1, 60, 143)) {
    rows.push_back({row.x1 + 2000, row.y1, row.x2 + 2000, row.y2, 5, 5});
  }
  connectCalibrated(22);
  fillTable(rows);
  machine->setLinkTiming(SimLinkTiming::realistic(22));
  const auto stops = [this] {
    const std::vector<std::string>& log = machine->motor().commandLog();
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& c) { return c.rfind("STOP", 0) == 0; });
  };
  for (std::int32_t back = 330; back <= 560; ++back) {
    SCOPED_TRACE("standing " + std::to_string(back) + " counts along the stitch");
    motorsOnAndCarriageAt(1000 + back, 1000);
    machine->motor().clearLogs();
    resumeStitch = 1;
    loadktScreen(kResumePointScreen);
    press(5);
    for (int k = 0; k < 100 && machineBusy(); ++k) runFor(100);
    ASSERT_EQ(resumeStitch, lastStitch) << machine->display().screen().footer;
    ASSERT_EQ(stops(), 0);
    ASSERT_EQ(faultFlag, 0);
    ASSERT_EQ(machine->display().screen().backlight & 1, 0) << machine->display().screen().footer;
  }
}

// The trace's Stop (key 1 or 5 of its screen) pressed just as a continuous trace ends by itself,
// as the carriage comes to stand at the last stitch: it is not taken for Trace Back or Trace
// Forward, the keys the resume point screen has in their place. Nothing moves after it.
TEST_F(TraceOnSim, AStopPressedAsTheTraceEndsStartsNoNewTrace) {
  struct Case {
    std::int16_t key;
    std::int64_t afterStandingMs;
  };
  const Case cases[] = {{1, 0}, {1, 100}, {5, 200}, {1, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " pressed " + std::to_string(c.afterStandingMs) +
                 " ms after the carriage stood");
    connectCalibrated(16);
    fillTable(sectionsPattern(1, 20));
    atStitchStart(10);
    resumeStitch = 10;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.afterStandingMs)));
    loadktScreen(kResumePointScreen);
    const std::array<std::int64_t, 2> end{sewStitchTable(lastStitch, 1),
                                          sewStitchTable(lastStitch, 2)};
    std::int64_t stoodAt = -1;
    std::size_t movesBeforeTheKey = 0;
    bool pressed = false;
    look_.setInterval(1);
    look_.onTick([&] {
      if (pressed) return;
      if (stoodAt < 0) {
        if (machine->motor().motorCounters() == end && !machine->motor().moving()) {
          stoodAt = tickCount();
        }
        return;
      }
      if (tickCount() - stoodAt < c.afterStandingMs) return;
      pressed = true;
      movesBeforeTheKey = motorCommands("MOVE").size();
      machine->display().pressKey(c.key);
    });
    look_.setEnabled(true);
    press(5);
    runFor(5000);
    look_.setEnabled(false);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(motorCommands("MOVE").size(), movesBeforeTheKey);
    EXPECT_EQ(resumeStitch, lastStitch);
    EXPECT_EQ(settledCarriage(), end);
    EXPECT_EQ(currentScreen, kResumePointScreen);
    nextCase();
  }
}

// The trace keys, the one-stitch keys and the jog keys after the motors went off and the
// carriage was pushed by hand, on the link's own timing: the panel says the key was taken as it
// is read (the trace's screen, or a footer), before the motors are engaged where the carriage
// stands (readings of some 300 ms), and the carriage then goes where the key asked. A key read
// every 250 ms and a first line of some 51 ms: the display changes within 320 ms of the press.
TEST_F(TraceOnSim, AKeyThatMovesTheCarriageIsShownTakenAtOnceAfterAHandPush) {
  constexpr std::int64_t kKeyReadAndLineMs = 320;
  struct Case {
    int head;
    std::int16_t screen;
    std::int16_t key;
    std::int32_t resume;
    const char* shown;  // on a row of the display meanwhile
    std::array<int, 2> jog;  // the jog's step in counts; none: the carriage goes to the resume point
  };
  const Case cases[] = {
      {16, kResumePointScreen, 5, 20, "TRACING", {}},
      {16, kResumePointScreen, 1, 1, "TRACING", {}},
      {22, kResumePointScreen, 5, 20, "TRACING", {}},
      {22, kResumePointScreen, 1, 1, "TRACING", {}},
      {16, kResumePointScreen, 6, 11, "GOING TO STITCH", {}},
      {22, kResumePointScreen, 2, 9, "GOING TO STITCH", {}},
      {16, kJogScreen, 5, 10, "MOTORS GOING ON", {-25, 0}},
      {22, kJogScreen, 6, 10, "MOTORS GOING ON", {0, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.head) + ", screen " + std::to_string(c.screen) +
                 ", key " + std::to_string(c.key));
    connectCalibrated(c.head);
    fillTable(sectionsPattern(1, 20));
    atStitchStart(10);
    resumeStitch = 10;
    disableMotors();
    ASSERT_TRUE(machine->motor().pushCarriage(0.2, 0.1));
    loadktScreen(c.screen);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.head)));
    runFor(1000);
    SimDisplayBoard& display = machine->display();
    const std::array<std::string, SimTextLayout::kRows> before = display.screen().rows;
    const std::array<double, 2> pushedTo = machine->motor().positionInches();
    const std::int64_t keyAt = tickCount();
    std::int64_t changedMs = -1;
    bool shown = false;
    look_.setInterval(1);
    look_.onTick([&] {
      display.advance();
      const std::array<std::string, SimTextLayout::kRows>& rows = display.screen().rows;
      if (changedMs < 0 && rows != before) changedMs = tickCount() - keyAt;
      shown = shown || std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
                return row.find(c.shown) != std::string::npos;
              });
    });
    look_.setEnabled(true);
    ASSERT_TRUE(display.pressKey(c.key));
    for (int k = 0; k < 300 && (machineBusy() || tickCount() - keyAt < 1000); ++k) runFor(100);
    look_.setEnabled(false);
    EXPECT_GE(changedMs, 0);
    EXPECT_LE(changedMs, kKeyReadAndLineMs);
    EXPECT_TRUE(shown) << c.shown;
    EXPECT_EQ(resumeStitch, c.resume);
    if (c.jog != std::array<int, 2>{}) {
      // One move, the jog's step from where the carriage was pushed to.
      EXPECT_EQ(motorCommands("MOVE").size(), 1u);
      const std::array<double, 2> at = machine->motor().positionInches();
      for (std::size_t axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR((at[axis] - pushedTo[axis]) * 8000 / 7, c.jog[axis], 1) << axis;
      }
    } else {
      EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{sewStitchTable(c.resume, 1),
                                                                 sewStitchTable(c.resume, 2)}));
    }
    nextCase();
  }
}

TEST_F(TraceOnSim, StepTracesAtTheEndsAndOneStitch) {
  connectCalibrated(16);
  fillTable(sectionsPattern(2, 10));
  struct Case {
    std::int32_t from;
    bool backward;
    std::int16_t key;
    std::int32_t resume;
    std::vector<std::string> moves;
  };
  const Case cases[] = {
      {1, true, 1, 1, {moveLine(1000, 1000, "EE")}},          // continuous back from 1
      {1, true, 2, 1, {}},                                     // one back at 1: nothing
      {20, false, 6, 20, {}},                                  // one forward at the last
      {5, false, 6, 6, {moveLine(1500, 1000, "EE")}},          // one forward
      {12, true, 2, 11, {moveLine(1000, 1300, "EE")}},         // one back
      {3, true, 1, 1,
       {moveLine(1200, 1000, "EE"), moveLine(1100, 1000, "EE"), moveLine(1000, 1000, "EE")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    atStitchStart(c.from);
    resumeStitch = c.from;
    if (c.backward) {
      traceBackward(c.key);
    } else {
      traceForward(c.key);
    }
    EXPECT_EQ(resumeStitch, c.resume);
    EXPECT_EQ(motorCommands("MOVE"), c.moves);
    const std::array<std::int64_t, 2> at{sewStitchTable(c.resume, 1), sewStitchTable(c.resume, 2)};
    EXPECT_EQ(settledCarriage(), at);
    EXPECT_EQ(commandBuffer.limit(), 35u);
  }
  EXPECT_TRUE(machine->motor().sewnLog().empty());
}

// The stop keys of the traces on the link's timing: key 4 of the program trace's screen
// mid-section and while the trace waits for the carriage at a trim (the moves up to the trim
// written, the jog over it not), and keys 5 and 1 of the trace screen in a continuous trace
// forwards and backwards. The board takes its STOP within a frame of the key, and no move in
// between; nothing shows a fault. The program trace then goes back to stitch 1; the continuous
// trace leaves the carriage where it stopped, on the stitch it resumes from.
TEST_F(TraceOnSim, TheTracesStopKeysStopTheCarriageAtOnceWithoutAFault) {
  struct Case {
    const char* what;
    bool program;     // else a continuous trace from stitch 100, on the trace screen
    int direction;    // of the continuous trace
    std::int16_t key;
    std::function<bool()> moment;
  };
  const auto movesTaken = [this] { return motorCommands("MOVE").size(); };
  // The trace's moves up to the first section's trim (stitch 20, ending at x 3000) are on the
  // board, the last of them the trim's, and the carriage is still on its way there.
  const auto waitingAtTheTrim = [this] {
    const std::vector<std::string> moves = motorCommands("MOVE");
    return !moves.empty() && moves.back() == moveLine(3000, 1000, "FF") &&
           machine->motor().moving();
  };
  const Case cases[] = {
      {"program trace, mid-section", true, 0, 4, [&] { return movesTaken() >= 10; }},
      {"program trace, waiting at a trim", true, 0, 4, waitingAtTheTrim},
      {"continuous trace forwards", false, 1, 5, [&] { return movesTaken() >= 15; }},
      {"continuous trace backwards", false, -1, 1, [&] { return movesTaken() >= 15; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(16);
    fillTable(c.program ? sectionsPattern(3, 20, 100, 6) : sectionsPattern(1, 200));
    const std::int32_t first = c.program ? 1 : 100;
    atStitchStart(first);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.key)));
    pressWhen(c.moment, c.key);
    if (c.program) {
      loadktScreen(kProgramTraceScreen);
      traceProgLoop();
    } else {
      resumeStitch = first;
      if (c.direction > 0) {
        traceForward(c.key);
      } else {
        traceBackward(c.key);
      }
    }
    runFor(1000);
    ASSERT_GE(keyAt_, 0) << "the moment never came";
    expectStoppedWithinAFrameOfTheKey();
    const std::array<std::int64_t, 2> carriage = settledCarriage();
    EXPECT_EQ(faultShown_, "");
    EXPECT_EQ(faultFlag, 0);
    if (c.program) {
      EXPECT_EQ(currentScreen, kReadyScreen);
      EXPECT_EQ(carriage, (std::array<std::int64_t, 2>{1000, 1000}));
    } else {
      EXPECT_EQ(currentScreen, kResumePointScreen);
      // Stopped on the way, behind the moves written, along stitch resumeStitch.
      EXPECT_GT(std::abs(resumeStitch - first), 3);
      EXPECT_LT(std::abs(resumeStitch - first), 15);
      EXPECT_EQ(carriage[1], 1000);
      EXPECT_GE(carriage[0], sewStitchTable(resumeStitch, 1));
      EXPECT_LE(carriage[0], sewStitchTable(resumeStitch, 3));
    }
    EXPECT_TRUE(machine->motor().sewnLog().empty());
    nextCase();
  }
}

// The step traces from the resume point screen, pressed as the operator presses them, on the
// link's timing: the screen says the trace is done (the resume point screen, its keys live once
// more) only when the carriage stands at the stitch it went to, not while the board still runs
// out the moves it holds.
TEST_F(TraceOnSim, TheResumePointStandsOnlyOnceTheCarriageIsThere) {
  struct Case {
    const char* what;
    std::int16_t key;
    std::int32_t from, to;
  };
  const Case cases[] = {
      {"continuous forwards", 5, 100, 200},
      {"continuous backwards", 1, 100, 1},
      {"one stitch forwards", 6, 100, 101},
      {"one stitch backwards", 2, 100, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(16);
    fillTable(sectionsPattern(1, 200));
    atStitchStart(c.from);
    resumeStitch = c.from;
    loadktScreen(kResumePointScreen);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.key)));
    int shownWhileMoving = 0;
    look_.setInterval(1);
    look_.onTick([&] {
      if (!machineBusy() && currentScreen == kResumePointScreen && machine->motor().moving()) {
        ++shownWhileMoving;
      }
    });
    look_.setEnabled(true);
    press(c.key);
    runFor(30000);
    look_.setEnabled(false);
    EXPECT_EQ(shownWhileMoving, 0);
    EXPECT_EQ(currentScreen, kResumePointScreen);
    EXPECT_EQ(resumeStitch, c.to);
    EXPECT_EQ(machine->motor().motorCounters(),
              (std::array<std::int64_t, 2>{sewStitchTable(c.to, 1), sewStitchTable(c.to, 2)}));
    nextCase();
  }
}

TEST_F(TraceOnSim, ProgramTraceFollowsThePathAndReturnsToStitchOne) {
  connectCalibrated(16);
  fillTable(sectionsPattern(3, 5, 100, 6));
  atStitchStart(1);
  loadktScreen(kProgramTraceScreen);
  traceProgLoop();
  EXPECT_EQ(currentScreen, kReadyScreen);
  std::vector<std::string> along;
  for (const std::string& move : motorCommands("MOVE")) {
    if (move.size() > 4 && move.substr(move.size() - 3) == "F F") along.push_back(move);
  }
  std::vector<std::string> expected;
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    expected.push_back(moveLine(sewStitchTable(i, 3), sewStitchTable(i, 4), "FF"));
  }
  EXPECT_EQ(along, expected);
  EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{1000, 1000}));
  EXPECT_TRUE(machine->motor().sewnLog().empty());
  EXPECT_TRUE(machine->motor().limitLog().empty());
}

// A chattering line may make a record of its noise right behind an answer, of a type the board
// sends and with a limit switch's bit in its last byte, or a position record whose counts are
// not the carriage's. The switches and the counts are the position answer's own: the program
// trace follows its whole table and returns to stitch 1, with no STOP and nothing on the panel.
TEST_F(TraceOnSim, ANoiseRecordBehindEachAnswerSetsNoLimitSwitchNorPosition) {
  const std::string noises[] = {replyRecord('B', 144, "", "", 64),
                                replyRecord('N', 144, "", "", 64),
                                replyRecord('M', 0, "1000", "1100", 0),
                                replyRecord('E', 0, "1000", "1100", 0)};
  for (const std::string& noise : noises) {
    SCOPED_TRACE(noise.front());
    connectCalibrated(16);
    fillTable(sectionsPattern(3, 5, 100, 6));
    atStitchStart(1);
    machine->motor().faults().noiseBehindEachAnswer = noise;
    loadktScreen(kProgramTraceScreen);
    traceProgLoop();
    machine->motor().faults().noiseBehindEachAnswer.clear();
    std::size_t along = 0;
    for (const std::string& move : motorCommands("MOVE")) {
      if (move.size() > 4 && move.substr(move.size() - 3) == "F F") ++along;
    }
    EXPECT_EQ(along, static_cast<std::size_t>(lastStitch));
    EXPECT_TRUE(motorCommands("STOP").empty());
    EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{1000, 1000}));
    EXPECT_EQ(faultFlag, 0);
    EXPECT_EQ(machine->display().screen().backlight & 1, 0) << machine->display().screen().footer;
    nextCase();
  }
}

// Three sections with trims between them, whose jogs are long enough to be ramped: from the
// end of section 1 at x 1000 to section 2 at 3000, and from its end at 3300 back to section 3
// at 1300. The trace follows the table through both trims, each jog from the trim's end, and
// returns to stitch 1.
TEST_F(TraceOnSim, ProgramTraceFollowsTheTableThroughItsTrims) {
  std::vector<TestStitch> rows;
  for (std::int32_t k = 0; k < 10; ++k) {
    const int speed = k == 9 ? -6 : 6;
    rows.push_back({2000 - 100 * k, 1000, 1900 - 100 * k, 1000, speed, speed});
  }
  for (std::int32_t k = 0; k < 3; ++k) {
    const int speed = k == 2 ? -6 : 6;
    rows.push_back({3000 + 100 * k, 1000, 3100 + 100 * k, 1000, speed, speed});
  }
  for (std::int32_t k = 0; k < 3; ++k) {
    rows.push_back({1300, 1000 + 100 * k, 1300, 1100 + 100 * k, 6, 6});
  }
  std::vector<std::string> expected;
  const auto along = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i <= to; ++i) {
      expected.push_back(moveLine(sewStitchTable(i, 3), sewStitchTable(i, 4), "FF"));
    }
  };
  const auto jog = [&](const std::vector<std::pair<std::int64_t, const char*>>& moves) {
    for (const auto& [x, letters] : moves) expected.push_back(moveLine(x, 1000, letters));
  };
  for (int model : {7, 22}) {
    SCOPED_TRACE(model);
    connectCalibrated(model);
    fillTable(rows);
    expected.clear();
    along(1, 10);
    jog({{1000, "DD"}, {1100, "GG"}, {1200, "JJ"}, {1300, "MM"}, {1400, "PP"}, {1500, "SS"},
         {2500, "VV"}, {2600, "SS"}, {2700, "PP"}, {2800, "MM"}, {2900, "JJ"}, {3000, "GG"}});
    along(11, 13);
    jog({{3300, "DD"}, {3200, "GG"}, {3100, "JJ"}, {3000, "MM"}, {2900, "PP"}, {2800, "SS"},
         {1800, "VV"}, {1700, "SS"}, {1600, "PP"}, {1500, "MM"}, {1400, "JJ"}, {1300, "GG"}});
    along(14, 16);
    expected.push_back(moveLine(2000, 1000, "EE"));  // back to stitch 1, under 1200 counts
    atStitchStart(1);
    loadktScreen(kProgramTraceScreen);
    traceProgLoop();
    EXPECT_EQ(currentScreen, kReadyScreen);
    EXPECT_EQ(motorCommands("MOVE"), expected);
    EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{2000, 1000}));
    EXPECT_TRUE(machine->motor().sewnLog().empty());
    nextCase();
  }
}

// The motors switched off at the resume point (stitch 10) and the carriage pushed 1.5 in along
// X and 1 in along Y; then a step trace key of the resume-point screen. The counters follow the
// carriage before the motors are engaged: every move goes to a stitch's start, and the carriage
// stands there by its encoders.
TEST_F(TraceOnSim, StepTraceAfterAHandPushGoesToTheTable) {
  connectCalibrated(7);
  fillTable(sectionsPattern(1, 20));
  struct Case {
    std::int16_t key;
    bool backward;
    std::int32_t resume;
  };
  for (const Case& c : {Case{6, false, 11}, Case{2, true, 9}, Case{5, false, 20}}) {
    SCOPED_TRACE(c.key);
    atStitchStart(10);
    resumeStitch = 10;
    disableMotors();
    ASSERT_TRUE(machine->motor().pushCarriage(1.5, 1.0));
    runFor(100);
    if (c.backward) {
      traceBackward(c.key);
    } else {
      traceForward(c.key);
    }
    EXPECT_EQ(resumeStitch, c.resume);
    for (const std::string& move : motorCommands("MOVE")) {
      long long x = 0, y = 0;
      ASSERT_EQ(std::sscanf(move.c_str(), "MOVE ABS %lld %lld", &x, &y), 2) << move;
      EXPECT_EQ(y, 1000) << move;
      EXPECT_EQ((x - 1000) % 100, 0) << move;
    }
    const std::array<std::int64_t, 2> at{sewStitchTable(c.resume, 1), 1000};
    EXPECT_EQ(settledCarriage(), at);
    expectCountersOnTheCarriage();
  }
  EXPECT_TRUE(machine->motor().sewnLog().empty());
}

// The program trace starts only once the carriage is at the first stitch: without a border to
// go to, the screen stays with the reason and nothing moves.
TEST_F(TraceOnSim, NoTraceWithoutTheCarriageAtTheStart) {
  connectCalibrated(16);
  fillTable(sectionsPattern(2, 5));
  loadktScreen(kReadyScreen);
  machine->motor().clearLogs();
  startAndTraceProgram();
  EXPECT_EQ(currentScreen, kReadyScreen);
  EXPECT_TRUE(motorCommands("MOVE").empty());
  runFor(100);
  EXPECT_NE(machine->display().screen().footer.find(kNoBorderFooter), std::string::npos)
      << machine->display().screen().footer;
}

// The program trace on the link's timing, heads 16 and 22: the answer to the first question in
// the wait for the carriage at the trim comes split on the cable, its rest 85 ms later, and is
// read as a record cut short. The question is asked again and answered: the rest that comes
// late is no refusal, and the carriage goes on to the trim, where it first stands. With the
// trace's Stop pressed 160 ms after the fault, it stands within half a second of the fault.
TEST_F(TraceOnSim, AWaitOverATrimThatFailsStandsTheCarriage) {
  struct Case {
    int head;
    bool stopKey;
  };
  const Case cases[] = {{16, false}, {16, true}, {22, false}, {22, true}};
  constexpr std::int64_t kStandWithinMs = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.head) + (c.stopKey ? ", its Stop 160 ms after" : ""));
    connectCalibrated(c.head);
    fillTable(sectionsPattern(2, 40, 100, 6));
    atStitchStart(1);
    setKeyPollEnabled(true);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.head)));
    loadktScreen(kProgramTraceScreen);
    const std::string trim = moveLine(sewStitchTable(40, 3), sewStitchTable(40, 4), "FF");
    // When the carriage first stood after the fault (its counters still for 150 ms): the trace
    // then goes back to stitch 1.
    std::int64_t splitAt = -1, lastMoved = -1, stoodAt = -1;
    bool armed = false, pressed = false;
    std::array<std::int64_t, 2> at{}, from{};
    look_.setInterval(1);
    look_.onTick([&] {
      SimMotorBoard& motor = machine->motor();
      const std::int64_t now = tickCount();
      if (!armed) {
        const std::vector<std::string> moves = motorCommands("MOVE");
        if (std::find(moves.begin(), moves.end(), trim) == moves.end()) return;
        motor.faults().splitAnswerAt = 10;
        motor.faults().splitDelayMs = 85;
        armed = true;
        return;
      }
      if (splitAt < 0) {
        const std::vector<std::string>& events = motor.eventLog();
        if (std::none_of(events.begin(), events.end(), [](const std::string& event) {
              return event.find("answer split") != std::string::npos;
            })) {
          return;
        }
        splitAt = lastMoved = now;
        at = from = motor.motorCounters();
        return;
      }
      if (c.stopKey && !pressed && now - splitAt >= 160) {
        pressed = true;
        machine->display().pressKey(4);
      }
      if (stoodAt >= 0) return;
      if (motor.motorCounters() != at) {
        at = motor.motorCounters();
        lastMoved = now;
      } else if (now - lastMoved >= 150) {
        stoodAt = lastMoved;
      }
    });
    look_.setEnabled(true);
    traceProgLoop();
    runFor(3000);
    look_.setEnabled(false);
    ASSERT_GE(splitAt, 0) << "no answer was split";
    ASSERT_GE(stoodAt, 0) << "the carriage never stood";
    if (c.stopKey) {
      EXPECT_LE(stoodAt - splitAt, kStandWithinMs)
          << "the carriage went " << std::hypot(static_cast<double>(at[0] - from[0]),
                                                static_cast<double>(at[1] - from[1]))
          << " counts after the fault";
    } else {
      // Asked again, the board answers whole: nothing was refused, and the carriage first
      // stands where the trace stands it, at the trim.
      EXPECT_EQ(at, (std::array<std::int64_t, 2>{sewStitchTable(40, 3), sewStitchTable(40, 4)}));
    }
    nextCase();
  }
}

// A status byte damaged on the cable reads as every limit switch set: the program trace stops
// the carriage, and once it stands no switch is set. Where it then stands at the end of the
// moves it was carrying out (at a trim, or at the trace's last stitch), they got there: the
// trace goes on, or ends as a finished trace, with nothing on the panel. Short of that end
// (the doubt came 400 counts before it), the trace did not get there: the panel says so, the
// moves after a trim are not traced, and the carriage goes back to stitch 1 all the same. A
// switch really in the way (a frame knocked out of place) gives the way off it.
TEST_F(TraceOnSim, ADoubtOfTheLimitSwitchesFailsNoTraceThatGotThere) {
  // Two sections of eight stitches of 100 counts: the trim at (1800, 1000), the trace's end at
  // (1800, 1300); each is come at along X.
  struct Case {
    const char* what;
    std::int32_t targetY;
    std::int32_t countsBefore;  // how far before the end the fault comes
    bool switchInTheWay;        // else a status byte arrives damaged
    const char* footer;         // nullptr: the trace got there
  };
  const Case cases[] = {
      {"arriving at the trim", 1000, 30, false, nullptr},
      {"arriving at the last stitch", 1300, 30, false, nullptr},
      {"well short of the trim", 1000, 400, false, kNotArrivedFooter},
      {"well short of the last stitch", 1300, 400, false, kNotArrivedFooter},
      {"a switch in the way of the last stitch", 1300, 400, true, "MOVE TOWARDS LEFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(16);
    fillTable(sectionsPattern(2, 8, 100, 6));
    atStitchStart(1);
    loadktScreen(kProgramTraceScreen);
    SimMotorBoard& motor = machine->motor();
    bool struck = false;
    std::string faultShown;
    look_.setInterval(1);
    look_.onTick([&] {
      const std::array<std::int64_t, 2> at = motor.motorCounters();
      if (!struck && motor.moving() && at[1] == c.targetY && at[0] >= 1800 - c.countsBefore) {
        struck = true;
        if (c.switchInTheWay) {
          const std::array<double, 2> inches = motor.positionInches();
          motor.setTravelInches({inches[0] + 0.15, inches[1] + 5.0});
        } else {
          motor.faults().corruptSentByte = 16;
        }
      }
      // Every footer shown under the red backlight (it lights up before the footer comes).
      const SimScreen& screen = machine->display().screen();
      if ((screen.backlight & 1) != 0 && faultShown.find(screen.footer) == std::string::npos) {
        faultShown += screen.footer + "|";
      }
    });
    look_.setEnabled(true);
    traceProgLoop();
    look_.setEnabled(false);
    ASSERT_TRUE(struck);
    EXPECT_FALSE(motorCommands("STOP").empty()) << "the fault stopped nothing";
    std::size_t traced = 0;
    for (const std::string& move : motorCommands("MOVE")) {
      if (move.size() > 4 && move.substr(move.size() - 3) == "F F") ++traced;
    }
    if (c.footer == nullptr) {
      EXPECT_EQ(faultShown, "");
      EXPECT_EQ(traced, static_cast<std::size_t>(lastStitch));
    } else {
      EXPECT_NE(faultShown.find(c.footer), std::string::npos) << faultShown;
      // Stopped short of the trim, the trace goes no further than the first section.
      if (c.targetY == 1000) {
        EXPECT_LE(traced, 8u);
      }
    }
    EXPECT_EQ(motor.limitLog().size(), c.switchInTheWay ? 1u : 0u);
    EXPECT_EQ(currentScreen, kReadyScreen);
    EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{1000, 1000}));
    nextCase();
  }
}

// The step traces meet the same doubt: a status byte damaged on the cable reads as every limit
// switch set, and the carriage is stopped. Standing once stopped at the stitch it went to, it
// got there: the resume point is that stitch, and nothing is shown. Short of it (the doubt
// came 400 counts before), the panel says it did not get there, and the resume point is the
// stitch the carriage stands on.
TEST_F(TraceOnSim, ADoubtOfTheLimitSwitchesFailsNoStepTraceThatGotThere) {
  // Stitches of 600 counts along X at y 1000, from x 1000; the trace goes from stitch 2.
  struct Case {
    const char* what;
    std::int16_t key;           // 6: one stitch forward, 5: continuous forwards
    std::int32_t countsBefore;  // how far before the trace's end the fault comes
    std::int32_t resume;        // the resume point after it
    const char* footer;         // nullptr: the trace got there
  };
  const Case cases[] = {
      {"one stitch, arriving", 6, 90, 3, nullptr},
      {"one stitch, well short", 6, 400, 2, kNotArrivedFooter},
      {"continuous, arriving at the last stitch", 5, 90, 6, nullptr},
      {"continuous, well short of the last stitch", 5, 400, 5, kNotArrivedFooter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectCalibrated(16);
    fillTable(sectionsPattern(1, 6, 600, 5));
    atStitchStart(2);
    resumeStitch = 2;
    loadktScreen(kResumePointScreen);
    const std::int32_t endX = sewStitchTable(c.key == 6 ? 3 : 6, 1);
    SimMotorBoard& motor = machine->motor();
    bool struck = false;
    std::string faultShown;
    look_.setInterval(1);
    look_.onTick([&] {
      if (!struck && motor.moving() && motor.motorCounters()[0] >= endX - c.countsBefore) {
        struck = true;
        motor.faults().corruptSentByte = 16;
      }
      const SimScreen& screen = machine->display().screen();
      if ((screen.backlight & 1) != 0 && faultShown.find(screen.footer) == std::string::npos) {
        faultShown += screen.footer + "|";
      }
    });
    look_.setEnabled(true);
    traceForward(c.key);
    runFor(1000);  // the last footer on its way to the display
    look_.setEnabled(false);
    ASSERT_TRUE(struck);
    EXPECT_FALSE(motorCommands("STOP").empty()) << "the fault stopped nothing";
    if (c.footer == nullptr) {
      EXPECT_EQ(faultShown, "");
    } else {
      EXPECT_NE(faultShown.find(c.footer), std::string::npos) << faultShown;
    }
    EXPECT_EQ(resumeStitch, c.resume);
    EXPECT_TRUE(motor.limitLog().empty());
    EXPECT_EQ(currentScreen, kResumePointScreen);
    nextCase();
  }
}

// The trace's stop key read on the way back to stitch 1: the stop is honoured there and then
// forgotten, so that the next jog (to the start, say) is not stopped at once.
TEST_F(TraceOnSim, AStopOnTheWayBackIsNotLeftForTheNextJog) {
  connectCalibrated(16);
  fillTable(sectionsPattern(3, 20, 100, 6));
  atStitchStart(1);
  setKeyPollEnabled(true);
  loadktScreen(kProgramTraceScreen);
  Timer stopKey;
  stopKey.setInterval(20);
  stopKey.onTick([&] {
    // The ramp back to stitch 1 begins at speed D, after the trace's last move.
    const std::vector<std::string> moves = motorCommands("MOVE");
    const auto last = std::find(moves.begin(), moves.end(),
                                moveLine(sewStitchTable(lastStitch, 3),
                                         sewStitchTable(lastStitch, 4), "FF"));
    if (std::none_of(last, moves.end(), [](const std::string& move) {
          return move.find(" D D") != std::string::npos;
        })) {
      return;
    }
    stopKey.setEnabled(false);
    machine->display().pressKey(4);
  });
  stopKey.setEnabled(true);
  traceProgLoop();
  EXPECT_FALSE(stopKey.isEnabled()) << "the key was never pressed";
  EXPECT_EQ(currentScreen, kReadyScreen);
  EXPECT_EQ(faultFlag, 0);
  EXPECT_TRUE(jogCarriageTo(2000, 2000));
  EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{2000, 2000}));
}

// A one-stitch key pressed again just as the step before it arrives (the carriage standing at
// the stitch, the step's action still ending): it is not dropped unseen. Read before the step
// saw the carriage there, it is the step's stop (the resume point stays); read once it did, it
// waits for the step and makes its own (the resume point moves on once for each key).
TEST_F(TraceOnSim, AKeyPressedAsAOneStitchStepArrivesMakesItsOwnStep) {
  for (const int model : {16, 22}) {
    for (const std::int64_t afterMs : {0, 5, 20}) {
      SCOPED_TRACE("head " + std::to_string(model) + ", key 6 again " + std::to_string(afterMs) +
                   " ms after the carriage stood at the next stitch");
      connectCalibrated(model);
      fillTable(sectionsPattern(1, 20));
      atStitchStart(10);
      resumeStitch = 10;
      loadktScreen(kResumePointScreen);
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(afterMs) + 5));
      const std::array<std::int64_t, 2> next{sewStitchTable(11, 1), sewStitchTable(11, 2)};
      std::int64_t stoodAt = -1;
      bool pressed = false;
      look_.setInterval(1);
      look_.onTick([&] {
        if (pressed) return;
        if (stoodAt < 0) {
          if (machine->motor().motorCounters() == next && !machine->motor().moving()) {
            stoodAt = tickCount();
          }
          return;
        }
        if (tickCount() - stoodAt >= afterMs) pressed = machine->display().pressKey(6);
      });
      look_.setEnabled(true);
      press(6);
      runFor(5000);
      look_.setEnabled(false);
      ASSERT_TRUE(pressed);
      EXPECT_NE(resumeStitch, 11) << "the second key neither stopped the step nor made its own";
      EXPECT_EQ(currentScreen, kResumePointScreen);
      nextCase();
    }
  }
}

// A key that stops a one-stitch step on its way is known as a stop only once the step is done,
// a few hundred milliseconds after it was read: its burst counts from its read, not from the
// step's end. A key pressed 1.05-1.2 s after it (read more than the burst's gap after it) acts
// as labelled: One Stitch Back, or key 4's screen.
TEST_F(TraceOnSim, AKeyPressedAfterTheStopOfAOneStitchStepActsWhenReadPastTheGap) {
  struct Case {
    int model;
    std::int16_t stopKey, nextKey;
    std::int64_t nextAfterMs;
  };
  const Case cases[] = {{16, 8, 4, 1050}, {22, 8, 4, 1150}, {16, 4, 2, 1100},
                        {22, 1, 2, 1200}, {16, 8, 4, 1200}, {22, 8, 2, 1050}};
  constexpr std::int64_t kMovingMs = 400;
  // The key poll's period, and the panel's answer after the read.
  constexpr std::int64_t kAnsweredWithinMs = 250 + 300;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", key " + std::to_string(c.stopKey) +
                 " stops the step, key " + std::to_string(c.nextKey) + " " +
                 std::to_string(c.nextAfterMs) + " ms after it");
    connectCalibrated(c.model);
    fillTable(zigzag(3000, 20));
    atStitchStart(10);
    resumeStitch = 10;
    loadktScreen(kResumePointScreen);
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    SimDisplayBoard& display = machine->display();
    std::int64_t movingSince = -1, stopAt = -1, nextAt = -1, answeredAt = -1;
    std::size_t motorAtTheNext = 0;
    std::string footerAtTheNext;
    look_.setInterval(1);
    look_.onTick([&] {
      const std::int64_t now = tickCount();
      if (stopAt < 0) {
        if (!machine->motor().moving()) return;
        if (movingSince < 0) movingSince = now;
        if (now - movingSince >= kMovingMs && display.pressKey(c.stopKey)) stopAt = now;
        return;
      }
      if (nextAt < 0) {
        if (now - stopAt < c.nextAfterMs || !display.pressKey(c.nextKey)) return;
        nextAt = now;
        motorAtTheNext = machine->motor().commandLog().size();
        footerAtTheNext = display.screen().footer;
        return;
      }
      if (answeredAt < 0 &&
          (currentScreen != kResumePointScreen || display.screen().footer != footerAtTheNext ||
           machine->motor().commandLog().size() != motorAtTheNext)) {
        answeredAt = now;
      }
    });
    look_.setEnabled(true);
    press(6);
    runFor(10000);
    look_.setEnabled(false);
    ASSERT_GE(nextAt, 0) << "the step never moved";
    std::printf("[ key      ] head %d: key %d answered %lld ms after its press\n", c.model,
                c.nextKey, static_cast<long long>(answeredAt < 0 ? -1 : answeredAt - nextAt));
    EXPECT_GE(answeredAt, 0) << "key " << c.nextKey << " did nothing; footer "
                             << display.screen().footer;
    if (answeredAt >= 0) {
      EXPECT_LE(answeredAt - nextAt, kAnsweredWithinMs);
    }
    EXPECT_EQ(resumeStitch, c.nextKey == 4 ? 10 : 9);
    if (c.nextKey == 4) {
      EXPECT_EQ(currentScreen, kStoppedScreen);
    }
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
