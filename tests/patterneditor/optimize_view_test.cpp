/*
 * Checks what the Optimize mode draws and what a pointer position hits, by reading the calls that
 * the picture records. Each fixture test begins with four sections at heights 40, 80, 120 and 160
 * and then redraws, asks the hit tests directly or sends mouse events through optimizeMouse. The
 * recording accumulates until clearRecording, so a count covers what was drawn since the last
 * clear. A separate plain test covers the angle helper.
 */
#include "patterneditor/tools/optimize_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimize_fixture.h"
#include "pattern/pattern_redraw.h"
#include "print/angle_difference.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class OptimizeViewTest : public OptimizeFixture {
 protected:
  void SetUp() override { startWith(fourSections()); }

  // The radius tells apart circles of one colour: a red 4 is an end disc, a red 10 a highlighted
  // marker and a red 5 a highlighted junction.
  std::int32_t countCircles(RgbColor colour, double radius) const {
    std::int32_t n = 0;
    for (const DrawCall& call : picture.recordedCalls()) {
      if (call.op == "Circle" && call.color == colour && call.args[2] == radius) ++n;
    }
    return n;
  }
  std::vector<std::string> printedTexts() const {
    std::vector<std::string> texts;
    for (const DrawCall& call : picture.recordedCalls()) {
      if (call.op == "Print") texts.push_back(call.text);
    }
    return texts;
  }
};

TEST(AngleDifferenceTest, FoldsTheTurnIntoZeroTo180) {
  struct Case {
    double a, b, expected;
  };
  // 350 and 10 are 340 apart as plain numbers, which is past 180, so the expected turn is 360 -
  // 340 = 20, in either argument order.
  for (const Case& c : {Case{10, 350, 20}, Case{350, 10, 20}, Case{0, 180, 180},
                        Case{90, 45, 45}, Case{0, 360, 0}, Case{30, 30, 0}}) {
    EXPECT_DOUBLE_EQ(angleDifference(c.a, c.b), c.expected) << c.a << " " << c.b;
  }
}

