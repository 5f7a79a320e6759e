// Where a stop places the resume on the link's timing, when no answer says where the head went
// off: a stop key whose STOP is lost on the cable while its SEW OFF gets through, the answer to
// the position question riding in the SEW OFF's frame damaged on the cable too. The carriage
// goes on along its moves with the head off; the resume must start no further on than where the
// head went off (the moves' pace from the last answer before places it), heads 7, 16 and 22, at
// two places of a seam. And a stop whose readings go out just before an earlier question's
// answer comes 1.2 s late: that answer is not where the carriage stands. Each run is judged as
// the soak judges one: every stitch sewn once, in order, with no gap.

#include "judged_passes.h"
#include "machinelink/wire_protocol.h"
#include "whole_run_fixture.h"
#include "support/sewn_piece.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class StopPlaceOnTheLink : public WholeRunWithTrace {
 protected:
  // Ready at the first stitch of `rows` with head `model`, on the link's timing seeded from
  // `what`.
  void readyOnTheLinksTiming(int model, const std::vector<TestStitch>& rows,
                             const std::string& what) {
    std::uint64_t seed = 1;
    for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    machine->setLinkTiming(SimLinkTiming::realistic(seed));
  }

  // The judge told of what the board did on every tick from now on, and `moment` looked at.
  void judgeTheRun(const std::function<void()>& moment = {}) {
    judged.emplace(*machine);
    judged->passes.atTheStart();
    lastScreen = currentScreen;
    look.setInterval(1);
    look.onTick([this, moment] {
      judged->look(*machine);
      if (currentScreen == kDoneScreen && lastScreen != kDoneScreen) judged->passes.patternDone();
      lastScreen = currentScreen;
      if (moment) moment();
    });
    look.setEnabled(true);
  }

  void expectEveryStitchSewnOnceAsJudged() {
    runFor(5000);
    look.setEnabled(false);
    const soak::SoakReport& report = judged->context.report;
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.stitchesSewn, lastStitch) << report.summary();
    EXPECT_FALSE(machine->motor().headRunning());
  }

  // The first sewn piece from line `from` of the board's sewn log on: x0, y0, x1, y1.
  std::optional<std::array<long long, 4>> pieceFrom(std::size_t from, bool last) const {
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    std::optional<std::array<long long, 4>> found;
    for (std::size_t n = from; n < sewn.size(); ++n) {
      const std::optional<SewnPiece> piece = sewnPiece(sewn[n]);
      if (!piece) continue;
      found = {piece->x1, piece->y1, piece->x2, piece->y2};
      if (!last) break;
    }
    return found;
  }

  // Resumes from the stop to the end: the resume starts where the head went off, or at most
  // `paceSlack` short of it, and every stitch is sewn once as judged.
  void expectTheResumeWhereTheHeadWentOff(long long paceSlack) {
    const std::size_t sewnAtTheStop = machine->motor().sewnLog().size();
    const auto headWentOff = pieceFrom(0, true);
    resumeToTheEnd();
    const auto resumedAt = pieceFrom(sewnAtTheStop, false);
    ASSERT_TRUE(headWentOff && resumedAt);
    // The seam runs along +X: the resume starts at the head's last piece's end or short of it
    // (the START tie-off's first pass), never past it.
    EXPECT_LE((*resumedAt)[0], (*headWentOff)[2] + 1);
    EXPECT_LE((*headWentOff)[2] - (*resumedAt)[0], paceSlack);
    EXPECT_EQ((*resumedAt)[1], (*headWentOff)[3]);
    expectEveryStitchSewnOnceAsJudged();
  }

  void startAfresh() {
    look.setEnabled(false);
    judged.reset();
    SewParameters.tieOffs = 0;
    nextCase();
  }

  Timer look;
  std::optional<JudgedPasses> judged;
  std::int16_t lastScreen = 0;
};

