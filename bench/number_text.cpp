/*
 * Times the conversion of numbers to text and back, one value per iteration. Each benchmark
 * prepares its samples before the timed loop and then cycles through them. The parsing benchmark
 * reads texts written by formatSingle, so its input has the form which that formatter produces.
 */
#include "common/number_text.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Values of the size quilt and pattern files hold: inches, offsets, factors, a few tiny ones.
std::vector<float> sampleFloats(size_t count) {
  // The fixed seed repeats the same sequence, which keeps runs comparable.
  std::mt19937 generator(12345);
  std::uniform_real_distribution<float> inches(-200.0f, 200.0f);
  std::vector<float> values(count);
  // Indexes 0, 16, 32 and so on are scaled down to at most 0.0002 in size, which makes 256 tiny
  // values among 4096.
  for (size_t i = 0; i < count; ++i) values[i] = i % 16 == 0 ? inches(generator) * 1e-6f : inches(generator);
  return values;
}

std::vector<std::string> sampleTexts(size_t count) {
  std::vector<std::string> texts;
  texts.reserve(count);
  for (float value : sampleFloats(count)) texts.push_back(farnolia::formatSingle(value));
  return texts;
}

constexpr size_t kSampleCount = 4096;

void BM_FormatSingle(benchmark::State& state) {
  const auto values = sampleFloats(kSampleCount);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(farnolia::formatSingle(values[i]));
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatSingle);

void BM_FormatGeneral(benchmark::State& state) {
  const auto values = sampleFloats(kSampleCount);
  size_t i = 0;
  for (auto _ : state) {
    // The double literal turns the sum into a double, so the argument carries digits beyond float
    // precision.
    benchmark::DoNotOptimize(farnolia::formatGeneral(values[i] + 0.48213));
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneral);

void BM_LeadingNumber(benchmark::State& state) {
  const auto texts = sampleTexts(kSampleCount);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(farnolia::leadingNumber(texts[i]));
    i = (i + 1) % texts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LeadingNumber);

}  // namespace
