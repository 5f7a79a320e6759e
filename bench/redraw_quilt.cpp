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

// A side x side quilt on a picture that gives each block as many pixels as on the 20 x 20 one.
void makeQuilt(int side) {
  bench::fillQuilt(side, kPatternPath, 1);
  const double twips = kPictureTwips * side / kSide;
  for (PictureControl* p : {&quiltWindow.picQuilt, &quiltWindow.picStage}) {
    p->setPlace(255, 255, twips, twips);
    p->picture().Scale(0, 0, theQuilt.Width, theQuilt.Height);
  }
}

// The argument is the quilt's side: 20, and 5 to show how the time grows with the blocks.
void BM_RedrawQuilt(benchmark::State& state) {
  farnPATTERNLINECOLOR = 0x646464;
  farnSELECTEDBLOCKCOLOR = 0xE0E0E0;
  farnACTIVEBLOCKCOLOR = 0xFFF0F0;
  deriveColors();
  const int side = static_cast<int>(state.range(0));
  makeQuilt(side);
  bench::holdPattern(kPatternPoints, kPatternPath, [](float t) {
    return std::pair{t - 0.5f, 0.3f * std::sin(t * 60.0f) * std::cos(t * 7.0f)};
  });
  for (auto _ : state) {
    redrawQuilt();
  }
  state.SetItemsProcessed(state.iterations() * side * side * (kPatternPoints - 1));
}
BENCHMARK(BM_RedrawQuilt)->Arg(5)->Arg(kSide)->Unit(benchmark::kMillisecond);

}  // namespace
