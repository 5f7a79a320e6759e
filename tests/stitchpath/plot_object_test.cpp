/*
 * Covers the plot object's handling of its named arrays and its drawing. The first group loads,
 * transforms and copies lines between arrays, and checks that a refused load leaves the old
 * contents. The second group draws into a Picture that records its calls, so colours, widths,
 * markers and clipping are read from that record and not from pixels. The last test uses a plot
 * object of its own that is never given a picture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "pattern/flat_lines.h"
#include "platform/picture.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/stitch_path_fixture.h"

namespace farnolia {
namespace {

class PlotObjectTest : public StitchPathTest {
 protected:
  // Entries count from 1. The colour is part of the Line, so comparing two of them checks
  // coordinates and colour together.
  static Line entryOf(const char* name, std::int32_t i) {
    const singleSegment& s = array(name).entry(i);
    return {s.x1(), s.y1(), s.x2(), s.y2(), s.kolor()};
  }
};

// Emptying sets count to 0 but leaves the sections and the extent of the lines before, so count is
// what tells whether an array holds lines; the 2 sections and xMax of 6 here are left over.
TEST_F(PlotObjectTest, LoadingNoRowsEmptiesTheArrayButKeepsItsSections) {
  load({{1, 1, 2, 2}, {5, 5, 6, 6}});
  load({});
  EXPECT_EQ(array("a").count, 0);
  EXPECT_EQ(array("a").sections.totalSections(), 2);
  EXPECT_EQ(array("a").sections.xMax, 6);
}

TEST_F(PlotObjectTest, LinesTooFarOutAreRefusedAndChangeNothing) {
  load({{1, 1, 2, 2, 3}});
  // NaN compares false with every limit, so a check of the form x > limit would let it through; it
  // therefore stands beside values that are merely too large.
  for (double bad : {3e6, -3e6, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    // The first row is good and the second bad. The old entry 1 must survive, so the good row may
    // not be stored before the bad one is found.
    flatLines(1) = {0, 0, 1, 1, 0, 0};
    flatLines(2) = {1, 1, bad, 1, 0, 0};
    const StitchResult result = thePlotObject.loadArray(flatLines, 2, -100000);
    EXPECT_EQ(result.outcome, StitchOutcome::badCoordinates) << bad;
    EXPECT_EQ(array("a").count, 1) << bad;
    EXPECT_EQ(entryOf("a", 1), (Line{1, 1, 2, 2, 3})) << bad;
  }
}

TEST_F(PlotObjectTest, MoreRowsThanTheArrayHoldsAreRefused) {
  EXPECT_EQ(thePlotObject.loadArray(flatLines, 500001, -100000).outcome,
            StitchOutcome::tooManyStitches);
}

// Followed through for (1, 1): moved to (2, 1), scaled to (4, 3), turned to (-3, 4). Scaling
// before moving would give (-3, 3) instead. Array names are accepted here in either case.
TEST_F(PlotObjectTest, TransformAppliesOperationsInTheOrderSet) {
  load({{1, 1, 2, 0, 4}});
  thePlotObject.resetTransform();
  thePlotObject.SetTranslateMatrix(1, 0);
  thePlotObject.SetScaleMatrix(2, 3);
  thePlotObject.setRotateMatrixDeg(90);  // +x turns towards +y
  thePlotObject.doTransform("A", "b");
  ASSERT_EQ(array("b").count, 1);
  EXPECT_EQ(entryOf("b", 1), (Line{-3, 4, 0, 6, 4}));
  EXPECT_EQ(array("b").sections.xMin, -3);

  // Without the reset the 0.5 would be added to the three steps above. "b" and "B" are the same
  // array, so this also checks a transform whose source is its target.
  thePlotObject.resetTransform();
  thePlotObject.SetTranslateMatrix(0.5, 0);
  thePlotObject.doTransform("b", "B");
  EXPECT_EQ(entryOf("b", 1), (Line{-2.5, 4, 0.5, 6, 4}));
}

TEST_F(PlotObjectTest, TransformOfAnEmptyArrayEmptiesTheTargetAndKeepsItsSections) {
  load({{1, 1, 2, 2}});
  thePlotObject.resetTransform();
  thePlotObject.doTransform("a", "b");
  load({});
  // The source now has count 0, so the target is emptied, while its one section from the first
  // transform stays.
  thePlotObject.doTransform("a", "b");
  EXPECT_EQ(array("b").count, 0);
  EXPECT_EQ(array("b").sections.totalSections(), 1);
}

TEST_F(PlotObjectTest, BorderTransformSizesTheSecondBorder) {
  plotArray& border1 = array("border1");
  border1.resize(3);
  border1.entry(1).setSegment(0, 0, 1, 0, 1);
  border1.entry(2).setSegment(1, 0, 1, 1, 2);
  border1.entry(3).setSegment(1, 1, 0, 0, 3);
  border1.count = 3;
  thePlotObject.resetTransform();
  thePlotObject.SetTranslateMatrix(10, 20);
  thePlotObject.doTransform("Border1", "Border2");
  EXPECT_EQ(array("border2").count, 3);
  // The transform sizes the target itself: border2 was not resized by the test, yet its last index
  // is the source's 3.
  EXPECT_EQ(array("border2").lastIndex(), 3);
  EXPECT_EQ(entryOf("border2", 3), (Line{11, 21, 10, 20, 3}));
}

// The refused copies come first, while "b" and "stitches" are still empty, so a count of 0 shows
// that neither call stored a line.
TEST_F(PlotObjectTest, CopyArrayOnlyBetweenAAndB) {
  load({{1, 1, 2, 2, 5}, {2, 2, 3, 1, 6}});
  thePlotObject.copyArray("b", "b");
  thePlotObject.copyArray("a", "stitches");
  EXPECT_EQ(array("b").count, 0);
  EXPECT_EQ(array("stitches").count, 0);
  thePlotObject.copyArray("A", "B");
  EXPECT_EQ(array("b").count, 2);
  EXPECT_EQ(entryOf("b", 2), (Line{2, 2, 3, 1, 6}));
}

class PlotDrawingTest : public StitchPathTest {
 protected:
  PlotDrawingTest() : picture(400, 400) {
    picture.Scale(0, 0, 10, 10);
    thePlotObject.setDestObj(picture);
    thePlotObject.setStitchColor1 = rgb(0, 0, 255);
    thePlotObject.setStitchColor2 = rgb(200, 200, 255);
    // Recording starts after the set-up, so the record holds what the test itself draws.
    picture.startRecording();
  }

  // Keeps the order in which the calls were made, which the tests rely on when they match colours
  // to stitches by index.
  std::vector<DrawCall> calls(const std::string& op) const {
    std::vector<DrawCall> found;
    for (const DrawCall& call : picture.recordedCalls()) {
      if (call.op == op) found.push_back(call);
    }
    return found;
  }

  Picture picture;
};

// The sixth stitch starts at (1, 3) and not at the fifth's end, (6, 1), so a new section begins
// and its colours start again at colour one. There is one start marker and one end marker for the
// whole path, not a pair for each section, and the start marker is twice as large. A drawing width
// of 0 is drawn as 1.
TEST_F(PlotDrawingTest, SectionsAlternateStitchColoursFromColourOneAndEndWithMarkers) {
  thePlotObject.drawingWidth = 0;
  // A section of 5 stitches and one of 2.
  setStitches({{1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 4, 1}, {4, 1, 5, 1}, {5, 1, 6, 1},
               {1, 3, 2, 3}, {2, 3, 3, 3}});
  thePlotObject.plotStitches();

  const std::vector<DrawCall> lines = calls("Line");
  ASSERT_EQ(lines.size(), 7u);
  const RgbColor one = thePlotObject.setStitchColor1, two = thePlotObject.setStitchColor2;
  const RgbColor expected[] = {one, two, one, two, one, one, two};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].color, expected[i]) << i;
    EXPECT_EQ(lines[i].drawWidth, 1) << i;
  }

  const std::vector<DrawCall> markers = calls("Circle");
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].color, kStartMarkerColour);
  EXPECT_EQ((std::array<double, 2>{markers[0].args[0], markers[0].args[1]}),
            (std::array<double, 2>{1, 1}));
  EXPECT_EQ(markers[1].color, kEndMarkerColour);
  EXPECT_EQ((std::array<double, 2>{markers[1].args[0], markers[1].args[1]}),
            (std::array<double, 2>{3, 3}));
  EXPECT_DOUBLE_EQ(markers[0].args[2], 2 * markers[1].args[2]);
}

// The first stitch crosses the left edge, so its start moves from x = -1 to x = 0. The second lies
// inside, yet clipOK still reports the left edge afterwards. The picture's own DrawWidth is back
// at 1 once the lines of width 3 are drawn.
TEST_F(PlotDrawingTest, ClippedDrawingShowsOnlyWhatLiesInTheSewableArea) {
  thePlotObject.drawingWidth = 3;
  setStitches({{-1, 1, 1, 1}, {1, 1, 2, 1}});
  thePlotObject.loadArea(0, 0, 10, 10);
  thePlotObject.plotStitches();
  const std::vector<DrawCall> lines = calls("Line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].args, (std::vector<double>{0, 1, 1, 1}));
  EXPECT_EQ(lines[0].drawWidth, 3);
  EXPECT_EQ(picture.DrawWidth, 1);
  EXPECT_EQ(thePlotObject.clipOK(), kClipLeft);
}

TEST_F(PlotDrawingTest, LinesOfAnArrayAlternateColoursWithinEachSection) {
  load({{1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 4, 1}, {5, 5, 6, 5}});
  thePlotObject.plotA();
  const RgbColor one = thePlotObject.setStitchColor1, two = thePlotObject.setStitchColor2;
  std::vector<RgbColor> colours;
  for (const DrawCall& call : calls("Line")) colours.push_back(call.color);
  EXPECT_EQ(colours, (std::vector<RgbColor>{one, two, one, one}));
  // The two sections stand at indexes 1 and 2, with a 0 in front.
  EXPECT_EQ(thePlotObject.drawOrder(), (std::vector<std::int32_t>{0, 1, 2}));
}

// The plot object gets an area, a line and stitches first, so there is something to draw. The
// stitch path is then skipped quietly, whereas drawing the sections of an array throws.
TEST(PlotWithoutPictureTest, StitchPathIsSkippedAndSectionDrawingFails) {
  plotObject plot;
  plot.Init();
  plot.loadArea(-10, -10, 10, 10);
  flatLines(1) = {0, 0, 1, 0, 0, 0};
  ASSERT_TRUE(plot.loadArray(flatLines, 1, -100000).ok());
  ASSERT_TRUE(plot.stitcheTate("a").ok());
  EXPECT_NO_THROW(plot.plotStitches());
  EXPECT_THROW(plot.plotA(), std::logic_error);
}

}  // namespace
}  // namespace farnolia
