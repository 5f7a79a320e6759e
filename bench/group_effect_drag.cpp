// One mouse move of a Scale group-effect drag on a full-screen editor picture: the pattern is
// redrawn, the box resized by its grabbed corner and sampled, every selected segment previewed
// through the box, and the box drawn. 10,000 and 49,999 selected line segments.

#include <benchmark/benchmark.h>

#include "pattern/arc_flattener.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/group_effects.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"
#include "support/bench_editor.h"

namespace {

using namespace farnolia;

using bench::kEditorHeight;
using bench::kEditorWidth;

// A selected zigzag of straight segments across the view.
void buildSelectedStroke(std::int32_t segments) {
  adjustSegmentCount(0);
  const float step = 6000.0f / static_cast<float>(segments);
  for (std::int32_t i = 0; i < segments; ++i) {
    const float x = -3000 + step * static_cast<float>(i);
    Segment s;
    s.makeSeg(ltLine, x, (i % 2) * 1500.0f - 750, 0, 0, 0, 0, x + step,
              ((i + 1) % 2) * 1500.0f - 750, ltvoLINECOLOR);
    s.selectSeg();
    appendSegment(s);
  }
}

void BM_ScaleDragMoveStep(benchmark::State& state) {
  Picture picture(kEditorWidth, kEditorHeight);
  bench::setUpEditorPicture(picture);
  setShowNodes(false);
  buildSelectedStroke(static_cast<std::int32_t>(state.range(0)));
  resetTransformState();
  chooseGroupEffect("Scale");
  // Grab the bottom-right corner and drag it back and forth.
  editorState.mouseDownPoint = {static_cast<std::int32_t>(effectBox.maxX),
                                static_cast<std::int32_t>(effectBox.maxY)};
  groupEffectMouseDown();
  bool out = false;
  for (auto _ : state) {
    out = !out;
    editorState.mouseMovePoint = out ? EditorPoint{3600, 1200} : EditorPoint{2800, 900};
    groupEffectMouseMove();
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * segmentCount());
  editorState.PatPic = nullptr;
}
BENCHMARK(BM_ScaleDragMoveStep)->Arg(10000)->Arg(kMaxPatternSegments)->Unit(benchmark::kMillisecond);

}  // namespace
