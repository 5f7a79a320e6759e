// 500,000 stitches of one section sewn through the sewing loop into the simulated motor board
// on the fake clock: what the host spends per stitch (queueing the move, the frame when the
// queue is full, pumping events, polling the display board) while the board paces the
// carriage in virtual time.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/sew_parameters.h"
#include "platform/clock.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/bench_short.h"
#include "support/bench_sim.h"

namespace {

using namespace farnolia;

const std::int32_t kStitches = bench::fullOrShort(500000, 5000);
constexpr std::int32_t kPerRow = 500;

// A serpentine of `stitches` 1/8 in stitches (143 counts) in rows 100 counts apart.
void fillSerpentine(std::int32_t stitches = kStitches) {
  lastStitch = stitches;
  for (std::int32_t i = 1; i <= stitches; ++i) {
    const std::int32_t row = (i - 1) / kPerRow;
    const std::int32_t k = (i - 1) % kPerRow;
    const std::int32_t step = row % 2 ? -143 : 143;
    const std::int32_t x0 = 1000 + (row % 2 ? 143 * kPerRow : 0);
    const std::int32_t y = 1000 + 100 * row;
    const std::int32_t x1 = x0 + step * k;
    const std::int32_t values[] = {x1, y, x1 + step, y, 10, 10, 0};
    for (int column = 1; column <= 7; ++column) sewStitchTable(i, column) = values[column - 1];
  }
  // The row changes are stitches too: start of each row = end of the one before.
  for (std::int32_t i = kPerRow + 1; i <= stitches; i += kPerRow) {
    sewStitchTable(i, 1) = sewStitchTable(i - 1, 3);
    sewStitchTable(i, 2) = sewStitchTable(i - 1, 4);
  }
}

// The simulated boards with a calibrated area covering the serpentine (motor counts = inches x
// 8000/7), no tie-offs, and `stitches` of the serpentine in the table; null (the benchmark
// skipped) when the boards were not identified.
std::shared_ptr<SimMachine> readyToSew(benchmark::State& state, int headModel,
                                       std::int32_t stitches) {
  auto machine = bench::openSimMachine(headModel, false);
  if (!machine) {
    state.SkipWithError("the simulated boards were not identified");
    return nullptr;
  }
  // Calibrated as the program does it, the origin where the carriage powered on, at the motor
  // scale that the program's start-up finds by a test move.
  motorFineScale = machine->motor().config().fineScale ? 1 : 0;
  calibrateStart();
  sewingAreaWidth = 500;
  sewingAreaHeight = 500;
  SewParameters.tieOffs = 0;
  fillSerpentine(stitches);
  return machine;
}

// The motors on and the carriage jogged by the program from where it stands to the start of
// stitch 1, where the run begins; false when the jog failed.
bool carriageAtFirstStitch() {
  enableMotors();
  return jogCarriageTo(sewStitchTable(1, 1), sewStitchTable(1, 2));
}

void BM_SewingLoop(benchmark::State& state) {
  const auto machine = readyToSew(state, static_cast<int>(state.range(0)), kStitches);
  if (!machine) return;
  double hostSeconds = 0;
  std::int64_t virtualMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!carriageAtFirstStitch()) {
      state.SkipWithError("the carriage was not brought to stitch 1");
      break;
    }
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    const std::int64_t virtualStart = tickCount();
    const std::int32_t result = sewStitchLoop(1);
    virtualMs += tickCount() - virtualStart;
    hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (result != kLoopFinished) state.SkipWithError("the loop did not finish");
  }
  state.counters["virtual_s"] = static_cast<double>(virtualMs) / 1000;
  state.counters["host_ms_per_stitch"] =
      hostSeconds * 1000 / static_cast<double>(kStitches) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kStitches);
  closeDevices();
  setFtdiBackend(nullptr);
  resetWireProtocol();
  useFakeClock(false);
}
BENCHMARK(BM_SewingLoop)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two runs of 31,250 stitches in one process, the second stopped part way by a limit switch: the stop path of the loop with no screen table and no windows (a missing screen is
// reported on the error output) ends the run, never the process.
void BM_SewingLoopStoppedAtALimit(benchmark::State& state) {
  const std::int32_t kShortRun = bench::fullOrShort(31250, 2000);
  const auto machine = readyToSew(state, 16, kShortRun);
  if (!machine) return;
  const std::array<double, 2> travel = machine->motor().config().travelInches;
  std::int32_t stoppedAt = 0;
  for (auto _ : state) {
    machine->motor().setTravelInches(travel);
    if (!carriageAtFirstStitch()) {
      state.SkipWithError("the carriage was not brought to stitch 1");
      break;
    }
    if (sewStitchLoop(1) != kLoopFinished) state.SkipWithError("the first run did not finish");
    // Back to the first stitch, then the right switch 41 in right of the power-on position:
    // part way along the first row.
    if (!carriageAtFirstStitch()) {
      state.SkipWithError("the carriage was not brought back to stitch 1");
      break;
    }
    machine->motor().setTravelInches({machine->motor().config().startInches[0] + 41, travel[1]});
    if (sewStitchLoop(1) != kLoopStopped) state.SkipWithError("the second run did not stop");
    stoppedAt = resumeStitch;
  }
  state.counters["stopped_at"] = stoppedAt;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kShortRun);
  closeDevices();
  setFtdiBackend(nullptr);
  resetWireProtocol();
  useFakeClock(false);
}
BENCHMARK(BM_SewingLoopStoppedAtALimit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
