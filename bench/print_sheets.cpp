// Printing the sample quilt to a PDF file: the default 5 x 5 quilt of 8 in blocks holding the
// sample patterns, stitched at 12 stitches per inch; the quilt map page and the first four
// sheets (five pages). Once the print alone, once the whole road from the temporary stitch files
// through the join, the stitching and the preview to the printed file. Items are pages.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "documents/pattern_file.h"
#include "documents/work_folders.h"
#include "platform/picture.h"
#include "platform/printer_surface.h"
#include "platform/program_folder.h"
#include "print/pattern_selection.h"
#include "print/print_preview.h"
#include "print/sheet_printing.h"
#include "print/stitch_files.h"
#include "print/stitch_generator.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_output.h"
#include "shell/preferences.h"
#include "shell/startup.h"
#include "support/bench_quilt.h"

namespace {

using namespace farnolia;

constexpr int kSide = 5;
constexpr int kPages = 5;  // the map and sheets 1 to 4
const char* const kSamplePatterns[] = {"Leaf.tpf", "Loops.tpf", "Meander.tpf", "Star.tpf"};

std::filesystem::path benchFolder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "farnolia-bench-print-sheets";
  return folder;
}

void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "print_sheets";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication application(argc, argv);
}

// The sample quilt with its patterns in turn, every block selected for printing.
void makeSampleQuilt() {
  ensureGuiApplication();
  std::filesystem::remove_all(benchFolder());
  std::filesystem::create_directories(benchFolder());
  setProgramFolder(benchFolder());
  initWorkFolders();
  installPatternFileReaders();
  wrapFLAG = 0;
  bench::fillQuilt(kSide, "", 1);
  const std::filesystem::path patterns = std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share" / "Patterns";
  for (int c = 0; c < kSide; ++c) {
    for (int r = 0; r < kSide; ++r) blockGrid(c, r).Pattern = (patterns / kSamplePatterns[(c + r) % 4]).string();
  }
  loadedPatternPath.clear();
  outputAllBlocks = 1;
  stitchPrepSettings.stitchLength = 0.083f;
  stitchPrepSettings.smallestGapKept = 0.005f;
  stitchPrepSettings.cornerLimit = 80;
}

// The wizard's steps up to the printing: stitch files, the preview, the join and its stitches,
// the print area over the whole quilt with its sheets numbered.
void prepareToPrint(Picture& preview) {
  printPreview = &preview;
  computeOutputRange();
  setPreviewScale(preview);
  makeQuiltStitchFiles();
  preparePreview();
  resetPrintArea();
  concatSelectedPatterns(listSelectedPatterns(0));
  currentSelectionSlot = concatSlot;
  stitchCurrentPattern();
  savePreviewImage();
  layoutSheets(true);
  drawPrintArea();
  numberSheets();
  printMapTicked = true;
  sheetCaption = "Sample";
  sheetRange.first = 1;
  sheetRange.last = kPages - 1;
}

bool printToPdf() {
  setProgramPrinter(std::make_unique<PrinterSurface>(benchFolder() / "sample.pdf"));
  const bool printed = printSheets();
  setProgramPrinter(nullptr);  // the file is complete when its printer goes
  return printed;
}

void BM_PrintMapAndFourSheetsToPdf(benchmark::State& state) {
  makeSampleQuilt();
  Picture preview(1200, 1200);
  prepareToPrint(preview);
  for (auto _ : state) {
    if (!printToPdf()) state.SkipWithError("printing failed");
  }
  state.counters["stitches"] = patternSlot(stitchOutSlot).Segments;
  state.SetItemsProcessed(state.iterations() * kPages);
  printPreview = nullptr;
}
BENCHMARK(BM_PrintMapAndFourSheetsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SampleQuiltPrintRoad(benchmark::State& state) {
  makeSampleQuilt();
  Picture preview(1200, 1200);
  for (auto _ : state) {
    loadedPatternPath.clear();
    prepareToPrint(preview);
    if (!printToPdf()) state.SkipWithError("printing failed");
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  printPreview = nullptr;
}
BENCHMARK(BM_SampleQuiltPrintRoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
