// Reading a pattern for the quilt: 19,990 joined splines (about 1,000,000 points) converted,
// normalised, fitted and drawn in the preview.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pattern/arc_flattener.h"
#include "pattern/segment_store.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt_window.h"

namespace {

using namespace farnolia;

constexpr int kSplines = 19990;  // 50 points each, just under the point limit

std::vector<Segment> splineWave() {
  std::vector<Segment> splines(kSplines);
  float x = 0;
  for (int i = 0; i < kSplines; ++i) {
    const float y = static_cast<float>((i % 40) * 25);
    const float nextY = static_cast<float>(((i + 1) % 40) * 25);
    splines[i].makeSeg(ltSpline, x, y, x + 3, y + 40, x + 7, nextY - 40, x + 10, nextY, 0x646464);
    x += 10;
  }
  return splines;
}

void BM_ReadPatternForQuilt(benchmark::State& state) {
  theArcFlattener.initFlattener();
  const std::vector<Segment> splines = splineWave();
  patternFileReaders.tpf = [&splines](const std::string&) -> std::int16_t {
    for (int i = 0; i < kSplines; ++i) patternSegment(i) = splines[i];
    segmentCounts[currentBuffer] = kSplines;
    return 1;
  };
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench-wave.tpf";
  std::ofstream(file) << "pattern";
  quiltWindow.picPattern.setSize(1800, 1800);  // the preview of the quilt window

  for (auto _ : state) {
    readPatternForQuilt(file.string());
    benchmark::DoNotOptimize(patternPointCount);
  }
  state.counters["points"] = patternPointCount;
  state.SetItemsProcessed(state.iterations() * patternPointCount);
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReadPatternForQuilt)->Unit(benchmark::kMillisecond);

}  // namespace
