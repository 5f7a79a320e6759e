// 100,000 moves queued and flushed through the simulated motor board on the fake clock: what
// the host spends on each frame (building, handshake, waits, reading nothing back) while the
// board paces the carriage in virtual time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "shell/startup.h"
#include "sim/sim_boards.h"
#include "support/bench_sim.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

const int kMoves = bench::fullOrShort(100000, 5000);

void BM_QueueAndFlushMoves(benchmark::State& state) {
  const int headModel = static_cast<int>(state.range(0));
  // The motor board's log stays on: its frame log counts the frames.
  const auto machine = bench::openSimMachine(headModel, true);
  if (!machine) {
    state.SkipWithError("the simulated boards were not identified");
    return;
  }
  std::uint64_t frames = 0;
  double hostSeconds = 0;
  const std::int64_t virtualStart = tickCount();
  for (auto _ : state) {
    const std::size_t framesBefore = machine->motor().frameLog().size();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kMoves; ++i) {
      // Small steps back and forth, 1/7 inch apart, at a brisk speed.
      const int x = (i % 2) * 160;
      sendMotorCommand("MOVE ABS", std::to_string(x), std::to_string(x), "T", "T");
    }
    sendMotorCommand("SEND");
    hostSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    frames += machine->motor().frameLog().size() - framesBefore;
  }
  state.counters["frames"] = static_cast<double>(frames);
  // Machine time the run took on the fake clock: handshake pauses and the carriage's pace.
  state.counters["virtual_s"] = static_cast<double>(tickCount() - virtualStart) / 1000;
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["host_ms_per_frame"] = frames ? hostSeconds * 1000 / static_cast<double>(frames) : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMoves);
  closeDevices();
  setFtdiBackend(nullptr);
  resetWireProtocol();
  useFakeClock(false);
}
BENCHMARK(BM_QueueAndFlushMoves)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
