// The section walk and the Optimize page's section editing on a full pattern: 499,999 rows in
// 10,000 sections (the view is not drawn: no picture is set). Breaks are 0.05 in wide, so every
// join moves a start and the joined pattern still fits the table.

#include <benchmark/benchmark.h>

#include "machinewindow/section_editing.h"
#include "machinewindow/section_walk.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"

namespace {

using namespace farnolia;

constexpr std::int32_t kSections = 10000;

void buildPattern(bool reverseEveryOther) {
  clearFlatLines();
  double x = 0;
  for (std::int32_t k = 0; k < kSections; ++k) {
    for (std::int32_t i = 0; i < 50; ++i) {
      addFlatLine(x, (i % 2) * 0.02, x + 0.015, ((i + 1) % 2) * 0.02, k % 7);
      x += 0.015;
    }
    x += 0.05;
  }
  buildFlatSections();
  // Every other section reversed, so the walk turns rows round (no joins: the gaps of
  // reversed sections would need connecting rows past the table's capacity).
  if (!reverseEveryOther) return;
  for (std::int32_t k = 2; k <= sectionCount; k += 2) patternSections(k).Reverse = true;
}

void walkInMode(benchmark::State& state, std::int32_t mode) {
  SewParameters.setStitchesPerInch(12);
  for (auto _ : state) {
    state.PauseTiming();
    buildPattern(mode == kWalkRewrite);
    state.ResumeTiming();
    benchmark::DoNotOptimize(walkSections(mode));
  }
}

void BM_WalkRewrite(benchmark::State& state) { walkInMode(state, kWalkRewrite); }
void BM_WalkJoinAll(benchmark::State& state) { walkInMode(state, kWalkJoinAll); }
void BM_WalkJoinOne(benchmark::State& state) { walkInMode(state, kSections / 2); }

void BM_ReverseAll(benchmark::State& state) {
  buildPattern(true);
  for (auto _ : state) reverseAllSections();
}

void BM_AutoReverse(benchmark::State& state) {
  buildPattern(true);
  for (auto _ : state) autoReverseSections();
}

BENCHMARK(BM_WalkRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkJoinAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkJoinOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoReverse)->Unit(benchmark::kMillisecond);

}  // namespace
