// Writing and reading a 40 x 40 quilt whose blocks use 10 different 5,000-segment patterns:
// the whole file with its embedded patterns written through a temp file, and the file parsed,
// checked and put in place (patterns extracted into tmp, blocks laid out; no redraw). Beside the
// reading: its floor, the file's bytes read and every line's number parsed with from_chars.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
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
#include "support/bench_short.h"

namespace {

using namespace farnolia;

const int kSide = bench::fullOrShort(40, 10);
constexpr int kPatterns = 10;
const int kSegments = bench::fullOrShort(5000, 1000);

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

// One pass of the floor: the bytes read, then a number parsed from every line that holds one
// (quotes and blanks skipped); the count of numbers parsed.
std::size_t readAndParseNumbers(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::size_t numbers = 0;
  double sum = 0;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    while (at < end && (*at == '"' || *at == ' ')) ++at;
    double value = 0;
    const auto [stop, problem] = std::from_chars(at, end, value);
    if (problem == std::errc()) {
      ++numbers;
      sum += value;
      at = stop;
    }
    while (at < end && *at != '\n') ++at;
    ++at;
  }
  benchmark::DoNotOptimize(sum);
  return numbers;
}

// The floor runs beside every read, outside the timed part, so that both meet the same load.
void BM_ReadQuiltFile(benchmark::State& state) {
  makeQuilt();
  std::string error;
  writeQuiltFile(quiltPath(), 0, error);
  std::size_t numbers = 0;
  double floorTotal = 0, readTotal = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = Clock::now();
    QuiltDocument document;
    if (!parseQuiltFile(quiltPath(), document, error) || !applyQuiltDocument(document, error)) {
      state.SkipWithError(error.c_str());
    }
    const auto read = Clock::now();
    state.PauseTiming();
    const auto floorStart = Clock::now();
    numbers = readAndParseNumbers(quiltPath());
    floorTotal += std::chrono::duration<double, std::milli>(Clock::now() - floorStart).count();
    readTotal += std::chrono::duration<double, std::milli>(read - start).count();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(quiltPath())));
  state.counters["floor_ms"] = floorTotal / static_cast<double>(state.iterations());
  state.counters["x_floor"] = readTotal / floorTotal;
  state.counters["numbers"] = static_cast<double>(numbers);
}
BENCHMARK(BM_ReadQuiltFile)->Unit(benchmark::kMillisecond);

}  // namespace
