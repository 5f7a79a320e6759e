/*
 * Computes line figures about the origin and writes them into the pattern's segment table. The
 * spiral and the Bowditch curve overwrite the table from slot 0, set the segment count, redraw and
 * only then take the snapshot, so it holds the finished figure. The polygon is either drawn as a
 * preview or appended after the existing segments, and the triangle reaches the bottom layer
 * through a pair of layer swaps. Settings and view size are read from editorState on each call.
 */
#include "patterneditor/tools/pattern_generators.h"

#include <cmath>

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/bottom_layer.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/generator_support.h"
#include "patterneditor/tools/selection_transforms.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr double kSpiralDegreeFactor = 0.01745;
constexpr std::int32_t kSpiralSegments = 721;
constexpr double kPi = 3.14159265358979;
constexpr std::int32_t kMostBowditchSegments = 545;
constexpr double kPolygonRadius = 400;

bool viewHasSize() { return editorState.viewBaseWidth > 0 && editorState.viewBaseHeight > 0; }

void setLine(Segment& segment, float x1, float y1, float x2, float y2) {
  segment = generatedLine(x1, y1, x2, y2);
}

void storePatternCount(std::int32_t count) {
  // An argument of 0 empties the count and other values are added to it, so the reset must come
  // first for the total to be exactly count.
  adjustSegmentCount(0);
  adjustSegmentCount(count);
}

}  // namespace

void rotatePoint(float& px, float& py, float ox, float oy, float degrees) {
  const double theta = degrees * kSpiralDegreeFactor;
  // Both offsets are taken before px is overwritten, since the new py needs the old px as well.
  const double dx = static_cast<double>(px) - ox;
  const double dy = static_cast<double>(py) - oy;
  px = static_cast<float>(ox + dx * std::cos(theta) - dy * std::sin(theta));
  py = static_cast<float>(oy + dx * std::sin(theta) + dy * std::cos(theta));
}