TEST_F(OptimizeViewTest, DrawsLinesMarkersEndsAndTrimLinesInThatOrder) {
  picture.clearRecording();
  redrawPattern(kCommonPlotMode);
  const auto& calls = picture.recordedCalls();
  auto firstIndex = [&](const std::string& op, RgbColor colour) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].op == op && calls[i].color == colour) return static_cast<int>(i);
    }
    return -1;
  };
  const int lines = firstIndex("Line", kBlack);
  const int markers = firstIndex("Circle", rgb(255, 255, 0));
  const int ends = firstIndex("Circle", rgb(0, 255, 0));
  const int trims = firstIndex("Line", ltvoTRIMLINECOLOR);
  // An operation that was not found gives -1. Testing lines >= 0 is enough, since the strict chain
  // puts the other three above it.
  EXPECT_TRUE(lines >= 0 && lines < markers && markers < ends && ends < trims);
  EXPECT_EQ(drawnLines(kBlack).size(), 8u);
  EXPECT_EQ(countCircles(rgb(255, 255, 0), 10), 4);
  EXPECT_EQ(countCircles(rgb(255, 0, 0), 4), 4) << "end discs";
  EXPECT_EQ(countCircles(rgb(0, 255, 0), 2.5), 4) << "start discs";
  EXPECT_EQ(countCircles(ltvoTRIMLINECOLOR, 5), 3) << "trim-line discs";
  // Each trim line runs from the end of one section to the start of the next, so four sections
  // have three.
  EXPECT_EQ(drawnLines(ltvoTRIMLINECOLOR),
            (std::vector<PlainLine>{{60, 40, 0, 80}, {60, 80, 0, 120}, {60, 120, 0, 160}}));
  EXPECT_EQ(printedTexts(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(picture.FillStyle, 1) << "left without fill";
  EXPECT_EQ(picture.DrawWidth, 1);
}

TEST_F(OptimizeViewTest, HitTestsAtTheirBoundaries) {
  struct Case {
    const char* name;
    double radius;
    double x, y;
    std::int32_t marker, line;
    bool junction;
  };
  // Marker 1 is at (12, 40): (18, 32) is 6 and 8 away, exactly 10, while (18, 33) is about 9.2
  // away. The junction at (30, 60) is 3 and 4 from (33, 64), exactly half the radius, and that
  // boundary counts as a hit where the marker's does not. From (12, 60) markers 1 and 2 are both
  // 20 away.
  const Case cases[] = {
      {"exactly R from a marker misses", 10, 18, 32, 0, 0, false},
      {"just inside R hits the marker", 10, 18, 33, 1, 0, false},
      {"exactly R/2 from a junction hits", 10, 33, 64, 0, 0, true},
      {"a lateral distance of 5 hits", 10, 45, 45, 0, 1, false},
      {"just beyond 5 misses", 10, 45, 45.01, 0, 0, false},
      {"3 above a horizontal section", 10, 45, 37, 0, 1, false},
      {"two markers in reach: the lower index", 25, 12, 60, 1, 0, false},
      {"on the extension beyond the row", 10, -3, 40, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pickRadius = c.radius;
    EXPECT_EQ(hitSectionNumber(c.x, c.y), c.marker);
    EXPECT_EQ(hitSectionLine(c.x, c.y), c.line);
    EXPECT_EQ(hitJunction(c.x, c.y, false), c.junction);
  }
}

TEST_F(OptimizeViewTest, AJunctionWinsOverAMarkerOrALineAtAMouseUp) {
  pickRadius = 30;  // the marker of section 2 at (12, 80) is within reach of (30, 60) as well
  std::int32_t section = -1;
  EXPECT_EQ(hitTestOptimize(30, 60, section), ohJunction);
  EXPECT_EQ(sectionCount, 3) << "joined at once";
  pickRadius = 10;
  EXPECT_EQ(hitTestOptimize(12, 40, section), ohNumberMarker);
  EXPECT_EQ(section, 1);
  EXPECT_EQ(hitTestOptimize(45, 120, section), ohSectionLine);
}

TEST_F(OptimizeViewTest, PointerMovesHighlightAndRestoreMarkersAndSections) {
  picture.clearRecording();
  mouseMoveTo(12, 80);  // marker 2
  EXPECT_EQ(highlightedMarkerSection, 2);
  ASSERT_NE(picture.lastCall("Circle"), nullptr);
  EXPECT_EQ(countCircles(rgb(255, 0, 0), 10), 1);

  mouseMoveTo(45, 121);  // the line of section 3
  EXPECT_EQ(highlightedMarkerSection, 0);
  EXPECT_EQ(countCircles(rgb(255, 255, 0), 10), 2) << "marker 2 outlined yellow, 3 redrawn";
  EXPECT_EQ(patternSections(3).hiLiteFlag, 1);
  EXPECT_EQ(drawnLines(rgb(255, 0, 0)).size(), 2u) << "both rows of section 3 in red";

  mouseMoveTo(200, 200);
  for (std::int32_t i = 1; i <= sectionCount; ++i) EXPECT_EQ(patternSections(i).hiLiteFlag, 0);
  // No black line was recorded before this since the clear, so the two counted here come from
  // restoring section 3.
  EXPECT_EQ(drawnLines(kBlack).size(), 2u) << "section 3 drawn plain again";

  mouseMoveTo(30, 100);  // junction between sections 2 and 3
  EXPECT_EQ(countCircles(rgb(255, 0, 0), 5), 1);
  picture.clearRecording();
  mouseMoveTo(200, 200);
  EXPECT_EQ(circleCentres(ltvoTRIMLINECOLOR), (std::vector<std::array<double, 2>>{{30, 100}}))
      << "the junction left behind is outlined plain again, the others are untouched";
}

TEST_F(OptimizeViewTest, OneSectionHasNoJunctionAndNoTrimLine) {
  // Replaces the four sections from SetUp. (25, 0) is the middle of the line, which must not pass
  // for a junction.
  startWith(pathThrough({{0, 0}, {50, 0}}));
  picture.clearRecording();
  redrawPattern(kCommonPlotMode);
  EXPECT_TRUE(drawnLines(ltvoTRIMLINECOLOR).empty());
  EXPECT_FALSE(hitJunction(25, 0, true));
}

TEST_F(OptimizeViewTest, NothingHappensWhileShowPlotOrderRuns) {
  editorState.plotOrderBusy = 1;
  const std::vector<PlainLine> before = patternLines();
  // This is the marker of section 4. With the target at 1, the click would reorder the pattern if
  // the busy flag did not hold it back.
  mouseUpAt(12, 160);
  optimizeButton(0);
  EXPECT_EQ(patternLines(), before);
  EXPECT_EQ(editorState.lblSectNumber, "1");
}

}  // namespace
}  // namespace farnolia
