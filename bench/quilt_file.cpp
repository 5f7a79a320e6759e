// Writing and reading a 40 x 40 quilt whose blocks use 10 different 5,000-segment patterns:
// the whole file with its embedded patterns written through a temp file, and the file parsed,
// checked and put in place (patterns extracted into tmp, blocks laid out; no redraw).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/pattern_file.h"
#include "documents/quilt_file.h"
#include "documents/work_folders.h"
#include "pattern/segment_store.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quiltedit/block_reset.h"

namespace {

using namespace farnolia;

constexpr int kSide = 40;
constexpr int kPatterns = 10;
constexpr int kSegments = 5000;

std::filesystem::path benchFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "farnolia-bench-quilt-file";
  return folder;
}

void writePatterns(std::vector<std::string>& paths) {
  for (int p = 0; p < kPatterns; ++p) {
    adjustSegmentCount(0);
    adjustSegmentCount(kSegments);
    for (int i = 0; i < kSegments; ++i) {
      Segment& s = patternSegment(i);
      s.Vx1 = static_cast<float>(i);
      s.Vy1 = 100 * std::sin(0.01f * i * (p + 1));
      s.Vx2 = static_cast<float>(i + 1);
      s.Vy2 = 100 * std::sin(0.01f * (i + 1) * (p + 1));
      s.linetype = i % 3 == 0 ? ltSpline : ltLine;
    }
    paths.push_back(workFolderPath("Patterns") + "pattern" + std::to_string(p) + ".tpf");
    writePatternText(paths.back());
  }
}

void makeQuilt() {
  std::filesystem::remove_all(benchFolder());
  std::filesystem::create_directories(benchFolder());
  setProgramFolder(benchFolder());
  initWorkFolders();
  std::vector<std::string> patterns;
  writePatterns(patterns);
  theQuilt.Columns = kSide;
  theQuilt.Rows = kSide;
  theQuilt.BlockWidth = theQuilt.BlockHeight = 8;
  theQuilt.Width = theQuilt.Height = kSide * 8;
  theQuilt.MaxRowHeight = 8;
  for (int c = 0; c < kSide; ++c) {
    for (int r = 0; r < kSide; ++r) {
      clearBlock(c, r);
      blockGrid(c, r).Pattern = patterns[static_cast<std::size_t>((c * kSide + r) % kPatterns)];
    }
  }
}

std::string quiltPath() { return (benchFolder() / "big.qlt").string(); }

void BM_WriteQuiltFile(benchmark::State& state) {
  makeQuilt();
  std::string error;
  for (auto _ : state) {
    if (!writeQuiltFile(quiltPath(), 0, error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(quiltPath())));
}
BENCHMARK(BM_WriteQuiltFile)->Unit(benchmark::kMillisecond);

void BM_ReadQuiltFile(benchmark::State& state) {
  makeQuilt();
  std::string error;
  writeQuiltFile(quiltPath(), 0, error);
  for (auto _ : state) {
    QuiltDocument document;
    if (!parseQuiltFile(quiltPath(), document, error) || !applyQuiltDocument(document, error)) {
      state.SkipWithError(error.c_str());
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(quiltPath())));
}
BENCHMARK(BM_ReadQuiltFile)->Unit(benchmark::kMillisecond);

}  // namespace
