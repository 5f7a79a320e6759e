// Stitch-file exchange: each writer on 500,000 stitches (text built and written whole through
// the temp file, as the export does), the preview's hover hit test over 500,000 stitches in 10,000 sections, and
// Remove All Trim Lines on 10,000 sections of 500,000 entries.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/safe_write.h"
#include "common/text_file.h"
#include "exchange/export_formats.h"
#include "pattern/flat_lines.h"
#include "pattern/segment_store.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"

namespace {

using namespace farnolia;

constexpr std::int32_t kStitches = 500000;
constexpr std::int32_t kSections = 10000;
constexpr std::int32_t kPerSection = kStitches / kSections;

// Rows of 50 stitches of 0.1 inch, each section on its own row `spacing` below the last, so
// that every section ends in a jump. Serpentine rows run back and forth.
void fillSections(plotArray& array, double spacing = 0.25, bool serpentine = false) {
  std::int32_t i = 0;
  for (std::int32_t s = 0; s < kSections; ++s) {
    const double y = spacing * s - 1000;
    const bool back = serpentine && s % 2 == 1;
    for (std::int32_t k = 0; k < kPerSection; ++k) {
      const double x = back ? 2.5 - 0.1 * k : -2.5 + 0.1 * k;
      array.entry(++i).setSegment(x, y, back ? x - 0.1 : x + 0.1, y, 0xFF0000);
    }
  }
  array.count = i;
}

void fillFlatRows() {
  thePlotObject.Init();
  plotArray& stitches = *thePlotObject.findArray("stitches");
  fillSections(stitches);
  thePlotObject.exportStitches(flatLines, flatLineCount);
}

const std::filesystem::path& outputPath() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "farnolia-bench-export.txt";
  return path;
}

template <class Build>
void writeEachTime(benchmark::State& state, Build build) {
  fillFlatRows();
  const StitchExtents extents = extentsOfRows(flatLines, flatLineCount);
  for (auto _ : state) {
    if (!writeFileSafely(outputPath(), utf8ToCp1252(build(extents)))) {
      state.SkipWithError("the file could not be written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * flatLineCount);
  std::filesystem::remove(outputPath());
}

void BM_WriteTextFormat(benchmark::State& state, const char* name) {
  const TextStitchFormat* format = findTextStitchFormat(name);
  writeEachTime(state, [format](const StitchExtents& e) {
    return textStitchFileLines(*format, flatLines, flatLineCount, e, {"note"});
  });
}

void BM_WritePkf(benchmark::State& state) {
  writeEachTime(state, [](const StitchExtents& e) {
    return pkfStitchFileLines(flatLines, flatLineCount, e, {"*note"});
  });
}

void BM_WriteDxf(benchmark::State& state) {
  writeEachTime(state, [](const StitchExtents& e) {
    return dxfStitchFileLines(flatLines, flatLineCount, e, {});
  });
}

// A pattern file holds at most 49,999 segments (Save as TPF refuses more): `count` stitches.
void BM_WriteTpf(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  writeEachTime(state, [count](const StitchExtents& e) {
    return tpfStitchFileLines(flatLines, count, e, "<HEADER> note </HEADER>");
  });
}

BENCHMARK_CAPTURE(BM_WriteTextFormat, XY, "XY")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, CSV, "CSV")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, TXT, "TXT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, TAP, "TAP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, CMD, "CMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, QLI, "QLI")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, QDATA, "QDATA")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePkf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTpf)->Arg(kMaxPatternSegments)->Arg(kStitches)->Unit(benchmark::kMillisecond);

// A point that lies on nothing: every label, trim and stitch is tested.
void BM_HoverHitTest(benchmark::State& state) {
  thePlotObject.Init();
  Picture picture(753, 681);
  picture.Scale(-3, -1001, 3, 1501);
  thePlotObject.setDestObj(picture);
  fillSections(*thePlotObject.findArray("stitches"));
  thePlotObject.poDrawOptimization("stitches", 0.25);
  std::int32_t kind = 0, number = 0;
  for (auto _ : state) {
    thePlotObject.isItMe("stitches", 2.9, 0.1, kind, number);
    benchmark::DoNotOptimize(number);
  }
  if (kind != 0) state.SkipWithError("the point should hit nothing");
  state.SetItemsProcessed(state.iterations() * kStitches);
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMillisecond);

// Serpentine rows 0.05 apart: every trim is shorter than the stitch length and is joined at
// its midpoint (a connecting stitch per trim would pass the 500,000 entries).
void BM_RemoveAllTrimLines(benchmark::State& state) {
  thePlotObject.Init();
  thePlotObject.setStitchesPerInch(10);
  plotArray& a = *thePlotObject.findArray("a");
  for (auto _ : state) {
    state.PauseTiming();
    fillSections(a, 0.05, true);
    thePlotObject.evaluateAry("a");
    state.ResumeTiming();
    thePlotObject.poRemoveAllTrimLines("a");
    benchmark::DoNotOptimize(a.count);
  }
  if (a.sections.totalSections() != 1) state.SkipWithError("trims were left");
  state.SetItemsProcessed(state.iterations() * kStitches);
}
BENCHMARK(BM_RemoveAllTrimLines)->Unit(benchmark::kMillisecond);

}  // namespace
