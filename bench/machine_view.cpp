// The machine window's view on a full pattern: 500,000 rows (499,999 stored) in 10,000
// sections, laid out and drawn on a full-screen picture, and the stitch-out preview at 15
// stitches per inch (recomputed on every click of the stitching spins).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "documents/work_folders.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/stitch_out_preview.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "shell/startup.h"

namespace {

using namespace farnolia;

constexpr std::int32_t kSections = 10000;
constexpr std::int32_t kColumns = 100;

// Section k: a zigzag of 50 rows of 0.02 in in its own 1-inch cell of a 100 x 100 grid.
void buildRows() {
  clearFlatLines();
  for (std::int32_t k = 0; k < kSections; ++k) {
    const double left = static_cast<double>(k % kColumns);
    const double top = static_cast<double>(k / kColumns);
    for (std::int32_t i = 0; i < 50; ++i) {
      addFlatLine(left + 0.015 * i, top + (i % 2) * 0.02, left + 0.015 * (i + 1), top + ((i + 1) % 2) * 0.02, 0);
    }
  }
}

void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "machine_view";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

class MachineViewBench {
 public:
  MachineViewBench() : picture((ensureGuiApplication(), 1400), 1000) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("farnolia-bench-machine-view-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setProgramFolder(home);
    initWorkFolders();
    stitchPrepSettings.smallestGapKept = 0.005f;
    setMachineViewPicture(&picture);
    buildRows();
  }
  ~MachineViewBench() {
    setMachineViewPicture(nullptr);
    flattenPicture = nullptr;
    std::filesystem::remove_all(programFolder());
  }
  Picture picture;
};

const MachineViewMetrics kMetrics{24000, 15000, 3600, 9000, 120, 840};

void BM_LayOutAndDraw(benchmark::State& state) {
  MachineViewBench bench;
  for (auto _ : state) {
    showMachinePattern(layoutMachineView(kMetrics));
  }
  state.counters["rows"] = flatLineCount;
  state.counters["sections"] = sectionCount;
}
BENCHMARK(BM_LayOutAndDraw)->Unit(benchmark::kMillisecond);

void BM_StitchOutPreview15(benchmark::State& state) {
  MachineViewBench bench;
  showMachinePattern(layoutMachineView(kMetrics));
  for (auto _ : state) {
    recomputeStitchPreview(15, 30);
  }
  state.counters["stitches"] = SewParameters.TotalStitches;
}
BENCHMARK(BM_StitchOutPreview15)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_DrawOnly(benchmark::State& state) {
  MachineViewBench bench;
  showMachinePattern(layoutMachineView(kMetrics));
  for (auto _ : state) drawAllSections();
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);

void BM_SectionsOnly(benchmark::State& state) {
  MachineViewBench bench;
  for (auto _ : state) farnolia::buildFlatSections();
}
BENCHMARK(BM_SectionsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
