// Where a stopped run goes on from, as the keys of the stopped screen and the screens reached from
// it set it, on the simulated boards and the link's own timing: the resume at the pattern's last
// stitch sews its END tie-off with the head running, and a key whose jog is cut short leaves the
// resume point as it was.

#include "whole_run_fixture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace farnolia {
namespace {

constexpr std::int16_t kResumePoint = 1;
constexpr std::int16_t kMotorsOff = 13;

class ResumePlaceKeys : public WholeRun {
 protected:
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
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
    ASSERT_NO_FATAL_FAILURE(press(5));
    ASSERT_EQ(currentScreen, kMotorsOff);
    ASSERT_FALSE(machine->motor().engaged());
    ASSERT_NO_FATAL_FAILURE(pushTo(endX - 30, y + 20));
    ASSERT_NO_FATAL_FAILURE(press(8));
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
    ASSERT_NO_FATAL_FAILURE(press(8));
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
    closeDevices();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace farnolia
