// Flattening a full pattern: 49,999 joined splines and arcs into the 499,999-row flat line
// table, then splitting the table into sections.

#include <benchmark/benchmark.h>

#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/segment_store.h"
#include "platform/dialogs.h"

namespace {

using namespace farnolia;

// The table overflows on purpose; the "Too Many Lines" box is answered at once.
class AnswerOk : public DialogBackend {
 public:
  int messageBox(const std::string&, int, const std::string&) override { return msgbox::kOk; }
  std::string openFile(const FileDialogRequest&) override { return {}; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }
};

void buildFullPattern() {
  adjustSegmentCount(0);
  float x = 0;
  for (std::int32_t i = 0; i < kMaxPatternSegments; ++i) {
    Segment s;
    const float y = (i % 7) * 3.0f;
    const float nextY = ((i + 1) % 7) * 3.0f;
    if (i % 2 == 0) {
      s.makeSeg(ltSpline, x, y, x + 3, y + 8, x + 7, nextY - 8, x + 10, nextY, 0x646464);
    } else {
      s.makeSeg(ltArc, x, y, x + 5, (y + nextY) / 2 + 4, x + 5, (y + nextY) / 2 + 4, x + 10,
                nextY, 0x646464);
    }
    appendSegment(s);
    x += 10;
  }
}

void BM_FlattenPatternAndBuildSections(benchmark::State& state) {
  static AnswerOk answerOk;
  setDialogBackend(&answerOk);
  theArcFlattener.initFlattener();
  buildFullPattern();
  for (auto _ : state) {
    flattenPattern();
    buildFlatSections();
    benchmark::DoNotOptimize(patternSections(0).ceX);
  }
  state.SetItemsProcessed(state.iterations() * flatLineCount);
  state.counters["rows"] = flatLineCount;
  state.counters["sections"] = sectionCount;
  setDialogBackend(nullptr);
}
BENCHMARK(BM_FlattenPatternAndBuildSections)->Unit(benchmark::kMillisecond);

}  // namespace
