/*
 * Replaces the mirror list with a generated figure, either the sides of a regular polygon or a
 * Hilbert path. Both generators return early when the view has no size, append through addMirror,
 * then redraw and take the undo snapshot last. The path is first built from whole steps along the
 * axes, each mirror starting where the previous one ended, and only then turned into view and
 * jittered. That chain lives in the slot at mirrorCount, so the first start point must be set
 * before the recursion runs.
 */
#include "patterneditor/tools/mirror_generators.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "common/rounding.h"
#include "documents/undo_snapshots.h"
#include "pattern/node_edit.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/tools/generator_support.h"
#include "patterneditor/tools/mirror_tools.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"

namespace farnolia {

namespace {

constexpr double kPolyMirrorReach = 0.4;
// Level 5 gives 1023 mirrors, one below the list's limit; level 0 would have no step.
constexpr std::int32_t kLowestHilbertLevel = 1;
constexpr std::int32_t kHighestHilbertLevel = 5;

// The generator is seeded once and keeps its state between calls, so each new jitter continues the
// sequence instead of repeating it.
double defaultHilbertRandom() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

bool viewHasSize() { return editorState.viewBaseWidth > 0 && editorState.viewBaseHeight > 0; }

void resetPendingMirror(Segment& pending) {
  pending.SetLineType(ltSingleMirror);
  pending.UnSelectSeg();
}

// Turns the path over the diagonal through its start and moves the start to the view's corner
// part: (x, y) -> (x0 - w + (y - y0), y0 - h + (x - x0)).
void turnHilbertIntoView(float halfWidth, float halfHeight) {
  // The start is copied by value because the first pass of the loop already moves mirror 0. With
  // x0 = 60 and halfWidth = 300 the path then starts at x = -240.
  const float x0 = mirrorSegments(0).Vx1;
  const float y0 = mirrorSegments(0).Vy1;
  for (std::int32_t i = 0; i < mirrorCount; ++i) {
    mirrorSegments(i).RotateMove(x0, y0, x0 - halfWidth, y0 - halfHeight, 0, 1, 1, -1, 1, 1);
  }
}

// Moves every inner joint by up to half a step times the jitter in x and in y; the chain stays
// joined, its first start and last end stay.
void jitterHilbertJoints(float jitter, double step) {
  // The loop stops one short of the last mirror, so that mirror's end stays put and i + 1 is
  // always a mirror in use.
  for (std::int32_t i = 0; i + 1 < mirrorCount; ++i) {
    Segment& mirror = mirrorSegments(i);
    const double u = hilbertRandom();
    const double v = hilbertRandom();
    // With jitter 1 and step 20 the shift lies from -10 to just under 10.
    mirror.Vx2 = static_cast<float>(mirror.Vx2 + (u - 0.5) * jitter * step);
    mirror.Vy2 = static_cast<float>(mirror.Vy2 + (v - 0.5) * jitter * step);
    mirrorSegments(i + 1).Vx1 = mirror.Vx2;
    mirrorSegments(i + 1).Vy1 = mirror.Vy2;
  }
}

}  // namespace

// It is called without a check, and an empty std::function throws when called, so a replacement
// must hold a function.
std::function<double()> hilbertRandom = defaultHilbertRandom;

void makePolyMirrors() {
  if (!viewHasSize()) return;
  editorState.MouseState = msCancelled;
  unselectAllNodes();
  redrawPattern(kMousePlotMode);
  editorState.EditMode = emEdit;
  setShowNodes(true);
  beginMirrorOperation();
  const std::int32_t sides = std::max(editorState.scrPolySplines, 1);
  const float radius = static_cast<float>(kPolyMirrorReach * editorState.viewBaseHeight);
  mirrorCount = 0;
  RegularPolygon polygon(radius, sides);
  for (std::int32_t k = 0; k < sides; ++k) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    polygon.nextSide(x1, y1, x2, y2);
    placeMirror(mirrorCount, x1, y1, x2, y2, ltSingleMirror);
    addMirror();
  }
  newMirrorType = ltSingleMirror;
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

// Each level joins four smaller copies with three steps, giving 3, 15, 63, 255 and 1023 mirrors.
// Level 1 with (s, 0) steps (s, 0), (0, s), (-s, 0), an open square; level n ends 2^n - 1 steps
// from its start.
void hilbertCurve(std::int32_t level, std::int32_t a, std::int32_t b) {
  if (level > 1) hilbertCurve(level - 1, b, a);
  addHilbertStep(a, b);
  if (level > 1) hilbertCurve(level - 1, a, b);
  addHilbertStep(b, a);
  if (level > 1) hilbertCurve(level - 1, a, b);
  addHilbertStep(-a, -b);
  if (level > 1) hilbertCurve(level - 1, -b, -a);
}

void addHilbertStep(std::int32_t dx, std::int32_t dy) {
  Segment& mirror = mirrorSegments(mirrorCount);
  mirror.Vx2 = static_cast<float>(mirror.Vx1 + static_cast<double>(dx));
  mirror.Vy2 = static_cast<float>(mirror.Vy1 + static_cast<double>(dy));
  resetPendingMirror(mirror);
  addMirror();
  Segment& pending = mirrorSegments(mirrorCount);
  pending.Vx1 = mirror.Vx2;
  pending.Vy1 = mirror.Vy2;
  resetPendingMirror(pending);
}

void makeHilberts() {
  if (!viewHasSize()) return;
  emptyPatternForGenerator();
  beginMirrorOperation();
  const Picture* picture = editorState.PatPic;
  const float halfWidth = picture == nullptr ? 0 : static_cast<float>(picture->ScaleWidth / 2);
  const float halfHeight = picture == nullptr ? 0 : static_cast<float>(picture->ScaleHeight / 2);
  const std::int32_t level =
      std::clamp(editorState.scrStippler, kLowestHilbertLevel, kHighestHilbertLevel);
  editorState.lblStippler = std::to_string(level);
  const double width = editorState.viewBaseWidth;
  const double height = editorState.viewBaseHeight;
  // The first step reads its start from slot 0, so this must be set before hilbertCurve.
  Segment& first = mirrorSegments(0);
  first.Vx1 = static_cast<float>(0.1 * width);
  first.Vy1 = static_cast<float>(0.1 * height);
  mirrorCount = 0;
  // The path is 2^level - 1 steps wide and so fills about 0.8 of the shorter side: 600 units at
  // level 3 give 480 / 7 = 68.57, rounded to 69.
  const auto step = static_cast<std::int32_t>(
      roundHalfEven(0.8 * std::min(width, height) / ((1 << level) - 1)));
  hilbertCurve(level, step, 0);
  turnHilbertIntoView(halfWidth, halfHeight);
  jitterHilbertJoints(static_cast<float>(editorState.scrHilbert / 10.0), step);
  redrawPattern(kCommonPlotMode);
  writePatternUndo();
}

}  // namespace farnolia
