// Hostile text files that the program reads whole or line by line, as made by hand:
//
// - hex files for the firmware loader: 50 MB and 200 MB of blank lines on disk, read as the
//   download reads them (refused by their size before any byte is read), and blank lines
//   checked in memory: the most the size bound lets through (largestHexFileBytes) and 50 MB;
// - pattern files (.tpf): 60 MB of blank lines (under the import's 64 MB limit), and a full
//   pattern (49,999 segments) followed by blank lines to 64 MB.
//
// Goal: each within a few times the file's size in memory (the counter peak_mb_above_rest;
// the peak is reset before each run) and under a second for 64 MB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/text_file.h"
#include "documents/pattern_file.h"
#include "machinelink/firmware_update.h"
#include "pattern/segment_store.h"
#include "platform/dialogs.h"
#include "shell/branding.h"
#include "support/hostile_files.h"

namespace {

using namespace farnolia;
using bench::residentKb;
using bench::resetPeakResident;
namespace fs = std::filesystem;

constexpr std::size_t kMb = std::size_t{1} << 20;

// Appends `bytes` blank lines (LF) to the file in pieces.
void appendBlankLines(const fs::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  const std::string piece(kMb, '\n');
  for (std::size_t written = 0; written < bytes; written += piece.size()) {
    out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes - written)));
  }
}

fs::path benchPath(const std::string& name) {
  return fs::temp_directory_path() / ("farnolia-bench-hostile-" + name);
}

// Runs `read` once per iteration, reporting the peak resident size above the resting one.
template <typename Read>
void measure(benchmark::State& state, double fileMb, Read read) {
  long peakAboveRest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long rest = residentKb("VmRSS:");
    resetPeakResident();
    state.ResumeTiming();
    if (!read()) state.SkipWithError("the hostile file was accepted");
    peakAboveRest = std::max(peakAboveRest, residentKb("VmHWM:") - rest);
  }
  state.counters["peak_mb_above_rest"] = static_cast<double>(peakAboveRest) / 1024;
  state.counters["file_mb"] = fileMb;
}

// The firmware download's reading: the bounded read, then the check.
void BM_HexFileRead(benchmark::State& state, std::size_t megabytes) {
  const fs::path path = benchPath("blank.hex");
  fs::remove(path);
  appendBlankLines(path, megabytes * kMb);
  measure(state, static_cast<double>(megabytes), [&] {
    std::string bytes;
    HexFile file;
    std::string error;
    return !readFileBytes(path, bytes, largestHexFileBytes(boardMemoryBytes)) ||
           !checkHexFile(bytes, boardMemoryBytes, file, error);
  });
  fs::remove(path);
}

void BM_HexCheck(benchmark::State& state, std::size_t bytes) {
  const std::string blank(bytes, '\n');
  measure(state, static_cast<double>(bytes) / kMb, [&] {
    HexFile file;
    std::string error;
    return !checkHexFile(blank, boardMemoryBytes, file, error);
  });
}

// A full pattern of 49,999 short lines, scrambled as the editor saves it.
void writeFullPattern(const fs::path& path) {
  versionText = "5.1.0";
  adjustSegmentCount(0);
  adjustSegmentCount(kMaxPatternSegments);
  for (std::int32_t i = 0; i < kMaxPatternSegments; ++i) {
    const auto x = static_cast<float>(i % 200);
    const auto y = static_cast<float>(i / 200);
    patternSegment(i).makeSeg(ltLine, x, y, 0, 0, 0, 0, x + 1, y, 0);
  }
  writePatternText(path.string());
  adjustSegmentCount(0);
}

// Blank lines: refused at line 2. A full pattern followed by blank lines: read, the blank
// lines never touched.
void BM_PatternFileRead(benchmark::State& state, bool fullPattern) {
  const fs::path path = benchPath("pattern.tpf");
  fs::remove(path);
  if (fullPattern) writeFullPattern(path);
  const std::size_t target = (fullPattern ? 64 : 60) * kMb;
  const std::size_t written = fullPattern ? fs::file_size(path) : 0;
  appendBlankLines(path, target - std::min(target, written));
  bench::FileAnswer answers(path.string());
  setDialogBackend(&answers);
  measure(state, static_cast<double>(fs::file_size(path)) / kMb, [&] {
    const bool read = readPatternFile(path.string()) == 1;
    return fullPattern ? read && segmentCount() == kMaxPatternSegments : !read;
  });
  setDialogBackend(nullptr);
  fs::remove(path);
}

BENCHMARK_CAPTURE(BM_HexFileRead, blank_lines_50mb, 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HexFileRead, blank_lines_200mb, 200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HexCheck, blank_lines_at_the_size_bound,
                  largestHexFileBytes(boardMemoryBytes))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HexCheck, blank_lines_50mb_in_memory, 50 * kMb)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PatternFileRead, blank_lines_60mb, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PatternFileRead, full_pattern_then_blank_lines_64mb, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
