// The pattern editor window's hot paths on a full-screen drawing picture (1600 x 1000):
// one Edit-mode drag step with every node selected and four mirrors (XOR erase, move, XOR
// draw), the background repaint at zoom 32 with a 4000 x 3000 background picture, and each
// background filter on that picture.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <optional>
#include <string>

#include "pattern/arc_flattener.h"
#include "pattern/node_edit.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/background_filters.h"
#include "patterneditor/window/editor_mouse.h"
#include "patterneditor/window/editor_state.h"
#include "patterneditor/window/editor_view.h"
#include "platform/dialogs.h"
#include "platform/picture.h"
#include "platform/picture_box.h"
#include "shell/preferences.h"
#include "support/bench_editor.h"
#include "support/bench_short.h"

namespace {

using namespace farnolia;

using bench::kEditorHeight;
using bench::kEditorWidth;
const int kImageWidth = bench::fullOrShort(4000, 800);
const int kImageHeight = bench::fullOrShort(3000, 600);

// A question during a benchmark is a fault of the set-up: it is printed and answered OK.
class PrintedDialogs : public DialogBackend {
 public:
  // The title and text go to stderr, so the message stays apart from the results that Google
  // Benchmark prints on stdout.
  int messageBox(const std::string& prompt, int, const std::string& title) override {
    std::fprintf(stderr, "unexpected question: %s: %s\n", title.c_str(), prompt.c_str());
    return msgbox::kOk;
  }
  std::string openFile(const FileDialogRequest&) override { return {}; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }
};

// Shared set-up for the benchmarks that draw in the editor. It keeps the address of the caller's
// picture in editorState.PatPic, so the caller must clear that pointer before its picture is
// destroyed.
void prepareEditor(Picture& picture) {
  // Static, so that the pointer given to setDialogBackend still points to a live object after this
  // function returns.
  static PrintedDialogs printed;
  setDialogBackend(&printed);
  initPlotTables();
  theArcFlattener.initFlattener();
  setDefaultPreferences(true, true, true);
  editorState.PatPic = &picture;
  paintEditorBackground = paintBackground;
  setViewBase(kEditorWidth * kTwipsPerPixel, kEditorHeight * kTwipsPerPixel);
  editorState.zoomFactor = 2;
  zoomIn(0);
}

// A joined zigzag of straight segments in the upper half, with four mirrors below it.
void buildPatternWithMirrors(std::int32_t segments) {
  // Google Benchmark may call a benchmark function several times, so the store is emptied first
  // and segments do not pile up.
  adjustSegmentCount(0);
  const float step = 2400.0f / static_cast<float>(segments);
  for (std::int32_t i = 0; i < segments; ++i) {
    // x is worked out from i instead of being summed, so rounding errors do not build up. With
    // 5000 segments the step is 0.48 and the zigzag runs from -1200 to about 1200.
    const float x = -1200 + step * static_cast<float>(i);
    Segment s;
    // The parity of i picks the height: segment 0 goes from -900 to -600, segment 1 from -600 back
    // to -900, so each start height equals the previous end height.
    s.makeSeg(ltLine, x, (i % 2) * 300.0f - 900, 0, 0, 0, 0, x + step,
              ((i + 1) % 2) * 300.0f - 900, ltvoLINECOLOR);
    appendSegment(s);
  }
  mirrorCount = 0;
  // Two horizontal mirrors at y -200 and 200, two vertical ones at x -1600 and 1600. None crosses
  // the zigzag, which stays within x -1200 to 1200 and y -900 to -600.
  const float mirrors[4][4] = {{-1400, -200, 1400, -200}, {-1400, 200, 1400, 200},
                               {-1600, -1400, -1600, 1400}, {1600, -1400, 1600, 1400}};
  for (const auto& m : mirrors) {
    Segment mirror;
    mirror.makeSeg(ltSingleMirror, m[0], m[1], 0, 0, 0, 0, m[2], m[3], ltvoMIRRORCOLOR);
    // The count is also the next free slot, so the reset to 0 above makes the mirrors fill slots 0
    // to 3 on every call.
    mirrorSegments(mirrorCount++) = mirror;
  }
}

void BM_EditDragStep(benchmark::State& state) {
  Picture picture(kEditorWidth, kEditorHeight);
  prepareEditor(picture);
  buildPatternWithMirrors(static_cast<std::int32_t>(state.range(0)));
  editorState.EditMode = emEdit;
  ltvoBOOST = false;
  redrawBackground();
  selectAllNodes();
  const Segment& last = patternSegment(segmentCount() - 1);
  // The button goes down once, on the end point of the last segment and outside the loop, so only
  // the moves are timed.
  editorMouseDown(kLeftButton, last.Vx2, last.Vy2);
  bool out = false;
  for (auto _ : state) {
    out = !out;
    // The offset switches between (20, 10) and (0, 0), so successive moves differ.
    editorMouseMove(kLeftButton, last.Vx2 + (out ? 20 : 0), last.Vy2 + (out ? 10 : 0));
    benchmark::DoNotOptimize(picture.displayImage().constBits());
  }
  editorState.MouseState = msCancelled;  // the release would write an undo step
  state.SetItemsProcessed(state.iterations() * segmentCount());
  // The picture is a local variable, and the global pointer would otherwise outlive it.
  editorState.PatPic = nullptr;
}
BENCHMARK(BM_EditDragStep)
    ->Arg(bench::fullOrShort(5000, 500))
    ->Arg(bench::fullOrShort(kMaxPatternSegments, 5000))->Unit(benchmark::kMillisecond);

QImage backgroundImage() {
  QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  for (int y = 0; y < kImageHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Each channel wraps at 256: pixel (300, 10) gets red 44, green 10 and blue 54. The cast above
    // fits because Format_RGB32 stores one 32-bit QRgb per pixel.
    for (int x = 0; x < kImageWidth; ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
  }
  return image;
}

void BM_BackgroundRepaintAtZoom32(benchmark::State& state) {
  Picture picture(kEditorWidth, kEditorHeight);
  Picture image;
  image.setImage(backgroundImage());
  editorState.picTemp = &image;
  prepareEditor(picture);
  // prepareEditor has set the zoom factor to 2, and four doublings from there give 4, 8, 16 and
  // 32.
  for (int i = 0; i < 4; ++i) zoomIn(2);
  editorState.BackgroundMode = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    redrawBackground();
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  editorState.PatPic = nullptr;
  editorState.picTemp = nullptr;
}
BENCHMARK(BM_BackgroundRepaintAtZoom32)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The filter is a template argument, so each one gets its own benchmark function.
template <void (*Filter)(Picture&)>
void BM_Filter(benchmark::State& state) {
  Picture image;
  const QImage source = backgroundImage();
  for (auto _ : state) {
    state.PauseTiming();
    // The filter gets the picture to change in place, so the source is put back, untimed, before
    // each run. Otherwise Invert would work on its own output.
    image.setImage(source);
    state.ResumeTiming();
    Filter(image);
    benchmark::DoNotOptimize(image.image().constBits());
  }
}
// Fixes the amount at 52, giving backgroundFade the one-argument signature that BM_Filter expects.
void fadeBy52(Picture& picture) { backgroundFade(picture, 52); }
BENCHMARK(BM_Filter<backgroundBlackAndWhite>)->Name("BM_GrayScale")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter<backgroundInvert>)->Name("BM_Invert")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter<fadeBy52>)->Name("BM_Fade")->Unit(benchmark::kMillisecond);

}  // namespace
