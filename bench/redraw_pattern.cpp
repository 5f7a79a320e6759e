// Repainting the pattern editor's drawing picture: a full pattern of 49,999 segments with one
// mirror, and a pattern of 1,000 segments (up to 16,000 for the growth) carried onto 1,024
// double-sided mirrors, on a picture the size of a full-screen editor, with node markers shown.

#include <benchmark/benchmark.h>

#include <cmath>

#include "pattern/arc_flattener.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"
#include "support/bench_editor.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

using bench::kEditorHeight;
using bench::kEditorWidth;

void setUpEditor(Picture& picture) {
  bench::setUpEditorPicture(picture);
  editorState.mnuShowVertices = true;
}

// A zigzag stroke of straight segments, as the Sketch mode lays them down: each segment starts
// where the one before ended.
void buildStroke(std::int32_t segments, float step, float amplitude) {
  adjustSegmentCount(0);
  const auto xOf = [&](std::int32_t i) { return -0.5f * step * segments + step * i; };
  for (std::int32_t i = 0; i < segments; ++i) {
    Segment s;
    s.makeSeg(ltLine, xOf(i), (i % 2) * amplitude, 0, 0, 0, 0, xOf(i + 1), ((i + 1) % 2) * amplitude,
              ltvoLINECOLOR);
    appendSegment(s);
  }
}

void addMirror(float x1, float y1, float x2, float y2, std::int32_t type) {
  Segment mirror;
  mirror.makeSeg(type, x1, y1, 0, 0, 0, 0, x2, y2, 0);
  mirrorSegments(mirrorCount++) = mirror;
}

void BM_RedrawFullPatternOneMirror(benchmark::State& state) {
  Picture picture(kEditorWidth, kEditorHeight);
  setUpEditor(picture);
  buildStroke(bench::fullOrShort(kMaxPatternSegments, 5000), 0.15f, 300);
  mirrorCount = 0;
  addMirror(-3800, 0, 3800, 0, ltSingleMirror);
  for (auto _ : state) {
    redrawPattern(kCommonPlotMode);
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * segmentCount());
  editorState.PatPic = nullptr;
}
BENCHMARK(BM_RedrawFullPatternOneMirror)->Unit(benchmark::kMillisecond);

void BM_RedrawPatternOn1024DoubleMirrors(benchmark::State& state) {
  Picture picture(kEditorWidth, kEditorHeight);
  setUpEditor(picture);
  buildStroke(static_cast<std::int32_t>(state.range(0)), 0.2f, 10);
  mirrorCount = 0;
  addMirror(-100, 0, 100, 0, ltDoubleMirror);
  for (int k = 1; k < kMaxMirrors; ++k) {
    const double angle = k * 6.28318530717958 / kMaxMirrors;
    const double radius = 300 + 2 * k;
    const float x = static_cast<float>(radius * std::cos(angle));
    const float y = static_cast<float>(radius * std::sin(angle));
    addMirror(x, y, x + static_cast<float>(40 * std::cos(3 * angle)),
              y + static_cast<float>(40 * std::sin(3 * angle)), ltDoubleMirror);
  }
  for (auto _ : state) {
    redrawPattern(kCommonPlotMode);
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * segmentCount() * mirrorCount * 2);
  editorState.PatPic = nullptr;
}
BENCHMARK(BM_RedrawPatternOn1024DoubleMirrors)
    ->Arg(bench::fullOrShort(1000, 100))
    ->Arg(bench::fullOrShort(4000, 400))
    ->Arg(bench::fullOrShort(16000, 1600))
    ->Unit(benchmark::kMillisecond);

}  // namespace
