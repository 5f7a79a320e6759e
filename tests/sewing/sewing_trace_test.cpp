// Tracing on the simulated boards: step traces from the resume point and the trace of the
// whole program, all with the needle off.

#include "sewing_fixture.h"

#include <algorithm>
#include <cstdio>

#include "sewing/sewing_trace.h"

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
};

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

TEST_F(TraceOnSim, ContinuousTraceStopsAtTheStitchLastQueued) {
  connectCalibrated(16);
  fillTable(sectionsPattern(1, 200));
  atStitchStart(1);
  resumeStitch = 1;
  Timer stopKey;
  stopKey.setInterval(20);
  stopKey.onTick([&] {
    if (motorCommands("MOVE").size() < 15) return;
    stopKey.setEnabled(false);
    machine->display().pressKey(5);
  });
  stopKey.setEnabled(true);
  traceForward(5);
  EXPECT_EQ(currentScreen, kResumePointScreen);
  const std::int32_t k = resumeStitch;
  EXPECT_GT(k, 15);
  EXPECT_LT(k, 200);
  const std::vector<std::string> moves = motorCommands("MOVE");
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), moveLine(sewStitchTable(k, 1), sewStitchTable(k, 2), "EE"));
  EXPECT_EQ(settledCarriage(), (std::array<std::int64_t, 2>{sewStitchTable(k, 1), 1000}));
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
    closeDevices();
    TearDown();
    SetUp();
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

}  // namespace
}  // namespace farnolia
