// The program's own sewing run on the simulated boards, writing faster than the carriage
// moves: the motor board holds CTS while its queue lacks room, so no stitch is lost, with the
// link's timing off and at its worst; and a frame that does not fit is refused whole, so the
// run stops on it instead of sewing on with stitches left out.

#include "sewing/sewing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

struct RunCase {
  int headModel;
  bool linkTiming;  // the worst case: 16 ms of latency on every answer
};

std::string caseName(const testing::TestParamInfo<RunCase>& info) {
  return "Head" + std::to_string(info.param.headModel) +
         (info.param.linkTiming ? "WorstCaseLink" : "InstantLink");
}

class RunAheadOfTheCarriage : public SewingOnSim, public testing::WithParamInterface<RunCase> {
 protected:
  // 120 stitches of 100 counts at machine speed A, half a second each on the board, while the
  // run writes a frame in tens of milliseconds; the head on, the loop run from stitch 1, and the
  // most moves the board's queue held meanwhile. movesPerFrame: the room the board's CTS waits
  // for, when not its own.
  std::int32_t runSlowStitches(std::optional<std::size_t> movesPerFrame = {}) {
    const RunCase& c = GetParam();
    connectCalibrated(c.headModel);
    // A queue shorter than the moves the run keeps ahead of the carriage, so that the board's
    // clear-to-send holds it back.
    machine->motor().setMoveQueueCapacity(kQueueCapacity);
    if (movesPerFrame) machine->motor().setMovesPerFrame(*movesPerFrame);
    if (c.linkTiming) machine->setLinkTiming(SimLinkTiming::worstCase());
    fillTable(sectionsPattern(1, 120, 100, 1));
    readyAtFirstStitchWithoutPauses();
    runFor(10000);
    machine->motor().clearLogs();
    mostQueued = 0;
    Timer sampler;
    sampler.setInterval(10);
    sampler.onTick([&] { mostQueued = std::max(mostQueued, machine->motor().queuedMoves()); });
    sampler.setEnabled(true);
    sewOn();
    const std::int32_t result = sewStitchLoop(1);
    sampler.setEnabled(false);
    runFor(1000);
    return result;
  }

  std::vector<std::string> sewnStitches() {
    std::vector<std::string> sewn;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) sewn.push_back(line);
    }
    return sewn;
  }

  static std::string stitchLine(std::int32_t i) {
    return "sew " + std::to_string(sewStitchTable(i, 1)) + "," +
           std::to_string(sewStitchTable(i, 2)) + " -> " + std::to_string(sewStitchTable(i, 3)) +
           "," + std::to_string(sewStitchTable(i, 4));
  }

  std::size_t refusals() {
    const auto& events = machine->motor().eventLog();
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
      return e.find("refused") != std::string::npos;
    }));
  }

  static constexpr std::size_t kQueueCapacity = 12;
  std::size_t mostQueued = 0;
};

TEST_P(RunAheadOfTheCarriage, EveryStitchIsSewnInOrder) {
  EXPECT_EQ(runSlowStitches(), kLoopFinished);
  // The run filled the board's queue as far as clear-to-send let it.
  const SimMotorConfig& board = machine->motor().config();
  EXPECT_GT(mostQueued, board.moveQueueCapacity - board.movesPerFrame);
  std::vector<std::string> table;
  for (std::int32_t i = 1; i <= lastStitch; ++i) table.push_back(stitchLine(i));
  EXPECT_EQ(sewnStitches(), table);
  EXPECT_EQ(refusals(), 0u);
}

// A board that raises CTS with room for one move while the run's frames carry two or three: the
// first frame that does not fit is refused whole, and the run stops on the refusal with every
// stitch before it sewn; it never ends done with stitches left out.
TEST_P(RunAheadOfTheCarriage, AFrameThatDoesNotFitStopsTheRun) {
  EXPECT_EQ(runSlowStitches(1), kLoopStopped);
  // On the real link the refusal comes with the adapter's latency, while the next frame may be
  // under way already (refused too here: it does not fit either).
  EXPECT_GE(refusals(), 1u);
  EXPECT_LE(refusals(), GetParam().linkTiming ? 2u : 1u);
  const std::vector<std::string> sewn = sewnStitches();
  ASSERT_FALSE(sewn.empty());
  ASSERT_LT(sewn.size(), static_cast<std::size_t>(lastStitch));
  for (std::size_t k = 0; k + 1 < sewn.size(); ++k) EXPECT_EQ(sewn[k], stitchLine(k + 1));
  // The stop may stand the carriage part way along the last one.
  const std::string last = stitchLine(static_cast<std::int32_t>(sewn.size()));
  EXPECT_EQ(sewn.back().substr(0, sewn.back().find(" -> ")), last.substr(0, last.find(" -> ")));
}

INSTANTIATE_TEST_SUITE_P(Heads, RunAheadOfTheCarriage,
                         testing::Values(RunCase{5, false}, RunCase{16, false},
                                         RunCase{22, false}, RunCase{5, true},
                                         RunCase{16, true}, RunCase{22, true}),
                         caseName);

}  // namespace
}  // namespace farnolia
