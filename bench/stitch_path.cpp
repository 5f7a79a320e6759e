// Stitching a flat line table: a staircase, every corner kept, into stitches, then the speed
// profile and the hand-over in motor counts. The full table of 499,999 rows makes the maximum of
// 500,000 stitches. Warm calls reuse one stitch path; first calls get a stitch path and a
// hand-over table never used before, as the first job of a process does. The floor cuts the same
// rows into as many stitches in one loop. Lines across the sewable area's edge (going out, coming
// in, zigzags) are stitched one by one, counting those that leave a stitch of length 0.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../tests/stitchpath/edge_crossing_lines.h"
#include "pattern/flat_lines.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

// Steps of one stitch length, alternately right and down; the last step is two stitches long.
void buildStaircase(std::int32_t rows) {
  double x = 0, y = 0;
  for (std::int32_t row = 1; row <= rows; ++row) {
    const double step = row == rows ? 0.25 : 0.125;
    const bool right = row % 2 == 1;
    const double nextX = right ? x + step : x;
    const double nextY = right ? y : y + step;
    flatLines(row) = {x, y, nextX, nextY, 0x646464, 0};
    x = nextX;
    y = nextY;
  }
}

void setUpStitchPath(plotObject& path) {
  path.Init();
  path.loadArea(-100000, -100000, 100000, 100000);
  path.setStitchesPerInch(8);
  path.PreserveAngle = 140;
  path.minSpeed = 5;
  path.maxSpeed = 20;
  path.angleMin = 60;
  path.angleMax = 150;
  path.rampLengthIn = 1;
  path.rampLengthOut = 1;
  path.machVsSewOffsetRampIn = 1;
  path.machVsSewOffsetRampOut = 1;
}

// Loads, stitches and hands over; the count of stitches handed over, or -1 when refused.
std::int32_t stitchJob(plotObject& path, SewStitchTable& table, std::int32_t rows) {
  float xScale = 8000.0f / 7, yScale = -8000.0f / 7;
  std::int32_t count = 0;
  if (!path.loadArray(flatLines, rows, -100000).ok() || !path.stitcheTate("a").ok() ||
      !path.exportForSew(table, count, xScale, yScale).ok()) {
    return -1;
  }
  return count;
}

// A hand-over table as the sewing run's own starts: zero pages not yet touched. The allocator
// is kept from handing back a freed block (which it would clear by hand) so that every
// iteration gets fresh pages.
struct CallocFree {
  void operator()(SewStitchTable* table) const { std::free(table); }
};
std::unique_ptr<SewStitchTable, CallocFree> freshTable() {
  static const bool pinned = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
  benchmark::DoNotOptimize(pinned);
  void* memory = std::calloc(1, sizeof(SewStitchTable));
  if (memory == nullptr) throw std::bad_alloc();
  return std::unique_ptr<SewStitchTable, CallocFree>(static_cast<SewStitchTable*>(memory));
}

