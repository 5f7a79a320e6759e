// Stitch-file import: a 500,000-line XY file read into the import window's preview (file
// dialog answered at once, read, rows loaded, stitched at 12 per inch, drawn), and the DXF
// reader over a 20 MB file of LINE entities and a file of 5,000 arcs. Each file is also read by
// its reader alone, without the preview; the XY file also by the reader's floor, std::from_chars
// over the lines.
//
// Hostile files, each imported through the window (the refusal or the "No Stitches" message
// answered at once): 10 million points of XY, CSV, PKF, QDATA, TAP, CMD and QLI, 10 million XY
// points each followed by a blank line, 50 MB of lone CR bytes, and 300,000 XY points that
// stitch to more than the stitch table holds. Goal: each refused within 1 s and 100 MB above
// the resting size (the counter peak_mb_above_rest; the peak is reset before each run).
//
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/number_text.h"
#include "common/text_file.h"
#include "exchange/import_export.h"
#include "exchange/stitch_import.h"
#include "exchange/stitch_readers.h"
#include "pattern/flat_lines.h"
#include "platform/dialogs.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"
#include "support/hostile_files.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;
using bench::FileAnswer;
using bench::residentKb;
using bench::resetPeakResident;
namespace fs = std::filesystem;

void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "stitch_import";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

// The window's controls as the engine sees them, without widgets.
class BenchView : public ImportExportView {
 public:
  BenchView() : picture_((ensureGuiApplication(), 753), 681) {}
  Picture& preview() override { return picture_; }
  std::string boxText(ImpExpBox box) const override {
    switch (box) {
      case ImpExpBox::StitchesPerInch: return spi_;
      case ImpExpBox::KeepAngle: return "140";
      case ImpExpBox::Height: return height_;
      case ImpExpBox::Width: return width_;
      default: return "1";
    }
  }
  void setBoxText(ImpExpBox box, const std::string& text) override {
    if (box == ImpExpBox::StitchesPerInch) spi_ = text;
    if (box == ImpExpBox::Height) height_ = text;
    if (box == ImpExpBox::Width) width_ = text;
  }
  bool ticked(ImpExpCheck check) const override { return check != ImpExpCheck::CheckBreaks; }
  int moveNumbersValue() const override { return 2; }
  int animationSpeed() const override { return 4; }
  void showNoPatternFrame(bool) override {}
  void setCaption(const std::string& caption) override { caption_ = caption; }
  std::string caption() const override { return caption_; }
  void setProgress(int) override {}
  void setControlsEnabled(bool) override {}
  void setUsePatternEnabled(bool) override {}
  void closeWindow() override {}
  void showStatus(const std::string&) override {}

 private:
  Picture picture_;
  std::string spi_ = "12", height_, width_, caption_;
};

