// One-pixel lines on a picture: a zigzag polyline in user units (y up), its segments a given
// number of pixels long, drawn in copy mode and in XOR mode. Items are lines.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/picture.h"

namespace {

using namespace farnolia;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kLinesPerPass = 10000;

struct Point {
  double x, y;
};

// Segments of about `pixels` length, sweeping back and forth across the picture (10 units per pixel).
std::vector<Point> zigzag(int pixels) {
  std::vector<Point> points;
  points.reserve(kLinesPerPass + 1);
  double x = 50, y = 50;
  double stepX = pixels * 8.0, stepY = pixels * 6.0;
  for (int i = 0; i <= kLinesPerPass; ++i) {
    points.push_back({x, y});
    if (x + stepX < 0 || x + stepX > kWidth * 10) stepX = -stepX;
    if (y + stepY < 0 || y + stepY > kHeight * 10) stepY = -stepY;
    x += stepX;
    y += (i % 2 == 0) ? stepY : -stepY / 2;
  }
  return points;
}

void drawLines(benchmark::State& state, DrawModeKind mode) {
  Picture picture(kWidth, kHeight);
  picture.Scale(0, kHeight * 10, kWidth * 10, 0);
  picture.DrawMode = mode;
  const std::vector<Point> points = zigzag(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    picture.CurrentX = points[0].x;
    picture.CurrentY = points[0].y;
    for (std::size_t i = 1; i < points.size(); ++i) picture.LineTo(points[i].x, points[i].y, 0x646464);
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * kLinesPerPass);
}

void BM_CopyLines(benchmark::State& state) { drawLines(state, DrawModeKind::Copy); }
void BM_XorLines(benchmark::State& state) { drawLines(state, DrawModeKind::Xor); }

BENCHMARK(BM_CopyLines)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XorLines)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
