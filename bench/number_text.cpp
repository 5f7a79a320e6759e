#include "common/rounding.h"

#include <benchmark/benchmark.h>

static void BM_RoundHalfEven(benchmark::State& state) {
  double v = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(farnolia::roundHalfEven(v));
    v += 1.0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundHalfEven);