TEST_F(StopPlaceOnTheLink, AStopWhoseStopAndSewOffAnswerAreLostResumesWhereTheHeadWentOff) {
  constexpr std::size_t kStitches = 30;
  constexpr int kPasses = 3;
  // How far short of where the head went off the moves' pace may place the resume: a few
  // hundredths of an inch, sewn twice within the stitch.
  constexpr long long kPaceSlack = 40;
  struct Row {
    const char* what;
    std::size_t sewn;  // stitches of section 1 sewn at the key
  };
  const Row rows[] = {{"early in the seam", 4}, {"late in the seam", kStitches - 6}};
  for (const int model : {7, 16, 22}) {
    for (const Row& row : rows) {
      const std::string what = std::string(row.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      const std::vector<TestStitch> table = sectionsPattern(2, kStitches);
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, table, what));
      SewParameters.tieOffs = kPasses;
      bool struck = false;
      judgeTheRun([&] {
        SimMotorBoard& motor = machine->motor();
        if (struck || !motor.headRunning() || !motor.moving() || sewnCount() < row.sewn) return;
        struck = true;
        SimFaults& faults = motor.faults();
        faults.loseFrameWith = "ST";
        faults.faultAnswerTo = "SEW0";
        faults.corruptSentByte = 0;
        machine->display().pressKey(3);
      });
      ASSERT_TRUE(machine->display().pressKey(8));
      runFor(1000);
      runUntilScreenLeaves(kSewingScreen);
      runFor(3000);
      ASSERT_TRUE(struck) << "the moment never came";
      EXPECT_TRUE(machine->motor().faults().loseFrameWith.empty()) << "no STOP was sent";
      EXPECT_TRUE(machine->motor().faults().faultAnswerTo.empty()) << "no SEW OFF was sent";
      ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
      expectTheResumeWhereTheHeadWentOff(kPaceSlack);
      startAfresh();
    }
  }
}

// A position question of the writer's mid-seam answered 1.2 s late, every answer behind it held
// back with it: the run stops for it, and the stop reads the standing carriage with questions
// that go out just before that late answer comes. The late answer is the writer's question's,
// taken while the carriage still went: each of the stop's readings is where the carriage stands,
// and the resume starts where the head went off, every stitch sewn once. Heads 7, 16 and 22.
TEST_F(StopPlaceOnTheLink, AStopsReadingsNeverTakeAnEarlierQuestionsLateAnswer) {
  constexpr std::size_t kStitches = 40;
  constexpr long long kPaceSlack = 40;
  struct Row {
    int model;
    std::int64_t lateMs;
  };
  const Row rows[] = {{7, 1200}, {16, 1100}, {22, 1200}};
  for (const Row& row : rows) {
    const std::string what =
        "head " + std::to_string(row.model) + ", " + std::to_string(row.lateMs) + " ms late";
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(row.model, sectionsPattern(2, kStitches), what));
    bool armed = false;
    std::int64_t stoodAt = -1;
    judgeTheRun([&] {
      SimMotorBoard& motor = machine->motor();
      if (!armed && motor.headRunning() && motor.moving() && sewnCount() >= 8) {
        motor.faults().faultAnswerTo = "^RM";
        motor.faults().lateAnswerMs = row.lateMs;
        armed = true;
      }
      if (armed && stoodAt < 0 && motor.faults().faultAnswerTo.empty() && !motor.moving()) {
        stoodAt = tickCount();
      }
    });
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    ASSERT_GE(stoodAt, 0) << "the carriage never stood after the late answer's question";
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    std::vector<PositionAnswer> standing = motorPositionsAnswered();
    std::erase_if(standing, [stoodAt](const PositionAnswer& answer) {
      return motorQuestions().askedAt(answer.question) <= stoodAt;
    });
    ASSERT_FALSE(standing.empty()) << "no reading of the standing carriage";
    for (const PositionAnswer& answer : standing) {
      EXPECT_EQ(answer.motor.X + "," + answer.motor.Y,
                standing.back().motor.X + "," + standing.back().motor.Y)
          << "a reading of the standing carriage, asked "
          << motorQuestions().askedAt(answer.question) - stoodAt << " ms after it stood";
    }
    expectTheResumeWhereTheHeadWentOff(kPaceSlack);
    startAfresh();
  }
}

}  // namespace
}  // namespace farnolia
