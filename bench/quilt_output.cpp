// The quilt output: a 40 x 40 quilt with four copies of an 80-point pattern in every block,
// rendered into the flat line table until it is full (about 505,000 lines asked for).

#include <benchmark/benchmark.h>

#include <cmath>

#include "pattern/flat_lines.h"
#include "platform/dialogs.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_output.h"
#include "quiltedit/block_reset.h"
#include "shell/preferences.h"

namespace {

using namespace farnolia;

constexpr int kSide = 40;
constexpr int kPatternPoints = 80;
constexpr char kPatternPath[] = "wave.tpf";

// The table overflows on purpose; the "Too Many Lines" box is answered at once.
class AnswerOk : public DialogBackend {
 public:
  int messageBox(const std::string&, int, const std::string&) override { return msgbox::kOk; }
  std::string openFile(const FileDialogRequest&) override { return {}; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }
};

void holdWave() {
  for (int i = 0; i < kPatternPoints; ++i) {
    const float t = static_cast<float>(i) / (kPatternPoints - 1);
    patternPoints(i) = {t - 0.5f, 0.2f * std::sin(t * 12.0f), 0};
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
      block.Qty = 4;
    }
  }
}

void BM_BuildQuiltSegments(benchmark::State& state) {
  static AnswerOk answerOk;
  setDialogBackend(&answerOk);
  wrapFLAG = 1;
  farnPATTERNLINECOLOR = 0x646464;
  makeQuilt();
  holdWave();
  for (auto _ : state) {
    buildQuiltSegments();
    benchmark::DoNotOptimize(flatLines(flatLineCount).x2);
  }
  state.SetItemsProcessed(state.iterations() * flatLineCount);
  state.counters["rows"] = flatLineCount;
  setDialogBackend(nullptr);
}
BENCHMARK(BM_BuildQuiltSegments)->Unit(benchmark::kMillisecond);

}  // namespace