void makeSpiralStitch() {
  if (!viewHasSize()) return;
  mirrorCount = 0;
  mirrorHighMark = 0;
  setShowNodes(false);
  const double radius = 0.4 * editorState.viewBaseHeight;
  const double spirals = editorState.scrSpirals;
  const double radiusSetting = editorState.scrSpiralRadius;
  const float d = static_cast<float>(radius - radius / spirals);
  const float s = static_cast<float>(d + radius * radiusSetting / 20);
  // A setting of 0 puts the centre on the pen's start; larger settings pull it towards the origin
  // and widen the loops. With radius 400, 10 spirals and setting 5: d = 360, s = 460, cx is about
  // 313.
  float cx = static_cast<float>(d * (radius / s));
  float cy = 0;
  float x = static_cast<float>(radius);
  float y = 0;
  // Over 720 steps this adds up to one loop per spiral: 8 spirals turn -4 degrees a step, so 90
  // steps make a loop.
  const float turn = static_cast<float>(-spirals / 2);
  for (std::int32_t i = 0; i < kSpiralSegments; ++i) {
    const float oldX = x;
    const float oldY = y;
    rotatePoint(x, y, cx, cy, turn);
    // The centre and the pen turn about the origin by the same half degree, which keeps their
    // distance; 720 steps carry the figure once round and the 721st overlaps the start.
    rotatePoint(cx, cy, 0, 0, 0.5f);
    rotatePoint(x, y, 0, 0, 0.5f);
    setLine(patternSegment(i), oldX, oldY, x, y);
  }
  storePatternCount(kSpiralSegments);
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

float bowditchX(float t) {
  const float p1 = static_cast<float>(editorState.scrBowditch1);
  const double phase = kPi / editorState.scrBowditch3;
  return static_cast<float>(editorState.viewBaseWidth * 0.4 *
                            std::sin(static_cast<float>(p1 * t) + phase));
}

float bowditchY(float t) {
  const float p2 = static_cast<float>(editorState.scrBowditch2);
  return static_cast<float>(editorState.viewBaseHeight * 0.4 * std::sin(p2 * t));
}

std::int32_t bowditchClosed(std::int32_t newest, std::int32_t first) {
  const Segment& k = patternSegment(newest);
  const Segment& f = patternSegment(first);
  // Crossing the first segment at a clearly different angle does not count as closing.
  if (std::abs(k.Angle() - f.Angle()) >= 10) return 0;
  auto whole = [](float v) { return roundHalfEven(v); };
  const double x1f = whole(f.Vx1), y1f = whole(f.Vy1), x2f = whole(f.Vx2), y2f = whole(f.Vy2);
  const double x1k = whole(k.Vx1), y1k = whole(k.Vy1), x2k = whole(k.Vx2), y2k = whole(k.Vy2);
  const double e = std::fabs(x2f - x1f), v = std::fabs(y2f - y1f);
  const double i = std::fabs(x2k - x1k), u = std::fabs(y2k - y1k);
  // Both differences being below the span means strictly between the ends: for a span 100 to 108,
  // 103 passes (3 and 5) and 110 fails (10). The strict test also keeps segment 0 from closing on
  // itself in the first pass.
  const bool newestEndsInFirst = std::fabs(x2k - x1f) < e && std::fabs(x2k - x2f) < e &&
                                 std::fabs(y2k - y1f) < v && std::fabs(y2k - y2f) < v;
  const bool firstEndsInNewest = std::fabs(x2f - x1k) < i && std::fabs(x2f - x2k) < i &&
                                 std::fabs(y2f - y1k) < u && std::fabs(y2f - y2k) < u;
  return newestEndsInFirst || firstEndsInNewest ? 1 : 0;
}

void makeBowditch() {
  if (!viewHasSize()) return;
  mirrorCount = 0;
  adjustSegmentCount(0);
  setShowNodes(false);
  // About 0.01157 a step, so 545 steps reach about 6.31, just past one full period of 2 pi.
  const float h = static_cast<float>(25.0 / 2160);
  setLine(patternSegment(0), bowditchX(0), bowditchY(0), 0, 0);
  std::int32_t count = 1;
  float t = h;
  while (true) {
    const std::int32_t c = count;
    const float x = bowditchX(t);
    const float y = bowditchY(t);
    patternSegment(c - 1).Vx2 = x;
    patternSegment(c - 1).Vy2 = y;
    // Starts the next line where this one ends; its end is filled in by the next pass. On leaving
    // the loop this extra slot lies beyond count and is not part of the pattern.
    setLine(patternSegment(c), x, y, 0, 0);
    if (bowditchClosed(c - 1, 0) != 0 || c >= kMostBowditchSegments) break;
    count = c + 1;
    t = static_cast<float>(t + h);
  }
  storePatternCount(count);
  hideNodes = 1;
  redrawPattern(kCommonPlotMode);
  hideNodes = 0;
  writePatternUndo();
}

void makePolygon(std::int32_t mode) {
  const std::int32_t sides = editorState.scrPolygons;
  if (sides < 1) return;
  const std::int32_t start = segmentCount();
  // Checked before anything changes, so a refusal leaves the selection and the pattern as they
  // were.
  if (mode == 1 && start + sides > kMaxPatternSegments) {
    showPatternSizeLimit();
    return;
  }
  editorState.MouseState = msCancelled;
  unselectAllNodes();
  Picture* picture = editorState.PatPic;
  if (mode == 0) {
    // Wipes the previous preview, because the sides below are drawn straight onto the picture and
    // never stored.
    redrawPattern(kCommonPlotMode);
    workSegment.setColor(previewColor);
  }
  RegularPolygon polygon(kPolygonRadius, sides);
  for (std::int32_t k = 0; k < sides; ++k) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    polygon.nextSide(x1, y1, x2, y2);
    if (mode == 0) {
      workSegment.Vx1 = x1;
      workSegment.Vy1 = y1;
      workSegment.Vx2 = x2;
      workSegment.Vy2 = y2;
      workSegment.SetLineType(ltLine);
      if (picture != nullptr) drawSegment(*picture, kCommonPlotMode);
    } else if (mode == 1) {
      // start was read before the loop, so start + k stays right while the count grows by one for
      // each side.
      Segment& side = patternSegment(start + k);
      setLine(side, x1, y1, x2, y2);
      side.selectSeg();
      adjustSegmentCount(1);
    }
  }
  if (mode == 1) setEditMode(emEdit);
}

void makeTriangleTemplate(std::int32_t templateIndex) {
  Picture* picture = editorState.PatPic;
  if (picture == nullptr) return;
  const double hs = roundHalfEven(picture->ScaleHeight);
  const double ws = roundHalfEven(picture->ScaleWidth);
  if (!(hs > 0 && ws > 0)) return;
  // The triangle is s high and 2s wide, so half the width is compared with the height. A view 1600
  // wide and 1000 high gives s = 720, apex (0, -360) and base corners at (±720, 360).
  const float s = static_cast<float>(ws / 2 > hs ? 0.9 * hs : 0.9 * ws / 2);
  const float y0 = static_cast<float>((hs - s) / 2 - hs / 2);
  const float base = y0 + s;
  // The segment functions work on the current layer, so the bottom layer is swapped in for writing
  // and swapped back after. The early returns stand above this to keep the swaps paired.
  swapLayers();
  setLine(patternSegment(0), 0, y0, s, base);
  setLine(patternSegment(1), s, base, -s, base);
  setLine(patternSegment(2), -s, base, 0, y0);
  storePatternCount(3);
  swapLayers();
  switch (templateIndex) {
    case 1:
      placeMirror(0, 0, y0, 0, base, ltDoubleMirror);
      mirrorCount = 1;
      break;
    case 2:
      // The mirrors end at the middles of the slanted sides, (±360, 0) in the example above.
      placeMirror(0, 0, base, -s / 2, y0 + s / 2, ltDoubleMirror);
      placeMirror(1, 0, base, s / 2, y0 + s / 2, ltDoubleMirror);
      mirrorCount = 2;
      break;
    default:
      break;
  }
}

}  // namespace farnolia
