// The pattern editor's Optimize mode on a full pattern: 49,999 segments in 10,000 sections on a
// full-screen drawing picture. One pointer move (junction, marker and line highlighting), one
// click on a number marker (swap, rewrite, flatten, sections, redraw, undo snapshot) and
// Reverse All.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/tools/optimize_view.h"
#include "patterneditor/tools/section_order.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "shell/preferences.h"
#include "support/bench_editor.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

using bench::kEditorHeight;
using bench::kEditorWidth;
constexpr std::int32_t kColumns = 100;
// Rows of kColumns sections.
const std::int32_t kSections = kColumns * bench::fullOrShort(100, 25);

// Section k: a zigzag of five lines in its own cell of a 100 x 100 grid; the last section has
// four, so that the pattern holds 49,999 segments.
void buildSections() {
  adjustSegmentCount(0);
  for (std::int32_t k = 0; k < kSections; ++k) {
    const float left = -4000 + 80.0f * static_cast<float>(k % kColumns);
    const float top = -2500 + 50.0f * static_cast<float>(k / kColumns);
    const std::int32_t lines = k == kSections - 1 ? 4 : 5;
    for (std::int32_t i = 0; i < lines; ++i) {
      Segment s;
      s.makeSeg(ltLine, left + 12.0f * i, top + (i % 2) * 30.0f, 0, 0, 0, 0, left + 12.0f * (i + 1),
                top + ((i + 1) % 2) * 30.0f, ltvoLINECOLOR);
      appendSegment(s);
    }
  }
}

// The number texts need a GUI application for their fonts (QT_QPA_PLATFORM=offscreen).
void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "optimize_mode";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

class OptimizeBench {
 public:
  OptimizeBench() : picture((ensureGuiApplication(), kEditorWidth), kEditorHeight) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("farnolia-bench-optimize-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setProgramFolder(home);
    initWorkFolders();
    initUndoStacks();
    initPlotTables();
    theArcFlattener.initFlattener();
    setDefaultPreferences(true, true, true);
    picture.Scale(-4100, -2600, 4100, 2600);
    editorState.PatPic = &picture;
    setFlattenDisplay(picture, 0, 165);
    pickRadius = 10;  // zoomed in far enough that markers and junctions do not overlap
    installOptimizeTools();
    buildSections();
    editorState.EditMode = emSketch;
    enterOptimizeMode();
  }
  ~OptimizeBench() {
    editorState.PatPic = nullptr;
    flattenPicture = nullptr;
    std::filesystem::remove_all(programFolder());
  }
  Picture picture;
};

void BM_PointerMove(benchmark::State& state) {
  OptimizeBench bench;
  // Over a number marker, over a section's line, over a junction, over empty space.
  // Sections 5050, 7070 and 3000 of the full 10,000.
  const std::int32_t marker = kSections / 2 + 50, line = kSections * 7 / 10 + 70;
  const std::int32_t junction = kSections * 3 / 10;
  const PatternExtents& a = patternSections(marker);
  const FlatLine& row = flatLines(patternSections(line).firstRow() + 2);
  const PatternExtents& before = patternSections(junction);
  const PatternExtents& after = patternSections(junction + 1);
  const double points[4][2] = {{a.cx, a.cy},
                               {(row.x1 + row.x2) / 2, (row.y1 + row.y2) / 2},
                               {(before.xLast + after.xFirst) / 2, (before.yLast + after.yFirst) / 2},
                               {4050, 2550}};
  std::size_t next = 0;
  for (auto _ : state) {
    highlightOptimizeItem(points[next][0], points[next][1]);
    next = (next + 1) % 4;
    benchmark::DoNotOptimize(highlightedMarkerSection);
  }
  state.counters["sections"] = sectionCount;
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMillisecond);

void BM_MarkerClick(benchmark::State& state) {
  OptimizeBench bench;
  std::int32_t target = 1;
  for (auto _ : state) {
    const std::int32_t s = kSections + 1 - target;
    editorState.lblSectNumber = std::to_string(target);
    editorState.MouseState = msUp;
    editorState.mouseUpPoint = {static_cast<std::int32_t>(patternSections(s).cx),
                                static_cast<std::int32_t>(patternSections(s).cy)};
    optimizeMouse();
    target = target % 50 + 1;
  }
  state.counters["segments"] = segmentCount();
  state.counters["sections"] = sectionCount;
}
BENCHMARK(BM_MarkerClick)->Unit(benchmark::kMillisecond);

void BM_ReverseAll(benchmark::State& state) {
  OptimizeBench bench;
  for (auto _ : state) optimizeButton(0);
  state.counters["sections"] = sectionCount;
}
BENCHMARK(BM_ReverseAll)->Unit(benchmark::kMillisecond);

}  // namespace
