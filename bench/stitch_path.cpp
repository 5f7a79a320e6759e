// Stitching a full flat line table: 499,999 rows of a staircase, every corner kept, into the
// maximum of 500,000 stitches, then the speed profile and the hand-over in motor counts.

#include <benchmark/benchmark.h>

#include <memory>

#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"

namespace {

using namespace farnolia;

constexpr std::int32_t kRows = 499999;

// Steps of one stitch length, alternately right and down; the last step is two stitches long.
void buildStaircase() {
  double x = 0, y = 0;
  for (std::int32_t row = 1; row <= kRows; ++row) {
    const double step = row == kRows ? 0.25 : 0.125;
    const bool right = row % 2 == 1;
    const double nextX = right ? x + step : x;
    const double nextY = right ? y : y + step;
    flatLines(row) = {x, y, nextX, nextY, 0x646464, 0};
    x = nextX;
    y = nextY;
  }
}

void setUpStitchPath() {
  thePlotObject.Init();
  thePlotObject.loadArea(-100000, -100000, 100000, 100000);
  thePlotObject.setStitchesPerInch(8);
  thePlotObject.PreserveAngle = 140;
  thePlotObject.minSpeed = 5;
  thePlotObject.maxSpeed = 20;
  thePlotObject.angleMin = 60;
  thePlotObject.angleMax = 150;
  thePlotObject.rampLengthIn = 1;
  thePlotObject.rampLengthOut = 1;
  thePlotObject.machVsSewOffsetRampIn = 1;
  thePlotObject.machVsSewOffsetRampOut = 1;
}

void BM_StitchFlatTableAndHandOver(benchmark::State& state) {
  buildStaircase();
  setUpStitchPath();
  auto table = std::make_unique<SewStitchTable>();
  float xScale = 8000.0f / 7, yScale = -8000.0f / 7;
  std::int32_t count = 0;
  for (auto _ : state) {
    if (!thePlotObject.loadArray(flatLines, kRows, -100000).ok() ||
        !thePlotObject.stitcheTate("a").ok() ||
        !thePlotObject.exportForSew(*table, count, xScale, yScale).ok()) {
      state.SkipWithError("the stitch path refused the job");
      return;
    }
    benchmark::DoNotOptimize((*table)(count, 5));
  }
  if (count != kSewStitchRows) state.SkipWithError("not 500,000 stitches");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["stitches"] = count;
}
BENCHMARK(BM_StitchFlatTableAndHandOver)->Unit(benchmark::kMillisecond);

}  // namespace
