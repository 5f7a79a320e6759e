// Heavy quilt redraws as a new user meets them: a 6 x 8 quilt of 10-inch blocks filled with the
// Meander pattern that ships with the program, every block selected, then one block setting
// changed on all of them and the quilt redrawn (the undo snapshot left out): the repeat count
// set to 500, and then, with the 500 repeats in place, the top edges rippled as Hills. The same
// with 31 repeats shows how the time grows with the work.

#include <benchmark/benchmark.h>

#include <string>

#include "documents/pattern_file.h"
#include "pattern/arc_flattener.h"
#include "pattern/plot_ctl.h"
#include "platform/program_folder.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_window.h"
#include "quiltedit/block_operation.h"
#include "shell/preferences.h"
#include "support/bench_quilt.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

constexpr int kColumns = 6;
constexpr int kRows = 8;
constexpr float kBlockInches = 10;
constexpr double kPictureTwips = 8660;  // the quilt picture of the design-size window
const int kFewRepeats = bench::fullOrShort(31, 8);
const int kManyRepeats = bench::fullOrShort(500, 31);

std::string meanderPath() { return (installedProgramTemplate() / "Patterns" / "Meander.tpf").string(); }

bool makeQuilt(benchmark::State& state) {
  initPlotTables();
  theArcFlattener.initFlattener();
  installPatternFileReaders();
  farnPATTERNLINECOLOR = 0x646464;
  farnSELECTEDBLOCKCOLOR = 0xE0E0E0;
  farnACTIVEBLOCKCOLOR = 0xFFF0F0;
  deriveColors();
  controlEventsOn = 1;  // as in the main window, where the ripple settings act
  static const std::string path = meanderPath();
  bench::fillQuilt(kColumns, kRows, kBlockInches, path.c_str(), 1);
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) blockGrid(c, r).Selected = 1;
  }
  for (PictureControl* p : {&quiltWindow.picQuilt, &quiltWindow.picStage}) {
    p->setPlace(255, 255, kPictureTwips, kPictureTwips);
    p->picture().Scale(0, 0, theQuilt.Width, theQuilt.Height);
  }
  redrawQuilt();
  if (patternPointCount < 2) {
    state.SkipWithError(("the Meander pattern was not read from " + path).c_str());
    return false;
  }
  state.counters["pattern_points"] = patternPointCount;
  return true;
}

// Every block changed as applyToSelected changes the selected blocks, then the redraw.
void changeAllAndRedraw(std::int16_t code, float value) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) blockOperation(code, c, r, value);
  }
  redrawQuilt();
}

// The argument is the repeat count; items are the lines of all repeats.
void setItems(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kColumns * kRows * state.range(0) * (patternPointCount - 1));
}

void BM_Repeat(benchmark::State& state) {
  if (!makeQuilt(state)) return;
  const auto repeats = static_cast<float>(state.range(0));
  for (auto _ : state) changeAllAndRedraw(opRepeatCount, repeats);
  setItems(state);
}
BENCHMARK(BM_Repeat)->Arg(kFewRepeats)->Arg(kManyRepeats)->Unit(benchmark::kMillisecond);

void BM_HillsRowRippling(benchmark::State& state) {
  if (!makeQuilt(state)) return;
  changeAllAndRedraw(opRepeatCount, static_cast<float>(state.range(0)));
  changeAllAndRedraw(opRippleTypeTop, rtHills);
  if (blockGrid(0, 0).ENVT != rtHills) {
    state.SkipWithError("the blocks were not rippled");
    return;
  }
  for (auto _ : state) changeAllAndRedraw(opRippleTypeTop, rtHills);
  setItems(state);
}
BENCHMARK(BM_HillsRowRippling)->Arg(kFewRepeats)->Arg(kManyRepeats)->Unit(benchmark::kMillisecond);

}  // namespace
