#pragma once

// The Optimize mode without its window: the pattern editor fixture with the drawing picture as
// the section picture, a pick radius of 10 units, the Optimize tools installed and the editor
// in Optimize mode.

#include <set>
#include <tuple>
#include <vector>

#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/pattern_edit_fixture.h"
#include "patterneditor/tools/optimize_panel.h"
#include "patterneditor/tools/optimize_view.h"
#include "patterneditor/tools/section_order.h"

namespace farnolia {

inline Segment typedSegment(std::int32_t type, float x1, float y1, float x2, float y2) {
  Segment segment;
  segment.makeSeg(type, x1, y1, 0, 0, 0, 0, x2, y2, kPatternColour);
  if (type != ltLine && type != ltHidden) segment.SetLineType(static_cast<std::int16_t>(type));
  return segment;
}

// Sections 1..4: two joined lines each, (0, 40k) -> (30, 40k) -> (60, 40k). Number markers at
// (12, 40k), junctions at (30, 40k + 20).
inline std::vector<Segment> fourSections() {
  std::vector<Segment> segments;
  for (int k = 1; k <= 4; ++k) {
    const auto y = static_cast<float>(40 * k);
    for (const Segment& s : pathThrough({{0, y}, {30, y}, {60, y}})) segments.push_back(s);
  }
  return segments;
}

// A segment as an undirected set member: its line type and its two end points in either order.
using SegmentKey = std::tuple<std::int32_t, float, float, float, float>;
inline std::multiset<SegmentKey> segmentMultiset() {
  std::multiset<SegmentKey> keys;
  for (std::int32_t i = 0; i < segmentCount(); ++i) {
    const Segment& s = patternSegment(i);
    SegmentKey forward{s.linetype, s.Vx1, s.Vy1, s.Vx2, s.Vy2};
    SegmentKey backward{s.linetype, s.Vx2, s.Vy2, s.Vx1, s.Vy1};
    keys.insert(std::min(forward, backward));
  }
  return keys;
}

inline void expectSameLines(const std::vector<PlainLine>& got, const std::vector<PlainLine>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(nearlyEqual(got[i], want[i])) << i << ": " << got[i] << " vs " << want[i];
  }
}

class OptimizeFixture : public PatternEditFixture {
 protected:
  OptimizeFixture() {
    setFlattenDisplay(picture, 0, 165);
    pickRadius = 10;
    markerFraction = 0.2f;
    installOptimizeTools();
    editorState.lblSectNumber = "1";
    editorState.EditMode = emOptimize;
  }
  ~OptimizeFixture() override {
    editorState.EditMode = emSketch;
    editorState.plotOrderBusy = 0;
    flattenPicture = nullptr;
  }

  // Lays out the pattern, takes the snapshot the editor had taken after the last change, and
  // sections the pattern as entering the mode does.
  void startWith(const std::vector<Segment>& segments) {
    setPattern(segments);
    ASSERT_TRUE(writePatternUndo());
    reflattenPattern();
  }

  // The section whose first point is (x, y); 0 when none.
  static std::int32_t sectionStartingAt(float x, float y) {
    for (std::int32_t i = 1; i <= sectionCount; ++i) {
      if (patternSections(i).xFirst == x && patternSections(i).yFirst == y) return i;
    }
    return 0;
  }

  static void mouseUpAt(double x, double y) {
    editorState.MouseState = msUp;
    editorState.mouseUpPoint = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    optimizeMouse();
  }
  static void mouseMoveTo(double x, double y) {
    editorState.MouseState = msMove;
    editorState.mouseMovePoint = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    optimizeMouse();
  }
};

}  // namespace farnolia