void BM_StitchFlatTableAndHandOver(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  buildStaircase(rows);
  setUpStitchPath(thePlotObject);
  auto table = freshTable();
  std::int32_t count = 0;
  for (auto _ : state) {
    count = stitchJob(thePlotObject, *table, rows);
    if (count < 0) {
      state.SkipWithError("the stitch path refused the job");
      return;
    }
    benchmark::DoNotOptimize((*table)(count, 5));
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["stitches"] = count;
}

void BM_StitchFirstCall(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  buildStaircase(rows);
  std::int32_t count = 0;
  for (auto _ : state) {
    auto path = std::make_unique<plotObject>();
    auto table = freshTable();
    setUpStitchPath(*path);
    count = stitchJob(*path, *table, rows);
    if (count < 0) {
      state.SkipWithError("the stitch path refused the job");
      return;
    }
    benchmark::DoNotOptimize((*table)(count, 5));
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["stitches"] = count;
}

// The floor: one loop cutting the same rows into stitches of one length, stored in thousandths.
struct FloorStitch {
  std::int32_t x1, y1, x2, y2;
};

std::int32_t cutRows(std::int32_t rows, double stitchLength, std::vector<FloorStitch>& out) {
  const auto thousandths = [](double inches) { return static_cast<std::int32_t>(std::lrint(inches * 1000)); };
  std::int32_t count = 0;
  for (std::int32_t row = 1; row <= rows; ++row) {
    const FlatLine& line = flatLines(row);
    double x = line.x1, y = line.y1;
    const double dx = line.x2 - x, dy = line.y2 - y;
    double left = std::sqrt(dx * dx + dy * dy);
    const double stepX = dx / left * stitchLength, stepY = dy / left * stitchLength;
    for (; left > stitchLength; left -= stitchLength) {
      out[static_cast<std::size_t>(count++)] = {thousandths(x), thousandths(y), thousandths(x + stepX),
                                                thousandths(y + stepY)};
      x += stepX;
      y += stepY;
    }
    out[static_cast<std::size_t>(count++)] = {thousandths(x), thousandths(y), thousandths(line.x2),
                                              thousandths(line.y2)};
  }
  return count;
}

void BM_StitchFloor(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  buildStaircase(rows);
  std::vector<FloorStitch> stitches(static_cast<std::size_t>(rows) * 2 + 2);
  std::int32_t count = 0;
  for (auto _ : state) {
    count = cutRows(rows, 0.125, stitches);
    benchmark::DoNotOptimize(stitches.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["stitches"] = count;
}

// Stitches one path across the area's edge; whether a stitch of length 0 (as stored) is among
// its stitches, or -1 when the path was refused.
int stitchAcrossTheEdge(plotObject& path, const CrossingPath& line) {
  const auto rows = static_cast<std::int32_t>(line.vertices.size() / 2 - 1);
  for (std::int32_t row = 1; row <= rows; ++row) {
    const double* from = &line.vertices[static_cast<std::size_t>(row - 1) * 2];
    flatLines(row) = {from[0], from[1], from[2], from[3], 0, 0};
  }
  path.setStitchesPerInch(line.perInch);
  if (!path.loadArray(flatLines, rows, -100000).ok() || !path.stitcheTate("a").ok()) return -1;
  const plotArray& stitches = *path.findArray("stitches");
  for (std::int32_t i = 1; i <= stitches.count; ++i) {
    const singleSegment& s = stitches.entry(i);
    if (s.storedX1() == s.storedX2() && s.storedY1() == s.storedY2()) return 1;
  }
  return 0;
}

// 36,000 lines going out (0) and coming in (1), 9,000 zigzags (2) of five lines.
void BM_StitchAcrossTheEdge(benchmark::State& state) {
  const auto kind = static_cast<EdgeCrossing>(state.range(0));
  const int lines = bench::fullOrShort(kind == EdgeCrossing::zigzag ? 9000 : 36000, 300);
  setUpStitchPath(thePlotObject);
  const CrossingArea& area = EdgeCrossingLines::area();
  thePlotObject.loadArea(area.left, area.top, area.right, area.bottom);
  int withALength0Stitch = 0;
  for (auto _ : state) {
    EdgeCrossingLines generator(78);
    withALength0Stitch = 0;
    for (int k = 0; k < lines; ++k) {
      const int found = stitchAcrossTheEdge(thePlotObject, generator.next(kind));
      if (found < 0) {
        state.SkipWithError("the stitch path refused a line");
        return;
      }
      withALength0Stitch += found;
    }
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = lines;
  state.counters["with_a_stitch_of_length_0"] = withALength0Stitch;
}

// 499,999 rows make the maximum of 500,000 stitches; 5,000 rows a small job of 5,001; 31,250
// rows a 16th of the maximum, for the growth.
BENCHMARK(BM_StitchFlatTableAndHandOver)->Arg(499999)->Arg(31250)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchFirstCall)->Arg(499999)->Arg(31250)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchFloor)->Arg(499999)->Arg(31250)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchAcrossTheEdge)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
