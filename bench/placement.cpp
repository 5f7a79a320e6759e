// One placement redraw as a key press on the display board runs it inside a key-poll tick:
// the pattern placed into its block, its stitches generated, the placement view drawn (area,
// points, stitches, ditch border) and the safety area checked, for a pattern of 499,999 lines
// (the most the flat line table takes) that fills a 100 x 78 in quilt.

#include <benchmark/benchmark.h>

#include "frontpanel/key_dispatch.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/picture.h"
#include "sewing/placement.h"
#include "stitchpath/plot_object.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

const std::int32_t kRows = bench::fullOrShort(499999, 20000);
constexpr int kStepsPerRow = 800;  // 100 in of 1/8 in steps

// A serpentine of 1/8 in steps: 800 across, one down, 800 back, ...
void buildSerpentine() {
  clearFlatLines();
  double x = 0, y = 0;
  int direction = 1, stepsInRow = 0;
  for (std::int32_t row = 1; row <= kRows; ++row) {
    double nextX = x, nextY = y;
    if (stepsInRow == kStepsPerRow) {
      nextY = y + 0.125;
      stepsInRow = 0;
      direction = -direction;
    } else {
      nextX = x + direction * 0.125;
      ++stepsInRow;
    }
    addFlatLine(x, y, nextX, nextY, 0x646464);
    x = nextX;
    y = nextY;
  }
}

void setUpPlacement(Picture& picture) {
  thePlotObject.Init();
  thePlotObject.PLACERECT = "Block";
  thePlotObject.FILCENTER = "Center";
  thePlotObject.loadArea(0, 0, 120, 90);
  thePlotObject.setStitchesPerInch(8);
  thePlotObject.PreserveAngle = 140;
  thePlotObject.setDestObj(picture);
  picture.Scale(0, 0, 120, 90);
  thePlotObject.loadArray(flatLines, kRows, 0);
  SewParameters.placementMethod = "Block";
  SewParameters.fillMethod = "Center";
  SewParameters.ditchMargin = 0.5f;
  thePlotObject.pointsInit("Block", "Center");
  thePlotObject.addPoint("Block", 1, 5, 5);
  thePlotObject.addPoint("Block", 3, 110, 88);
  // The placement view's drawing: area, points, the pattern's stitches, the ditch border.
  installPlacement([] {
    thePlotObject.clearDisplay();
    thePlotObject.plotArea();
    thePlotObject.drawPoints(SewParameters.placementMethod);
    thePlotObject.plotStitches();
    updateDitchBorder();
  });
}

void BM_RedrawPlacement(benchmark::State& state) {
  buildSerpentine();
  Picture picture(1200, 900);
  setUpPlacement(picture);
  for (auto _ : state) {
    redrawPlacement();
    benchmark::DoNotOptimize(thePlotObject.findArray("b")->count);
  }
  if (thePlotObject.findArray("b")->count != kRows) state.SkipWithError("pattern not placed");
  state.counters["lines"] = kRows;
  thePlotObject.clearDestObj();
  setPlacementHooks({});
}
BENCHMARK(BM_RedrawPlacement)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::fullOrShort(5, 1));

}  // namespace
