// The machine window's view on a full pattern: 500,000 rows (499,999 stored) in 10,000
// sections, laid out and drawn on a full-screen picture, and the stitch-out preview at 15
// stitches per inch (recomputed on every click of the stitching spins). The floor: the same
// lines, discs and numbers drawn with one plain QPainter.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "documents/work_folders.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/stitch_out_preview.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/picture.h"
#include "platform/program_folder.h"
#include "shell/preferences.h"
#include "shell/startup.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

constexpr std::int32_t kColumns = 100;
constexpr std::int32_t kCells = kColumns * kColumns;
const std::int32_t kSections = bench::fullOrShort(kCells, kCells / 16);

// Section k: a zigzag of 50 rows of 0.02 in in its own 1-inch cell of a 100 x 100 grid; fewer
// sections are spread evenly over the grid, so that the picture keeps its scale.
void buildRows(std::int32_t sections) {
  clearFlatLines();
  const std::int32_t stride = kCells / sections;
  for (std::int32_t k = 0; k < sections; ++k) {
    const double left = static_cast<double>(k * stride % kColumns);
    const double top = static_cast<double>(k * stride / kColumns);
    for (std::int32_t i = 0; i < 50; ++i) {
      addFlatLine(left + 0.015 * i, top + (i % 2) * 0.02, left + 0.015 * (i + 1), top + ((i + 1) % 2) * 0.02, 0);
    }
  }
}

void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "machine_view";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

class MachineViewBench {
 public:
  explicit MachineViewBench(std::int32_t sections = kSections) : picture((ensureGuiApplication(), 1400), 1000) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("farnolia-bench-machine-view-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setProgramFolder(home);
    initWorkFolders();
    stitchPrepSettings.smallestGapKept = 0.005f;
    setMachineViewPicture(&picture);
    buildRows(sections);
  }
  ~MachineViewBench() {
    setMachineViewPicture(nullptr);
    flattenPicture = nullptr;
    std::filesystem::remove_all(programFolder());
  }
  Picture picture;
};

const MachineViewMetrics kMetrics{24000, 15000, 3600, 9000, 120, 840};

// At the full number of sections and at 1/16 of it, for the growth.
void BM_LayOutAndDraw(benchmark::State& state) {
  MachineViewBench bench(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    showMachinePattern(layoutMachineView(kMetrics));
  }
  state.counters["rows"] = flatLineCount;
  state.counters["sections"] = sectionCount;
}
BENCHMARK(BM_LayOutAndDraw)->Arg(kSections)->Arg(kSections / 16)->Unit(benchmark::kMillisecond);

void BM_StitchOutPreview15(benchmark::State& state) {
  MachineViewBench bench;
  showMachinePattern(layoutMachineView(kMetrics));
  for (auto _ : state) {
    recomputeStitchPreview(15, 30);
  }
  state.counters["stitches"] = SewParameters.TotalStitches;
}
BENCHMARK(BM_StitchOutPreview15)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_DrawOnly(benchmark::State& state) {
  MachineViewBench bench;
  showMachinePattern(layoutMachineView(kMetrics));
  for (auto _ : state) drawAllSections();
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);

void BM_SectionsOnly(benchmark::State& state) {
  MachineViewBench bench;
  for (auto _ : state) farnolia::buildFlatSections();
}
BENCHMARK(BM_SectionsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The floor: the same drawing (every section's rows, its end discs, its yellow numbered disc, the
// trim line and disc between sections) made with one plain QPainter on an image of the same size,
// the font set once.
class PlainPainterScene {
 public:
  explicit PlainPainterScene(const Picture& picture)
      : image_(picture.pixelWidth(), picture.pixelHeight(), QImage::Format_RGB32),
        left_(picture.ScaleLeft),
        top_(picture.ScaleTop),
        sx_(picture.pixelWidth() / picture.ScaleWidth),
        sy_(picture.pixelHeight() / picture.ScaleHeight),
        radius_(pickRadius * sx_) {
    font_.setPixelSize(static_cast<int>(std::lround(picture.FontSize * 20.0 / 15.0)));
    font_.setStyleStrategy(QFont::NoAntialias);
  }

  void draw() {
    image_.fill(Qt::white);
    QPainter p(&image_);
    p.setFont(font_);
    const QFontMetricsF metrics(font_);
    lines_.clear();
    for (std::int32_t row = 1; row <= flatLineCount; ++row) {
      const FlatLine& l = flatLines(row);
      lines_.emplace_back(at(l.x1, l.y1), at(l.x2, l.y2));
    }
    p.setPen(QPen(Qt::black, 0));
    p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    for (std::int32_t k = 1; k <= sectionCount; ++k) {
      const PatternExtents& s = patternSections(k);
      disc(p, s.xLast, s.yLast, radius_ / 2.5, Qt::red);
      disc(p, s.xFirst, s.yFirst, radius_ / 3, Qt::green);
    }
    for (std::int32_t k = 1; k <= sectionCount; ++k) {
      const PatternExtents& s = patternSections(k);
      disc(p, s.cx, s.cy, radius_, Qt::yellow);
      const QString number = QString::number(s.SequenceNum);
      const QPointF centre = at(s.cx, s.cy);
      p.setPen(Qt::red);
      p.drawText(centre - QPointF(metrics.horizontalAdvance(number) / 2, metrics.height() / 2 - metrics.ascent()),
                 number);
    }
    const QColor trim(redOf(ltvoTRIMLINECOLOR), greenOf(ltvoTRIMLINECOLOR), blueOf(ltvoTRIMLINECOLOR));
    for (std::int32_t k = 1; k < sectionCount; ++k) {
      const PatternExtents& s = patternSections(k);
      const PatternExtents& next = patternSections(k + 1);
      p.setPen(QPen(trim, 0));
      p.drawLine(at(next.xFirst, next.yFirst), at(s.xLast, s.yLast));
      disc(p, (next.xFirst + s.xLast) / 2, (next.yFirst + s.yLast) / 2, radius_ / 2, trim);
    }
  }

 private:
  // Whole pixels, as the view draws.
  QPoint at(double x, double y) const {
    return {static_cast<int>(std::floor((x - left_) * sx_)), static_cast<int>(std::floor((y - top_) * sy_))};
  }
  void disc(QPainter& p, double x, double y, double radius, const QColor& colour) const {
    const int r = static_cast<int>(std::lround(radius));
    p.setPen(QPen(colour, 0));
    p.setBrush(colour);
    p.drawEllipse(at(x, y), r, r);
  }

  QImage image_;
  QFont font_;
  std::vector<QLine> lines_;
  double left_, top_, sx_, sy_, radius_;
};

void BM_PlainPainterFloor(benchmark::State& state) {
  MachineViewBench bench;
  showMachinePattern(layoutMachineView(kMetrics));
  PlainPainterScene scene(bench.picture);
  for (auto _ : state) scene.draw();
}
BENCHMARK(BM_PlainPainterFloor)->Unit(benchmark::kMillisecond);

}  // namespace