fs::path benchFile(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::temp_directory_path() / ("farnolia-bench-" + name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// 50 lines a run: 49 points 0.05 inch apart, a blank line between runs (10,000 runs, 500,000
// lines, few enough stitches at 12 per inch for the stitch table).
std::string xyFile(int runs) {
  std::string text;
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k < 49; ++k) {
      text += formatPlain(k * 0.05) + " " + formatPlain(run * 0.25) + "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

// LINE entities as another drawing program writes them, to 20 MB.
std::string dxfLinesFile() {
  const std::size_t bytes = bench::fullOrShort(20'000'000, 1'250'000);
  std::string text = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
  for (int i = 0; text.size() < bytes; ++i) {
    const double x = (i % 400) * 0.05, y = (i / 400) * 0.05;
    text += "0\r\nLINE\r\n8\r\n0\r\n10\r\n" + formatPlain(x) + "\r\n20\r\n" + formatPlain(y) +
            "\r\n30\r\n0.0\r\n11\r\n" + formatPlain(x + 0.05) + "\r\n21\r\n" + formatPlain(y) +
            "\r\n31\r\n0.0\r\n";
  }
  return text + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
}

// 5,000 quarter arcs of 25 chords each.
std::string dxfArcsFile() {
  const int arcs = bench::fullOrShort(5000, 500);
  std::string text = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
  for (int i = 0; i < arcs; ++i) {
    text += "0\r\nARC\r\n8\r\n0\r\n10\r\n" + formatPlain((i % 100) * 2.5) + "\r\n20\r\n" +
            formatPlain((i / 100) * 2.5) + "\r\n40\r\n1\r\n50\r\n0\r\n51\r\n90\r\n";
  }
  return text + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
}

const std::string& fileOf(const std::string& format) {
  static const int runs = bench::fullOrShort(10000, 625);
  static const std::string xy = xyFile(runs), xySmall = xyFile(runs / 16),
                           lines = dxfLinesFile(), arcs = dxfArcsFile();
  if (format == "XY") return xy;
  if (format == "XY-16TH") return xySmall;  // for the growth
  return format == "DXF-LINES" ? lines : arcs;
}

void BM_ReaderOnly(benchmark::State& state, const char* format, const char* file) {
  const std::string& bytes = fileOf(file);
  std::size_t rows = 0;
  for (auto _ : state) {
    const StitchFileRead read = readStitchFileBytes(format, bytes);
    rows = read.rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}

// The floor of the XY reader: the same rows from the same bytes, each line found with memchr
// and its two numbers read with std::from_chars; a blank line ends a run of points.
std::vector<ImportedRow> xyFloorRows(std::string_view bytes) {
  std::vector<ImportedRow> rows;
  bool running = false;
  double lastX = 0, lastY = 0;
  while (!bytes.empty()) {
    const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t end = lf == nullptr ? bytes.size() : static_cast<std::size_t>(lf - bytes.data());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      running = false;
      continue;
    }
    double x = 0, y = 0;
    const char* afterX = std::from_chars(line.data(), line.data() + line.size(), x).ptr;
    std::from_chars(afterX + 1, line.data() + line.size(), y);
    if (running) rows.push_back({lastX, -lastY, x, -y});
    running = true;
    lastX = x, lastY = y;
  }
  return rows;
}

bool sameRows(const std::vector<ImportedRow>& a, const std::vector<ImportedRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ImportedRow& p, const ImportedRow& q) {
    return p.x1 == q.x1 && p.y1 == q.y1 && p.x2 == q.x2 && p.y2 == q.y2;
  });
}

void BM_ReaderFloor(benchmark::State& state, const char* file) {
  const std::string& bytes = fileOf(file);
  if (!sameRows(xyFloorRows(bytes), readStitchFileBytes("XY", bytes).rows)) {
    state.SkipWithError("the floor's rows differ from the reader's");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = xyFloorRows(bytes).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}

void BM_ImportIntoPreview(benchmark::State& state, const char* format, const char* file) {
  const fs::path path = benchFile(std::string(file) + ".in", fileOf(file));
  FileAnswer answer(path.string());
  setDialogBackend(&answer);
  thePlotObject.Init();
  BenchView view;
  impExp.openWindow(view);
  for (auto _ : state) {
    flatLineCount = 0;
    importStitchFile(format);
    if (flatLineCount == 0) {
      state.SkipWithError("nothing was imported");
      break;
    }
  }
  state.counters["rows"] = flatLineCount;
  state.counters["stitches"] = thePlotObject.getArraySize("stitches").value_or(0);
  state.SetItemsProcessed(state.iterations() * flatLineCount);
  impExp.closeWindow();
  setDialogBackend(nullptr);
  fs::remove(path);
}

// ---- Hostile files -------------------------------------------------------------------------

// Writes the file of `lines` lines made by `line` in pieces, so that making it costs little.
fs::path hostileFile(const std::string& name, std::int64_t lines,
                     const std::function<void(std::string&, std::int64_t)>& line) {
  const fs::path path = fs::temp_directory_path() / ("farnolia-bench-hostile-" + name);
  std::ofstream out(path, std::ios::binary);
  std::string piece;
  for (std::int64_t i = 0; i < lines; ++i) {
    line(piece, i);
    if (piece.size() > (1 << 20)) {
      out << piece;
      piece.clear();
    }
  }
  out << piece;
  return path;
}

// Past the flat line table's 499,999 rows either way.
const std::int64_t kHostilePoints = bench::fullOrShort<std::int64_t>(10'000'000, 600'000);

fs::path hostileFileOf(const std::string& kind) {
  const auto number = [](std::string& piece, std::int64_t i) { piece += std::to_string(i % 97); };
  const auto pointsOf = [&](const char* name, const char* before, const char* between,
                            const char* after) {
    return hostileFile(name, kHostilePoints, [=](std::string& piece, std::int64_t i) {
      piece += before;
      number(piece, i);
      piece += between;
      number(piece, i / 97);
      piece += after;
    });
  };
  if (kind == "XY") return pointsOf("points.xyf", "", " ", "\r\n");
  if (kind == "CSV") return pointsOf("points.csv", "", ",", "\r\n");
  if (kind == "PKF") return pointsOf("points.pkf", "1 2 ", " ", "\r\n");
  if (kind == "QDATA") return pointsOf("points.qdata", "", " ", "\r\n");
  if (kind == "TAP") return pointsOf("points.tap", "X", " Y", "\r\n");
  if (kind == "CMD") return pointsOf("points.cmd", "X", " Y", "\r\n");
  if (kind == "QLI") return pointsOf("points.qli", "VP ", ",", "\r\n");
  if (kind == "XY-BLANK") return pointsOf("blank.xyf", "", " ", "\r\n\r\n");
  if (kind == "XY-CR") {
    return hostileFile("cr.xyf", bench::fullOrShort(50, 4), [](std::string& piece, std::int64_t) {
      piece.append(std::size_t{1} << 20, '\r');
    });
  }
  // 300,000 points half an inch apart: 1.8 million stitches at 12 per inch.
  return hostileFile("300000.xyf", 300'000, [](std::string& piece, std::int64_t i) {
    piece += formatPlain((i % 200) * 0.5) + " " + formatPlain((i / 200) * 0.5) + "\r\n";
  });
}

void BM_HostileImport(benchmark::State& state, const char* format, const char* kind) {
  const fs::path path = hostileFileOf(kind);
  FileAnswer answer(path.string());
  setDialogBackend(&answer);
  thePlotObject.Init();
  BenchView view;
  impExp.openWindow(view);
  long peakAboveRest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    flatLineCount = 0;
    const long rest = residentKb("VmRSS:");
    resetPeakResident();
    state.ResumeTiming();
    importStitchFile(format);
    peakAboveRest = std::max(peakAboveRest, residentKb("VmHWM:") - rest);
  }
  if (flatLineCount != 0) state.SkipWithError("the file was imported");
  state.counters["peak_mb_above_rest"] = static_cast<double>(peakAboveRest) / 1024;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
  impExp.closeWindow();
  setDialogBackend(nullptr);
  fs::remove(path);
}

#define FARNOLIA_HOSTILE(name, format, kind)                     \
  BENCHMARK_CAPTURE(BM_HostileImport, name, format, kind)        \
      ->Unit(benchmark::kMillisecond)                            \
      ->Iterations(bench::fullOrShort(3, 1))
FARNOLIA_HOSTILE(xy_10m_points, "XY", "XY");
FARNOLIA_HOSTILE(csv_10m_points, "CSV", "CSV");
FARNOLIA_HOSTILE(pkf_10m_rows, "PKF", "PKF");
FARNOLIA_HOSTILE(qdata_10m_points, "QDATA", "QDATA");
FARNOLIA_HOSTILE(tap_10m_points, "TAP", "TAP");
FARNOLIA_HOSTILE(cmd_10m_points, "CMD", "CMD");
FARNOLIA_HOSTILE(qli_10m_points, "QLI", "QLI");
FARNOLIA_HOSTILE(xy_10m_points_blank_lines, "XY", "XY-BLANK");
FARNOLIA_HOSTILE(xy_50mb_lone_cr, "XY", "XY-CR");
FARNOLIA_HOSTILE(xy_300000_points_too_many_stitches, "XY", "XY-300000");

BENCHMARK_CAPTURE(BM_ReaderOnly, xy_31250_lines, "XY", "XY-16TH")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderOnly, xy_500000_lines, "XY", "XY")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderFloor, xy_31250_lines, "XY-16TH")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderFloor, xy_500000_lines, "XY")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderOnly, dxf_20mb_lines, "DXF", "DXF-LINES")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderOnly, dxf_5000_arcs, "DXF", "DXF-ARCS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportIntoPreview, xy_500000_lines, "XY", "XY")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportIntoPreview, xy_31250_lines, "XY", "XY-16TH")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportIntoPreview, dxf_20mb_lines, "DXF", "DXF-LINES")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportIntoPreview, dxf_5000_arcs, "DXF", "DXF-ARCS")
    ->Unit(benchmark::kMillisecond);

}  // namespace
