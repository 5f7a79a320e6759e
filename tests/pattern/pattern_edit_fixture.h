#pragma once

// A pattern editor without its window: a recording drawing picture, the degree tables, the
// editor's colours, the undo ring, and helpers that lay out a pattern and its mirrors.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <tuple>
#include <vector>

#include "documents/copyright_notes.h"
#include "documents/undo_snapshots.h"
#include "documents/work_folders.h"
#include "pattern/arc_flattener.h"
#include "pattern/flat_lines.h"
#include "pattern/plot_ctl.h"
#include "pattern/segment_store.h"
#include "pattern/sketch_strokes.h"
#include "patterneditor/window/editor_state.h"
#include "platform/picture.h"
#include "shell/preferences.h"

namespace farnolia {

inline constexpr std::int32_t kPatternColour = 0x010203;

inline Segment lineSegment(float x1, float y1, float x2, float y2) {
  Segment segment;
  segment.makeSeg(ltLine, x1, y1, 0, 0, 0, 0, x2, y2, kPatternColour);
  return segment;
}

// Segments in order, joined end to start, through the points given.
inline std::vector<Segment> pathThrough(std::initializer_list<std::array<float, 2>> points) {
  std::vector<Segment> path;
  const std::array<float, 2>* previous = nullptr;
  for (const auto& point : points) {
    if (previous != nullptr) {
      path.push_back(lineSegment((*previous)[0], (*previous)[1], point[0], point[1]));
    }
    previous = &point;
  }
  return path;
}

inline void setPattern(const std::vector<Segment>& segments) {
  adjustSegmentCount(0);
  for (const Segment& segment : segments) appendSegment(segment);
}

inline void addMirrorLine(float x1, float y1, float x2, float y2, std::int32_t type) {
  Segment mirror;
  mirror.makeSeg(type, x1, y1, 0, 0, 0, 0, x2, y2, 0);
  mirrorSegments(mirrorCount) = mirror;
  ++mirrorCount;
}

// A line as drawn or stored, without its direction, for comparing sets of lines.
struct PlainLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  PlainLine undirected() const {
    if (x1 < x2 || (x1 == x2 && y1 <= y2)) return *this;
    return {x2, y2, x1, y1};
  }
  bool operator<(const PlainLine& o) const {
    return std::tie(x1, y1, x2, y2) < std::tie(o.x1, o.y1, o.x2, o.y2);
  }
  bool operator==(const PlainLine& o) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlainLine& line) {
  return out << "(" << line.x1 << ", " << line.y1 << ")-(" << line.x2 << ", " << line.y2 << ")";
}

inline bool nearlyEqual(const PlainLine& a, const PlainLine& b, double tolerance = 2e-3) {
  return std::fabs(a.x1 - b.x1) < tolerance && std::fabs(a.y1 - b.y1) < tolerance &&
         std::fabs(a.x2 - b.x2) < tolerance && std::fabs(a.y2 - b.y2) < tolerance;
}

inline std::vector<PlainLine> sortedUndirected(std::vector<PlainLine> lines) {
  for (PlainLine& line : lines) line = line.undirected();
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline PlainLine plainLineOf(const Segment& segment) {
  return {segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2};
}

inline std::vector<PlainLine> patternLines() {
  std::vector<PlainLine> lines;
  for (std::int32_t i = 0; i < segmentCount(); ++i) lines.push_back(plainLineOf(patternSegment(i)));
  return lines;
}

// The pattern's buffers, its bottom layer, mirrors and flat lines emptied and their slots blank,
// its copyright notes gone, and the editor's state, drawing flags and flat line display back to
// their start values, as in a fresh process.
inline void forgetPattern() {
  std::fill_n(&patternSegments(0, 0), kSegmentSlots, Segment{});
  std::fill_n(&patternSegments(1, 0), kSegmentSlots, Segment{});
  std::fill_n(&bottomLayer(0), kSegmentSlots, Segment{});
  std::fill_n(&mirrorSegments(0), kMirrorSlots, Segment{});
  segmentCounts[0] = segmentCounts[1] = 0;
  currentBuffer = 0;
  otherBuffer = 0;
  segmentHighMark = 0;
  bottomLayerCount = 0;
  mirrorCount = 0;
  mirrorHighMark = 0;
  newMirrorType = ltSingleMirror;
  workSegment = Segment{};
  hideNodes = drawSelectedOnly = drawColorIndex = 0;
  editorState = PatternEditorState{};
  strokeLineStart = strokeLineEnd = {};
  copyrightText.clear();
  clearFlatLines();
  flattenPicture = nullptr;
  pickRadius = 0;
}

// Tests of the pattern's stores, forgotten after each test.
class PatternStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { forgetPattern(); }
};

class PatternEditFixture : public PatternStoreTest {
 protected:
  PatternEditFixture() : picture(500, 500) {
    initPlotTables();
    theArcFlattener.initFlattener();
    setDefaultPreferences(true, true, true);
    paletteGreen = rgb(0, 255, 0);
    paletteRed = rgb(255, 0, 0);
    picture.Scale(-250, -250, 250, 250);
    editorState.PatPic = &picture;
    editorState.handleSize = 3;
    newMirrorType = ltSingleMirror;
    initWorkFolders();
    initUndoStacks();
    picture.startRecording();
  }

  // Lines drawn on the picture in that colour, in drawing order.
  std::vector<PlainLine> drawnLines(RgbColor colour) const {
    std::vector<PlainLine> lines;
    for (const DrawCall& call : picture.recordedCalls()) {
      if (call.op == "Line" && call.color == colour) {
        lines.push_back({call.args[0], call.args[1], call.args[2], call.args[3]});
      }
    }
    return lines;
  }

  // Centres of the circles drawn in that colour.
  std::vector<std::array<double, 2>> circleCentres(RgbColor colour) const {
    std::vector<std::array<double, 2>> centres;
    for (const DrawCall& call : picture.recordedCalls()) {
      if (call.op == "Circle" && call.color == colour) centres.push_back({call.args[0], call.args[1]});
    }
    return centres;
  }

  Picture picture;
};

}  // namespace farnolia
