// One-pixel lines on a picture: a zigzag polyline in user units (y up), its segments a given
// number of pixels long, drawn line by line and as one polyline, in copy mode and in XOR mode.
// Items are lines. Beside each polyline figure: the floor, writing the pen to the very pixels
// the lines cover (their addresses worked out beforehand), and the figure as a multiple of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/picture.h"

namespace {

using namespace farnolia;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kLinesPerPass = 10000;

// `lines` segments of about `pixels` length, sweeping back and forth across the picture (10 units
// per pixel).
std::vector<UserPoint> zigzag(int pixels, int lines = kLinesPerPass) {
  std::vector<UserPoint> points;
  points.reserve(static_cast<std::size_t>(lines) + 1);
  double x = 50, y = 50;
  double stepX = pixels * 8.0, stepY = pixels * 6.0;
  for (int i = 0; i <= lines; ++i) {
    points.push_back({x, y});
    if (x + stepX < 0 || x + stepX > kWidth * 10) stepX = -stepX;
    if (y + stepY < 0 || y + stepY > kHeight * 10) stepY = -stepY;
    x += stepX;
    y += (i % 2 == 0) ? stepY : -stepY / 2;
  }
  return points;
}

void setUp(Picture& picture, DrawModeKind mode) {
  picture.Scale(0, kHeight * 10, kWidth * 10, 0);
  picture.DrawMode = mode;
}

void drawLineByLine(benchmark::State& state, DrawModeKind mode) {
  Picture picture(kWidth, kHeight);
  setUp(picture, mode);
  const std::vector<UserPoint> points = zigzag(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    picture.CurrentX = points[0].x;
    picture.CurrentY = points[0].y;
    for (std::size_t i = 1; i < points.size(); ++i) picture.LineTo(points[i].x, points[i].y, 0x646464);
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * kLinesPerPass);
}

// The addresses of the pixels each line covers, line after line: every line drawn alone in a
// colour no background pixel has, read back from around its ends.
std::vector<QRgb*> coveredPixels(Picture& picture, const std::vector<UserPoint>& points) {
  const DrawModeKind mode = picture.DrawMode;
  picture.DrawMode = DrawModeKind::Copy;
  picture.Cls();
  QImage& image = const_cast<QImage&>(picture.image());
  std::vector<QRgb*> covered;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    picture.Line(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, 0x010203);
    const int x1 = static_cast<int>(picture.toPixelX(points[k].x)), x2 = static_cast<int>(picture.toPixelX(points[k + 1].x));
    const int y1 = static_cast<int>(picture.toPixelY(points[k].y)), y2 = static_cast<int>(picture.toPixelY(points[k + 1].y));
    for (int y = std::max(0, std::min(y1, y2) - 1); y <= std::min(kHeight - 1, std::max(y1, y2) + 1); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = std::max(0, std::min(x1, x2) - 1); x <= std::min(kWidth - 1, std::max(x1, x2) + 1); ++x) {
        if ((row[x] & 0xFFFFFF) != 0x030201) continue;
        covered.push_back(row + x);
        row[x] = 0xFFFFFFFF;
      }
    }
  }
  picture.DrawMode = mode;
  return covered;
}

// One pass of the floor: the pen written to every covered pixel.
void touchPixels(const std::vector<QRgb*>& covered, bool xorPen) {
  if (xorPen) {
    for (QRgb* pixel : covered) *pixel ^= 0x646464;
  } else {
    for (QRgb* pixel : covered) *pixel = 0xFF646464;
  }
  benchmark::ClobberMemory();
}

// The floor runs beside every pass, outside the timed part, so that both meet the same load.
void drawPolyline(benchmark::State& state, DrawModeKind mode) {
  Picture picture(kWidth, kHeight);
  setUp(picture, mode);
  const std::vector<UserPoint> points = zigzag(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<QRgb*> covered = coveredPixels(picture, points);
  using Clock = std::chrono::steady_clock;
  double drawTotal = 0, floorTotal = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    picture.Polyline(points, 0x646464);
    benchmark::DoNotOptimize(picture.image().constBits());
    const auto drawn = Clock::now();
    state.PauseTiming();
    const auto floorStart = Clock::now();
    touchPixels(covered, mode == DrawModeKind::Xor);
    floorTotal += std::chrono::duration<double, std::micro>(Clock::now() - floorStart).count();
    drawTotal += std::chrono::duration<double, std::micro>(drawn - start).count();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.counters["floor_us"] = floorTotal / static_cast<double>(state.iterations());
  state.counters["x_floor"] = drawTotal / floorTotal;
  state.counters["pixels"] = static_cast<double>(covered.size());
}

void BM_CopyLines(benchmark::State& state) { drawLineByLine(state, DrawModeKind::Copy); }
void BM_XorLines(benchmark::State& state) { drawLineByLine(state, DrawModeKind::Xor); }
void BM_CopyPolyline(benchmark::State& state) { drawPolyline(state, DrawModeKind::Copy); }
void BM_XorPolyline(benchmark::State& state) { drawPolyline(state, DrawModeKind::Xor); }

BENCHMARK(BM_CopyLines)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XorLines)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);
// Polylines: segment length in pixels, and lines (16 times as many show how the time grows).
BENCHMARK(BM_CopyPolyline)->Args({2, kLinesPerPass})->Args({2, 16 * kLinesPerPass})->Args({20, kLinesPerPass})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XorPolyline)->Args({2, kLinesPerPass})->Args({2, 16 * kLinesPerPass})->Args({20, kLinesPerPass})->Unit(benchmark::kMicrosecond);

}  // namespace
