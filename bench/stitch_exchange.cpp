// Stitch-file exchange: each writer on 500,000 stitches (text built and written whole through
// the temp file, as the export does), the preview's hover hit test over 500,000 stitches in 10,000 sections, and
// Remove All Trim Lines on 10,000 sections of 500,000 entries.
//
// The floors of the XY, CSV and DXF writers: the same bytes made with std::to_chars straight
// into one text, written once the same way (each checks its bytes against the writer's first).
// The XY and DXF writers and their floors also run on 31,250 stitches, a 16th, for the growth.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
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
#include "support/bench_short.h"

namespace {

using namespace farnolia;

const std::int32_t kStitches = bench::fullOrShort(500000, 20000);
constexpr std::int32_t kPerSection = 50;
const std::int32_t kSections = kStitches / kPerSection;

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

// The rows written: the first state.range(0).
std::int32_t rowsWritten(const benchmark::State& state) { return static_cast<std::int32_t>(state.range(0)); }

template <class Build>
void writeEachTime(benchmark::State& state, Build build) {
  fillFlatRows();
  const std::int32_t count = rowsWritten(state);
  const StitchExtents extents = extentsOfRows(flatLines, count);
  for (auto _ : state) {
    if (!writeFileSafely(outputPath(), utf8ToCp1252InPlace(build(count, extents)))) {
      state.SkipWithError("the file could not be written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  std::filesystem::remove(outputPath());
}

std::string textFormatLines(const char* name, std::int32_t count, const StitchExtents& e) {
  return textStitchFileLines(*findTextStitchFormat(name), flatLines, count, e, {"note"});
}

void BM_WriteTextFormat(benchmark::State& state, const char* name) {
  writeEachTime(state, [name](std::int32_t count, const StitchExtents& e) {
    return textFormatLines(name, count, e);
  });
}

void BM_WritePkf(benchmark::State& state) {
  writeEachTime(state, [](std::int32_t count, const StitchExtents& e) {
    return pkfStitchFileLines(flatLines, count, e, {"*note"});
  });
}

void BM_WriteDxf(benchmark::State& state) {
  writeEachTime(state, [](std::int32_t count, const StitchExtents& e) {
    return dxfStitchFileLines(flatLines, count, e, {});
  });
}

// ---- Floors ---------------------------------------------------------------------------------

// The value in whole steps of 10^-places, written by std::to_chars with the point put in and
// trailing zeros dropped: the plain form of the writers for the benchmark's coordinates.
void appendFixed(std::string& out, double value, int places) {
  constexpr long long kScales[] = {1, 10, 100, 1000, 10000};
  long long steps = std::llround(value * static_cast<double>(kScales[places]));
  if (steps < 0) {
    out += '-';
    steps = -steps;
  }
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, steps / kScales[places]).ptr;
  out.append(text, end);
  long long fraction = steps % kScales[places];
  if (fraction == 0) return;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  end = std::to_chars(text, text + sizeof text, fraction).ptr;
  out += '.';
  out.append(static_cast<std::size_t>(places - (end - text)), '0');
  out.append(text, end);
}

// XY and CSV: "x y" (y negated in XY), a blank line before the start of a row that lies more
// than a twelfth of an inch (in thousandths) from the end of the one before.
std::string xyFloorText(const TextStitchFormat& format, std::int32_t count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 24);
  const auto point = [&](double x, double y) {
    appendFixed(text, x, 3);
    text += format.separator;
    appendFixed(text, format.yFactor * y, 3);
    text += "\r\n";
  };
  const auto thousandths = [](double value) { return std::nearbyint(value * 1000); };
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = flatLines(i);
    if (i == 1) point(row.x1, row.y1);
    if (i > 1) {
      const FlatLine& last = flatLines(i - 1);
      if (std::fabs(thousandths(row.x1) - thousandths(last.x2)) > 83 ||
          std::fabs(thousandths(row.y1) - thousandths(last.y2)) > 83) {
        text += "\r\n";
        point(row.x1, row.y1);
      }
    }
    point(row.x2, row.y2);
  }
  return text;
}

// DXF: a LINE entity per row in the print form, 4 places, y flipped about the middle.
std::string dxfFloorText(std::int32_t count, const StitchExtents& e) {
  const double cy = e.centreY();
  std::string text = " 0 \r\nSECTION\r\n 2 \r\nENTITIES\r\n";
  text.reserve(static_cast<std::size_t>(count) * 96);
  const auto coordinate = [&](const char* code, double value) {
    text += code;
    if (!(std::llround(value * 10000) < 0)) text += ' ';
    appendFixed(text, value, 4);
    text += " \r\n";
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    const FlatLine& row = flatLines(i);
    text += " 0 \r\nLINE\r\n 8 \r\nLayer\r\n";
    coordinate(" 10 \r\n", row.x1);
    coordinate(" 20 \r\n", cy - row.y1);
    coordinate(" 11 \r\n", row.x2);
    coordinate(" 21 \r\n", cy - row.y2);
  }
  text += " 0 \r\nENDSEC\r\n 0 \r\nEOF\r\n";
  return text;
}

template <class Floor, class Writer>
void floorEachTime(benchmark::State& state, Floor floor, Writer writer) {
  fillFlatRows();
  const std::int32_t count = rowsWritten(state);
  const StitchExtents extents = extentsOfRows(flatLines, count);
  if (floor(count, extents) != writer(count, extents)) {
    state.SkipWithError("the floor's bytes differ from the writer's");
    return;
  }
  for (auto _ : state) {
    if (!writeFileSafely(outputPath(), floor(count, extents))) {
      state.SkipWithError("the file could not be written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  std::filesystem::remove(outputPath());
}

void BM_FloorTextFormat(benchmark::State& state, const char* name) {
  const TextStitchFormat& format = *findTextStitchFormat(name);
  floorEachTime(
      state, [&format](std::int32_t count, const StitchExtents&) { return xyFloorText(format, count); },
      [name](std::int32_t count, const StitchExtents& e) { return textFormatLines(name, count, e); });
}

void BM_FloorDxf(benchmark::State& state) {
  floorEachTime(state, dxfFloorText, [](std::int32_t count, const StitchExtents& e) {
    return dxfStitchFileLines(flatLines, count, e, {});
  });
}

// A pattern file holds at most 49,999 segments (Save as TPF refuses more): `count` stitches.
void BM_WriteTpf(benchmark::State& state) {
  writeEachTime(state, [](std::int32_t count, const StitchExtents& e) {
    return tpfStitchFileLines(flatLines, count, e, "<HEADER> note </HEADER>");
  });
}

BENCHMARK_CAPTURE(BM_WriteTextFormat, XY, "XY")->Arg(kStitches / 16)->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorTextFormat, XY, "XY")->Arg(kStitches / 16)->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, CSV, "CSV")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorTextFormat, CSV, "CSV")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, TXT, "TXT")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, TAP, "TAP")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, CMD, "CMD")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, QLI, "QLI")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFormat, QDATA, "QDATA")->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePkf)->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDxf)->Arg(kStitches / 16)->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorDxf)->Arg(kStitches / 16)->Arg(kStitches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTpf)->Arg(bench::fullOrShort(kMaxPatternSegments, kStitches / 16))->Arg(kStitches)->Unit(benchmark::kMillisecond);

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
