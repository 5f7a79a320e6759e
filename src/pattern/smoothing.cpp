/*
 * Smoothing works across two segment buffers: each step reads the current buffer and writes the
 * other one, so a node that has already moved does not pull on the next. Curve handles are copied
 * unchanged; only shared end points move. The buffers are swapped once the whole pass is done.
 */
#include "pattern/smoothing.h"

#include <cstdint>

#include "pattern/helpers.h"
#include "pattern/pattern_redraw.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_state.h"

namespace farnolia {

namespace {

constexpr double kSmoothingFactor = 0.333;

float smoothed(float node, float neighbourBefore, float neighbourAfter) {
  const double sum = static_cast<double>(node) + neighbourBefore + neighbourAfter;
  return static_cast<float>(sum * kSmoothingFactor);
}

// The comparison is exact, so end points that differ at all count as a gap and stay put.
bool joined(const Segment& earlier, const Segment& later) {
  return later.Vx1 == earlier.Vx2 && later.Vy1 == earlier.Vy2;
}

// Moves the node where `earlier` ends and `later` starts (both read from the unchanged pattern)
// to its smoothed place in the output segments.
void smoothNode(const Segment& earlier, const Segment& later, Segment& earlierOut,
                Segment& laterOut) {
  laterOut.Vx1 = smoothed(later.Vx1, earlier.Vx1, later.Vx2);
  laterOut.Vy1 = smoothed(later.Vy1, earlier.Vy1, later.Vy2);
  earlierOut.Vx2 = laterOut.Vx1;
  earlierOut.Vy2 = laterOut.Vy1;
}

}  // namespace

void smoothSelected() {
  const std::int32_t n = segmentCount();
  if (n <= 1) return;
  pickOtherBuffer();
  auto in = [](std::int32_t i) -> const Segment& { return patternSegments(currentBuffer, i); };
  auto out = [](std::int32_t i) -> Segment& { return patternSegments(otherBuffer, i); };
  for (std::int32_t i = 0; i < n; ++i) {
    if (i < n - 1) out(i).Copy(in(i));
    if (i == 0) {
      // The last segment is copied early because the closing node writes its end point here.
      // Copying it again at i = n - 1 would undo that, hence the bound above.
      out(n - 1).Copy(in(n - 1));
      if (joined(in(n - 1), in(0))) smoothNode(in(n - 1), in(0), out(n - 1), out(0));
    } else if (in(i).SelV1 == nsSelected && joined(in(i - 1), in(i))) {
      smoothNode(in(i - 1), in(i), out(i - 1), out(i));
    }
    stepProgressBar(editorState.ProgressBar, i, n - 1);
  }
  swapBuffers(n);
  redrawPattern(kCommonPlotMode);
}

}  // namespace farnolia
