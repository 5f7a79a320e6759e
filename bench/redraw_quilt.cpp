// The full quilt redraw: a 20 x 20 quilt with a 5,000-point pattern in every block, drawn on
// the stage picture and combined onto the quilt picture of the design-size window.

#include <benchmark/benchmark.h>

#include <cmath>

#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_reset.h"
#include "shell/preferences.h"

namespace {

using namespace farnolia;

constexpr int kSide = 20;
constexpr int kPatternPoints = 5000;
constexpr double kPictureTwips = 8660;  // the quilt picture of the design-size window
constexpr char kPatternPath[] = "meander.tpf";

void holdMeander() {
  for (int i = 0; i < kPatternPoints; ++i) {
    const float t = static_cast<float>(i) / (kPatternPoints - 1);
    patternPoints(i) = {t - 0.5f, 0.3f * std::sin(t * 60.0f) * std::cos(t * 7.0f), 0};
  }
  patternPointCount = kPatternPoints;
  loadedPatternPath = kPatternPath;
}

void makeQuilt() {
  theQuilt.Columns = kSide;
  theQuilt.Rows = kSide;
  theQuilt.BlockWidth = 8;
  theQuilt.BlockHeight = 8;
  theQuilt.Width = kSide * 8;
  theQuilt.Height = kSide * 8;
  for (int c = 0; c < kSide; ++c) {
    for (int r = 0; r < kSide; ++r) {
      clearBlock(c, r);
      Block& block = blockGrid(c, r);
      block.Pattern = kPatternPath;
      block.PermaScaleH = block.PermaScaleV = 7.6f;
    }
  }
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
  holdMeander();
  for (auto _ : state) {
    redrawQuilt();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide * (kPatternPoints - 1));
}
BENCHMARK(BM_RedrawQuilt)->Unit(benchmark::kMillisecond);

}  // namespace
