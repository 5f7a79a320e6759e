// The quilt output: a 40 x 40 quilt with four copies of an 80-point pattern in every block,
// rendered into the flat line table until it is full (about 505,000 lines asked for).

#include <benchmark/benchmark.h>

#include <cmath>

#include "pattern/flat_lines.h"
#include "support/bench_quilt.h"
#include "platform/dialogs.h"
#include "quilt/quilt_output.h"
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


void BM_BuildQuiltSegments(benchmark::State& state) {
  static AnswerOk answerOk;
  setDialogBackend(&answerOk);
  wrapFLAG = 1;
  farnPATTERNLINECOLOR = 0x646464;
  bench::fillQuilt(kSide, kPatternPath, 4);
  bench::holdPattern(kPatternPoints, kPatternPath,
                     [](float t) { return std::pair{t - 0.5f, 0.2f * std::sin(t * 12.0f)}; });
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
