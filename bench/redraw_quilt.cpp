// The full quilt redraw: a 20 x 20 quilt with a 5,000-point pattern in every block, drawn on
// the stage picture and combined onto the quilt picture of the design-size window.

#include <benchmark/benchmark.h>

#include <cmath>

#include "quilt/quilt_redraw.h"
#include "support/bench_quilt.h"
#include "quilt/quilt_window.h"
#include "shell/preferences.h"

namespace {

using namespace farnolia;

constexpr int kSide = 20;
constexpr int kPatternPoints = 5000;
constexpr double kPictureTwips = 8660;  // the quilt picture of the design-size window
constexpr char kPatternPath[] = "meander.tpf";

void makeQuilt() {
  bench::fillQuilt(kSide, kPatternPath, 1);
  for (PictureControl* p : {&quiltWindow.picQuilt, &quiltWindow.picStage}) {
    p->setPlace(255, 255, kPictureTwips, kPictureTwips);
    p->picture().Scale(0, 0, theQuilt.Width, theQuilt.Height);
  }
}

void BM_RedrawQuilt(benchmark::State& state) {
  farnPATTERNLINECOLOR = 0x646464;
  farnSELECTEDBLOCKCOLOR = 0xE0E0E0;
  farnACTIVEBLOCKCOLOR = 0xFFF0F0;
  deriveColors();
  makeQuilt();
  bench::holdPattern(kPatternPoints, kPatternPath, [](float t) {
    return std::pair{t - 0.5f, 0.3f * std::sin(t * 60.0f) * std::cos(t * 7.0f)};
  });
  for (auto _ : state) {
    redrawQuilt();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide * (kPatternPoints - 1));
}
BENCHMARK(BM_RedrawQuilt)->Unit(benchmark::kMillisecond);

}  // namespace
