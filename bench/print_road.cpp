// The print road on a 40 x 40 quilt with four pieces in every block (6,400 pattern slots):
// writing the temporary stitch files with their centres; stitching a selection into 500,000
// stitches; and the preview after one click on a pattern (toggle, draw it, keep the backup).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "documents/work_folders.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/stitch_files.h"
#include "print/stitch_generator.h"
#include "quilt/quilt_output.h"
#include "shell/preferences.h"
#include "shell/startup.h"
#include "support/bench_quilt.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

const int kSide = bench::fullOrShort(40, 8);
// One-inch lines of the selection stitched at 0.1 in.
const int kSelectionLines = bench::fullOrShort(50000, 2000);
constexpr int kPatternPoints = 80;
constexpr char kPatternPath[] = "wave.tpf";

void useBenchFolder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "farnolia-bench-print-road";
  static bool ready = false;
  if (ready) return;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  setProgramFolder(folder);
  initWorkFolders();
  ready = true;
}

void makePrintQuilt() {
  useBenchFolder();
  wrapFLAG = 0;
  bench::fillQuilt(kSide, kPatternPath, 4);
  bench::holdPattern(kPatternPoints, kPatternPath,
                     [](float t) { return std::pair{t - 0.5f, 0.2f * std::sin(t * 12.0f)}; });
  outputAllBlocks = 1;
}

void BM_MakeQuiltStitchFiles(benchmark::State& state) {
  makePrintQuilt();
  for (auto _ : state) {
    makeQuiltStitchFiles();
    benchmark::DoNotOptimize(patternSlot(patternCount).cx);
  }
  state.counters["slots"] = patternCount;
  state.SetItemsProcessed(state.iterations() * patternCount);
}
BENCHMARK(BM_MakeQuiltStitchFiles)->Unit(benchmark::kMillisecond);

void BM_StitchSelection(benchmark::State& state) {
  useBenchFolder();
  // 50,000 one-inch lines zigzagging across the quilt, stitched at 0.1 in: 500,000 stitches.
  patternCount = 1;
  resetPatternSlot(1);
  PatternExtents& slot = patternSlot(1);
  slot.StitchFileName = tmpFilePath("stitches1.stmp");
  slot.Reverse = false;
  {
    StitchFileWriter file;
    file.open(slot.StitchFileName);
    double x = 0, y = 0;
    for (int i = 0; i < kSelectionLines; ++i) {
      const double angle = (i % 2 == 0) ? 0.3 : -0.3;
      const double nx = x + std::cos(angle), ny = y + std::sin(angle);
      file.write(stitchFileLine(x, y, nx, ny));
      updateSlotExtents(1, x, y, nx, ny);
      ++slot.Segments;
      x = nx;
      y = ny;
    }
    file.close();
  }
  stitchPrepSettings.stitchLength = 0.1f;
  stitchPrepSettings.smallestGapKept = 0.005f;
  stitchPrepSettings.cornerLimit = 80;
  printPreview = nullptr;
  for (auto _ : state) stitchPatternFile(1);
  state.counters["stitches"] = patternSlot(stitchOutSlot).Segments;
  state.SetItemsProcessed(state.iterations() * patternSlot(stitchOutSlot).Segments);
}
BENCHMARK(BM_StitchSelection)->Unit(benchmark::kMillisecond);

// The quilt's stitch files written and the whole quilt in a 1200 x 1200 preview, as the print
// window opens it.
void showPrintPreview() {
  makePrintQuilt();
  makeQuiltStitchFiles();
  static Picture preview(1200, 1200);
  printPreview = &preview;
  computeOutputRange();
  setPreviewScale(preview);
  resetPrintArea();
}

void BM_PreviewAfterOneClick(benchmark::State& state) {
  showPrintPreview();
  preparePreview();
  const PatternExtents& target = patternSlot(patternCount / 2);
  const double x = target.cx, y = (target.minY + target.maxY) / 2;
  for (auto _ : state) selectPatternsInDrag(x, y, x, y);
  printPreview = nullptr;
}
BENCHMARK(BM_PreviewAfterOneClick)->Unit(benchmark::kMillisecond);

// For comparison: the whole preview drawn again from every slot's file (the All and None buttons).
void BM_WholePreviewRedraw(benchmark::State& state) {
  showPrintPreview();
  for (auto _ : state) redrawPreviewAndBackup();
  printPreview = nullptr;
}
BENCHMARK(BM_WholePreviewRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
